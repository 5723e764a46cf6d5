/* asynInterposeEos.c
 *
 * asynInterposeEosConfig: end-of-string processing in software, for drivers
 * that do not do it themselves.
 * Input: reads are served from a buffer filled from the driver below and end
 * at the input EOS (removed from the data), at maxchars, or when the driver
 * reports an end, returns nothing or fails. Buffered bytes survive between
 * reads; flush and a connect/disconnect discard them.
 * Output: the output EOS is appended to every write; the count reported
 * excludes it.
 * All calls run with the port locked, so the buffers need no lock of their
 * own.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsString.h>
#include <epicsThread.h>
#include <iocsh.h>
#include <epicsExport.h>

#include "asynDriver.h"
#include "asynOctet.h"
#include "asynInterposeEos.h"
#include "asynInterposeSupport.h"

/* Stacks an asynOctet implementation on the one a port already has: asynInterposeEosConfig
   allocates an eosPvt, hooks in its method table and keeps the lower interface for the methods to
   forward to. readIt drains inBuffer through takeByte and calls fillInput when it is empty, while
   writeIt joins data and EOS in outBuffer. Buffer positions, match count and lowerEom carry over
   from one read to the next, so discardInput resets them together. Each direction is switched
   separately, and one that is off goes straight to the lower interface, its EOS calls included. */
#define INBUFFER_SIZE 2048
/* The matching in takeByte relies on this limit. With a three-byte EOS "aab", the input "aaab"
   would fall back to one matched byte at the third 'a' and miss the EOS. */
#define EOS_MAX       2

/* One per configured layer, handed to every method as ppvt. It starts zeroed, so both EOS lengths
   are 0 until they are set, and inHead <= inTail <= INBUFFER_SIZE holds throughout. */
typedef struct eosPvt {
    char          *portName;
    asynInterface  octet;           /* this layer */
    asynOctet     *plower;          /* the interface below */
    void          *lowerPvt;
    asynUser      *pasynUserException;
    int            processIn;
    int            processOut;
    /* Not null-terminated; inEosLen alone says how many bytes count, so an EOS may contain a zero
       byte. */
    char           inEos[EOS_MAX];
    int            inEosLen;
    int            inEosMatched;    /* bytes of inEos seen at the end of the data so far */
    char           outEos[EOS_MAX];
    int            outEosLen;
    char           inBuffer[INBUFFER_SIZE];
    size_t         inHead;          /* next byte to return */
    size_t         inTail;          /* end of the buffered bytes */
    int            lowerEom;        /* eomReason of the read that filled inBuffer */
    char          *outBuffer;       /* data + output EOS */
    size_t         outBufferSize;
} eosPvt;

/* The match count has to go with the bytes: a leftover count of 1 would let the first new byte
   complete a two-byte EOS whose first half was discarded. */
static void discardInput(eosPvt *pvt)
{
    pvt->inHead = pvt->inTail = 0;
    pvt->inEosMatched = 0;
    pvt->lowerEom = 0;
}

static asynStatus writeIt(void *ppvt, asynUser *pasynUser, const char *data,
                          size_t numchars, size_t *nbytesTransferred)
{
    eosPvt *pvt = (eosPvt *)ppvt;
    size_t total = numchars + (size_t)pvt->outEosLen;
    size_t nwritten = 0;
    asynStatus status;

    /* With no EOS to add, the caller's data goes down directly and is not copied. */
    if (!pvt->processOut || pvt->outEosLen == 0)
        return pvt->plower->write(pvt->lowerPvt, pasynUser, data, numchars,
                                  nbytesTransferred);
    /* The buffer only grows and is reused by later writes. When realloc fails the old block is
       still valid, so outBuffer and its size are left as they were. */
    if (total > pvt->outBufferSize) {
        char *grown = (char *)realloc(pvt->outBuffer, total);
        if (!grown) {
            epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                          "%s: no memory for %lu bytes", pvt->portName,
                          (unsigned long)total);
            return asynError;
        }
        pvt->outBuffer = grown;
        pvt->outBufferSize = total;
    }
    memcpy(pvt->outBuffer, data, numchars);
    memcpy(pvt->outBuffer + numchars, pvt->outEos, (size_t)pvt->outEosLen);
    /* Data and EOS go down in one write. For "abc" with a two-byte EOS total is 5; if the driver
       takes 4, the caller is told 3, and if it takes 2, the caller is told 2. */
    status = pvt->plower->write(pvt->lowerPvt, pasynUser, pvt->outBuffer, total,
                                &nwritten);
    *nbytesTransferred = nwritten < numchars ? nwritten : numchars;
    asynPrintIO(pasynUser, ASYN_TRACEIO_FILTER, pvt->outBuffer, nwritten,
                "%s asynInterposeEos wrote\n", pvt->portName);
    return status;
}

