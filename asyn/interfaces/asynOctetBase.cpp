/* asynOctetBase: registers a wrapper table around a driver's asynOctet table.
 * The wrapper supplies what the driver leaves out (a flush that discards
 * pending input, interrupt-user registration, "not supported" for the rest)
 * and, on request, passes every successful read to the octet interrupt
 * users. The caller's asynInterface is pointed at the wrapper, so the
 * interface registered with the port is the caller's own struct. */
#include <stdlib.h>

#include <errlog.h>

#include "asynOctet.h"
#include "asynInterposeEos.h"
#include "asynInterfaceBase.h"

using namespace asynInterfaceBase;

namespace {

const char *const type = asynOctetType;

struct Traits {
    typedef asynOctetInterrupt Interrupt;
    static constexpr const char *type = asynOctetType;
};

struct OctetBase {
    asynOctet table;      /* what the port sees */
    asynOctet *driver;    /* the driver's table and drvPvt */
    void *drvPvt;
    int interruptProcess;
    void *interruptPvt;   /* octet interrupt source, found on first use */
};

OctetBase *octetBase(void *drvPvt) { return static_cast<OctetBase *>(drvPvt); }

/* Calls the driver's member (named operation), or says it is not supported */
template <class Member, class... Args>
asynStatus callDriver(void *drvPvt, Member asynOctet::*member,
                      const char *operation, asynUser *pasynUser, Args... args)
{
    OctetBase *pbase = octetBase(drvPvt);
    Member function = pbase->driver->*member;
    if (!function) return notSupported(pasynUser, type, operation);
    return function(pbase->drvPvt, pasynUser, args...);
}

asynStatus writeIt(void *drvPvt, asynUser *pasynUser, const char *data,
                   size_t numchars, size_t *nbytesTransferred)
{
    return callDriver(drvPvt, &asynOctet::write, "write", pasynUser,
                      data, numchars, nbytesTransferred);
}

void notifyReaders(OctetBase *pbase, asynUser *pasynUser, char *data,
                   size_t *nbytesTransferred, int *eomReason)
{
    if (!pbase->interruptPvt &&
        pasynManager->getInterruptPvt(pasynUser, type, &pbase->interruptPvt)
            != asynSuccess) {
        pbase->interruptPvt = 0;
        return;
    }
    pasynOctetBase->callInterruptUsers(pasynUser, pbase->interruptPvt, data,
                                       nbytesTransferred, eomReason);
}

asynStatus readIt(void *drvPvt, asynUser *pasynUser, char *data,
                  size_t maxchars, size_t *nbytesTransferred, int *eomReason)
{
    OctetBase *pbase = octetBase(drvPvt);
    int eomLocal = 0;
    if (!eomReason) eomReason = &eomLocal;
    asynStatus status = callDriver(drvPvt, &asynOctet::read, "read",
                                   pasynUser, data, maxchars,
                                   nbytesTransferred, eomReason);
    if (status == asynSuccess && pbase->interruptProcess && nbytesTransferred)
        notifyReaders(pbase, pasynUser, data, nbytesTransferred, eomReason);
    return status;
}

/* Without a driver flush, pending input is read with a short timeout and
 * discarded until a read returns nothing. A source that never pauses (one
 * that returns data on every read) is given up on after flushLimit bytes,
 * so the flush cannot hold the port for ever. */
const double flushTimeout = 0.05;
const size_t flushLimit = 65536;

asynStatus discardInput(OctetBase *pbase, asynUser *pasynUser)
{
    if (!pbase->driver->read) return asynSuccess;
    double savedTimeout = pasynUser->timeout;
    pasynUser->timeout = flushTimeout;
    char buffer[100];
    for (size_t discarded = 0; discarded < flushLimit;) {
        size_t nread = 0;
        int eomReason = 0;
        asynStatus status = pbase->driver->read(pbase->drvPvt, pasynUser,
                                                buffer, sizeof buffer,
                                                &nread, &eomReason);
        if (status != asynSuccess || nread == 0) break;
        discarded += nread;
    }
    pasynUser->timeout = savedTimeout;
    return asynSuccess;
}

asynStatus flushIt(void *drvPvt, asynUser *pasynUser)
{
    OctetBase *pbase = octetBase(drvPvt);
    if (!pasynUser) return asynError;
    if (pbase->driver->flush) return pbase->driver->flush(pbase->drvPvt, pasynUser);
    return discardInput(pbase, pasynUser);
}

asynStatus registerInterruptUser(void *drvPvt, asynUser *pasynUser,
                                 interruptCallbackOctet callback,
                                 void *userPvt, void **registrarPvt)
{
    OctetBase *pbase = octetBase(drvPvt);
    if (pbase->driver->registerInterruptUser)
        return pbase->driver->registerInterruptUser(
            pbase->drvPvt, pasynUser, callback, userPvt, registrarPvt);
    return defaultRegisterInterruptUser<Traits>(drvPvt, pasynUser, callback,
                                                userPvt, registrarPvt);
}

asynStatus cancelInterruptUser(void *drvPvt, asynUser *pasynUser,
                               void *registrarPvt)
{
    OctetBase *pbase = octetBase(drvPvt);
    if (pbase->driver->cancelInterruptUser)
        return pbase->driver->cancelInterruptUser(pbase->drvPvt, pasynUser,
                                                  registrarPvt);
    return defaultCancelInterruptUser<Traits>(drvPvt, pasynUser, registrarPvt);
}

asynStatus setInputEos(void *drvPvt, asynUser *pasynUser, const char *eos,
                       int eoslen)
{
    return callDriver(drvPvt, &asynOctet::setInputEos, "setInputEos",
                      pasynUser, eos, eoslen);
}

asynStatus getInputEos(void *drvPvt, asynUser *pasynUser, char *eos,
                       int eossize, int *eoslen)
{
    return callDriver(drvPvt, &asynOctet::getInputEos, "getInputEos",
                      pasynUser, eos, eossize, eoslen);
}

asynStatus setOutputEos(void *drvPvt, asynUser *pasynUser, const char *eos,
                        int eoslen)
{
    return callDriver(drvPvt, &asynOctet::setOutputEos, "setOutputEos",
                      pasynUser, eos, eoslen);
}

asynStatus getOutputEos(void *drvPvt, asynUser *pasynUser, char *eos,
                        int eossize, int *eoslen)
{
    return callDriver(drvPvt, &asynOctet::getOutputEos, "getOutputEos",
                      pasynUser, eos, eossize, eoslen);
}

const asynOctet wrapperTable = {
    writeIt, readIt, flushIt, registerInterruptUser, cancelInterruptUser,
    setInputEos, getInputEos, setOutputEos, getOutputEos
};

/* EOS and interrupt processing act on the whole port, so they are refused
 * for multi-device ports. */
bool multiDevice(const char *portName, bool *isMulti)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    int yesNo = 0;
    asynStatus status = pasynManager->isMultiDevice(pasynUser, portName, &yesNo);
    if (status != asynSuccess)
        errlogPrintf("%s initialize port %s: %s\n", asynOctetBaseType,
                     portName, pasynUser->errorMessage);
    pasynManager->freeAsynUser(pasynUser);
    *isMulti = yesNo != 0;
    return status == asynSuccess;
}