/* Refills the input buffer from the driver; its status, and whether data came */
static asynStatus fillInput(eosPvt *pvt, asynUser *pasynUser, int *pgotData)
{
    size_t nread = 0;
    int eomReason = 0;
    asynStatus status = pvt->plower->read(pvt->lowerPvt, pasynUser,
                                          pvt->inBuffer, sizeof(pvt->inBuffer),
                                          &nread, &eomReason);
    /* Keeps inTail inside the buffer whatever count the driver reports. */
    if (nread > sizeof(pvt->inBuffer))
        nread = sizeof(pvt->inBuffer);
    /* Overwrites the buffer from its start, so this may be called only once inHead has reached
       inTail. */
    pvt->inHead = 0;
    pvt->inTail = nread;
    /* Kept rather than acted on here, because the buffered bytes may take several readIt calls to
       hand out and the end applies after the last of them. */
    pvt->lowerEom = eomReason;
    *pgotData = nread > 0;
    if (nread > 0)
        asynPrintIO(pasynUser, ASYN_TRACEIO_FILTER, pvt->inBuffer, nread,
                    "%s asynInterposeEos read\n", pvt->portName);
    return status;
}

/* Moves one buffered byte into data; returns non-zero when it completed the EOS */
static int takeByte(eosPvt *pvt, char *data, size_t *pnread)
{
    char c = pvt->inBuffer[pvt->inHead++];

    data[(*pnread)++] = c;
    if (pvt->inEosLen == 0)
        return 0;
    /* On a mismatch the byte may itself start the EOS. With EOS "\r\n" and input "\r\r\n" the
       count goes 1, 1, 2, so the second '\r' is not lost as a start. */
    if (c == pvt->inEos[pvt->inEosMatched])
        pvt->inEosMatched++;
    else
        pvt->inEosMatched = (c == pvt->inEos[0]) ? 1 : 0;
    if (pvt->inEosMatched < pvt->inEosLen)
        return 0;
    /* Cleared on completion so that the next message starts afresh and the index into inEos stays
       in range. */
    pvt->inEosMatched = 0;
    return 1;
}

static asynStatus readIt(void *ppvt, asynUser *pasynUser, char *data,
                         size_t maxchars, size_t *nbytesTransferred,
                         int *eomReason)
{
    eosPvt *pvt = (eosPvt *)ppvt;
    asynStatus status = asynSuccess;
    size_t nread = 0;
    int eom = 0;

    if (!pvt->processIn)
        return pvt->plower->read(pvt->lowerPvt, pasynUser, data, maxchars,
                                 nbytesTransferred, eomReason);
    /* One call may refill several times, until an EOS, an end from the driver or maxchars stops
       it. If maxchars is 0 the driver is not called. */
    while (nread < maxchars) {
        if (pvt->inHead >= pvt->inTail) {
            int gotData;
            status = fillInput(pvt, pasynUser, &gotData);
            /* A successful read without data also stops the loop, which would otherwise spin.
               Bytes already moved into data are still returned, along with the driver's status. */
            if (status != asynSuccess || !gotData) {
                eom |= pvt->lowerEom & ASYN_EOM_END;
                pvt->lowerEom = 0;
                break;
            }
        }
        /* With EOS "\r\n" and "OK\r\nV" buffered, the fourth byte completes the match and nread
           drops from 4 to 2. The 'V' stays buffered for the next read. */
        if (takeByte(pvt, data, &nread)) {
            /* Leave out the EOS bytes this read returned */
            size_t eosLen = (size_t)pvt->inEosLen;
            nread = nread > eosLen ? nread - eosLen : 0;
            eom |= ASYN_EOM_EOS;
            break;
        }
        /* The driver's end is reported only when its last byte has been handed out, and is cleared
           so that a later read does not report it again. */
        if (pvt->inHead >= pvt->inTail && (pvt->lowerEom & ASYN_EOM_END)) {
            pvt->lowerEom = 0;
            eom |= ASYN_EOM_END;
            break;
        }
    }
    /* Can be combined with ASYN_EOM_END, as when the driver ends after exactly maxchars bytes. An
       EOS completed on the last byte that fits reports only the EOS. */
    if (nread >= maxchars && !(eom & ASYN_EOM_EOS))
        eom |= ASYN_EOM_CNT;
    /* A terminator is added only if there is room; callers that fill data completely must go by
       the count. */
    if (nread < maxchars)
        data[nread] = 0;
    *nbytesTransferred = nread;
    if (eomReason)
        *eomReason = eom;
    return status;
}

static asynStatus flushIt(void *ppvt, asynUser *pasynUser)
{
    eosPvt *pvt = (eosPvt *)ppvt;

    if (pvt->processIn)
        discardInput(pvt);
    return pvt->plower->flush(pvt->lowerPvt, pasynUser);
}

/* Interrupt users are attached to the lower interface, so their data does not pass through the EOS
   handling of readIt. */
static asynStatus registerInterruptUser(void *ppvt, asynUser *pasynUser,
                                        interruptCallbackOctet callback,
                                        void *userPvt, void **registrarPvt)
{
    eosPvt *pvt = (eosPvt *)ppvt;
    return pvt->plower->registerInterruptUser(pvt->lowerPvt, pasynUser,
                                              callback, userPvt, registrarPvt);
}

static asynStatus cancelInterruptUser(void *ppvt, asynUser *pasynUser,
                                      void *registrarPvt)
{
    eosPvt *pvt = (eosPvt *)ppvt;
    return pvt->plower->cancelInterruptUser(pvt->lowerPvt, pasynUser,
                                            registrarPvt);
}

/* Serves both directions. An illegal length leaves the stored EOS unchanged, and length 0 turns
   EOS handling off for that direction. */
static asynStatus storeEos(eosPvt *pvt, asynUser *pasynUser, char *stored,
                           int *pstoredLen, const char *eos, int eoslen)
{
    if (eoslen < 0 || eoslen > EOS_MAX || (eoslen > 0 && !eos)) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s: illegal eoslen %d (0 to %d)", pvt->portName, eoslen,
                      EOS_MAX);
        return asynError;
    }
    memcpy(stored, eos, (size_t)eoslen);
    *pstoredLen = eoslen;
    return asynSuccess;
}

/* The terminator is optional: a two-byte EOS fits an eossize of 2 without one, while an eossize of
   1 is an error with *eoslen set to 0. */
static asynStatus returnEos(eosPvt *pvt, asynUser *pasynUser,
                            const char *stored, int storedLen, char *eos,
                            int eossize, int *eoslen)
{
    if (eossize < storedLen) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s: eossize %d too small for %d bytes", pvt->portName,
                      eossize, storedLen);
        *eoslen = 0;
        return asynError;
    }
    memcpy(eos, stored, (size_t)storedLen);
    if (storedLen < eossize)
        eos[storedLen] = 0;
    *eoslen = storedLen;
    return asynSuccess;
}

static asynStatus setInputEos(void *ppvt, asynUser *pasynUser,
                              const char *eos, int eoslen)
{
    eosPvt *pvt = (eosPvt *)ppvt;
    asynStatus status;

    if (!pvt->processIn)
        return pvt->plower->setInputEos(pvt->lowerPvt, pasynUser, eos, eoslen);
    status = storeEos(pvt, pasynUser, pvt->inEos, &pvt->inEosLen, eos, eoslen);
    /* The count refers to positions in the old EOS and would be meaningless against a new one. */
    pvt->inEosMatched = 0;
    return status;
}

static asynStatus getInputEos(void *ppvt, asynUser *pasynUser, char *eos,
                              int eossize, int *eoslen)
{
    eosPvt *pvt = (eosPvt *)ppvt;

    if (!pvt->processIn)
        return pvt->plower->getInputEos(pvt->lowerPvt, pasynUser, eos, eossize,
                                        eoslen);
    return returnEos(pvt, pasynUser, pvt->inEos, pvt->inEosLen, eos, eossize,
                     eoslen);
}

static asynStatus setOutputEos(void *ppvt, asynUser *pasynUser,
                               const char *eos, int eoslen)
{
    eosPvt *pvt = (eosPvt *)ppvt;

    if (!pvt->processOut)
        return pvt->plower->setOutputEos(pvt->lowerPvt, pasynUser, eos, eoslen);
    return storeEos(pvt, pasynUser, pvt->outEos, &pvt->outEosLen, eos, eoslen);
}