asynStatus initialize(const char *portName, asynInterface *pinterface,
                      int processEosIn, int processEosOut,
                      int interruptProcess)
{
    if (!validInterface(asynOctetBaseType, portName, pinterface))
        return asynError;
    if (processEosIn || processEosOut || interruptProcess) {
        bool isMulti = false;
        if (!multiDevice(portName, &isMulti)) return asynError;
        if (isMulti) {
            errlogPrintf("%s initialize port %s: EOS and interrupt processing "
                         "are not allowed for a multi-device port\n",
                         asynOctetBaseType, portName);
            return asynError;
        }
    }
    /* Lives as long as the port: ports are never destroyed */
    OctetBase *pbase = static_cast<OctetBase *>(calloc(1, sizeof(OctetBase)));
    if (!pbase) return asynError;
    pbase->table = wrapperTable;
    pbase->driver = static_cast<asynOctet *>(pinterface->pinterface);
    pbase->drvPvt = pinterface->drvPvt;
    pbase->interruptProcess = interruptProcess;
    pinterface->pinterface = &pbase->table;
    pinterface->drvPvt = pbase;
    asynStatus status = pasynManager->registerInterface(portName, pinterface);
    if (status != asynSuccess) {
        pinterface->pinterface = pbase->driver;
        pinterface->drvPvt = pbase->drvPvt;
        free(pbase);
        return status;
    }
    if ((processEosIn || processEosOut) &&
        asynInterposeEosConfig(portName, -1, processEosIn, processEosOut) != 0)
        return asynError;
    return asynSuccess;
}

/* Delivers data to the interrupt users whose reason and address match
 * pasynUser's. From readIt this runs with the port lock held, then takes
 * the interrupt list (interruptStart): port lock before list, as for every
 * driver that calls its users from a request. */
void callInterruptUsers(asynUser *pasynUser, void *pasynPvt, char *data,
                        size_t *nbytesTransferred, int *eomReason)
{
    if (!pasynUser || !pasynPvt || !nbytesTransferred) return;
    int addr = -1;
    if (pasynManager->getAddr(pasynUser, &addr) != asynSuccess) addr = -1;
    int eom = eomReason ? *eomReason : 0;
    ELLLIST *plist = 0;
    if (pasynManager->interruptStart(pasynPvt, &plist) != asynSuccess) return;
    for (interruptNode *pnode = reinterpret_cast<interruptNode *>(ellFirst(plist));
         pnode; pnode = reinterpret_cast<interruptNode *>(ellNext(&pnode->node))) {
        asynOctetInterrupt *pinterrupt =
            static_cast<asynOctetInterrupt *>(pnode->drvPvt);
        if (pinterrupt->addr != addr ||
            pinterrupt->pasynUser->reason != pasynUser->reason) continue;
        pinterrupt->callback(pinterrupt->userPvt, pinterrupt->pasynUser, data,
                             *nbytesTransferred, eom);
    }
    pasynManager->interruptEnd(pasynPvt);
}

asynOctetBase octetBaseTable = { initialize, callInterruptUsers };

} // namespace

asynOctetBase *pasynOctetBase = &octetBaseTable;