static asynStatus getOutputEos(void *ppvt, asynUser *pasynUser, char *eos,
                               int eossize, int *eoslen)
{
    eosPvt *pvt = (eosPvt *)ppvt;

    if (!pvt->processOut)
        return pvt->plower->getOutputEos(pvt->lowerPvt, pasynUser, eos, eossize,
                                         eoslen);
    return returnEos(pvt, pasynUser, pvt->outEos, pvt->outEosLen, eos, eossize,
                     eoslen);
}

/* Shared by all layers, since the state is in drvPvt. The initializers are positional and must
   follow the member order of asynOctet. */
static asynOctet eosOctet = {
    writeIt, readIt, flushIt, registerInterruptUser, cancelInterruptUser,
    setInputEos, getInputEos, setOutputEos, getOutputEos
};

/* Bytes buffered before a connect or disconnect belong to another session */
static void connectionChanged(asynUser *pasynUser, asynException exception)
{
    /* asynManager announces both connecting and disconnecting with this exception; others leave
       the buffer alone. */
    if (exception == asynExceptionConnect)
        discardInput((eosPvt *)pasynUser->userPvt);
}

static void watchConnection(eosPvt *pvt, int addr)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);

    /* Set before the callback is added, because connectionChanged takes the eosPvt from here. */
    pasynUser->userPvt = pvt;
    if (pasynManager->connectDevice(pasynUser, pvt->portName, addr) != asynSuccess ||
        pasynManager->exceptionCallbackAdd(pasynUser, connectionChanged) != asynSuccess) {
        /* Only a warning: the layer is already installed and works, so configuration still
           succeeds. */
        printf("asynInterposeEosConfig: %s (buffered input is kept across reconnects)\n",
               pasynUser->errorMessage);
        pasynManager->disconnect(pasynUser);
        pasynManager->freeAsynUser(pasynUser);
        return;
    }
    /* The asynUser stays connected, as the callback is tied to it. */
    pvt->pasynUserException = pasynUser;
}

int asynInterposeEosConfig(const char *portName, int addr, int processEosIn,
                           int processEosOut)
{
    eosPvt *pvt = (eosPvt *)calloc(1, sizeof(*pvt));

    pvt->portName = epicsStrDup(portName ? portName : "");
    pvt->processIn = processEosIn != 0;
    pvt->processOut = processEosOut != 0;
    /* The interface must be complete before asynInterposeOctet installs it. That call also fills
       in plower and lowerPvt, which every method depends on. */
    pvt->octet.interfaceType = asynOctetType;
    pvt->octet.pinterface = &eosOctet;
    pvt->octet.drvPvt = pvt;
    if (asynInterposeOctet("asynInterposeEosConfig", portName, addr, &pvt->octet,
                           &pvt->plower, &pvt->lowerPvt) != 0) {
        /* Freed only when the installation failed. Once installed, the port's interface refers to
           pvt, so it must stay allocated. */
        free(pvt->portName);
        free(pvt);
        return -1;
    }
    watchConnection(pvt, addr);
    return 0;
}

static const iocshArg configArg0 = {"portName", iocshArgString};
static const iocshArg configArg1 = {"addr", iocshArgInt};
static const iocshArg configArg2 = {"processIn (0,1) => (no,yes)", iocshArgInt};
static const iocshArg configArg3 = {"processOut (0,1) => (no,yes)", iocshArgInt};
/* The order must match the args[] indexes in configCallFunc. */
static const iocshArg *const configArgs[] =
    {&configArg0, &configArg1, &configArg2, &configArg3};
static const iocshFuncDef configFuncDef = {"asynInterposeEosConfig", 4, configArgs};
static void configCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynInterposeEosConfig(args[0].sval, args[1].ival,
                                         args[2].ival, args[3].ival));
}

static void registerCommand(void *arg)
{
    (void)arg;
    iocshRegister(&configFuncDef, configCallFunc);
}

static void asynInterposeEosRegister(void)
{
    /* Makes repeated calls of the registrar register the command just once. */
    static epicsThreadOnceId once = EPICS_THREAD_ONCE_INIT;
    epicsThreadOnce(&once, registerCommand, NULL);
}
/* Exports the function so that a registrar entry in a database definition file can name it. */
epicsExportRegistrar(asynInterposeEosRegister);
