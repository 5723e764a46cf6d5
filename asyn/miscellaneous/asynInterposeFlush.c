/* asynInterposeFlush.c
 *
 * asynInterposeFlushConfig: flush reads from the driver below, discarding
 * the data, until a read returns no bytes. Every other octet call passes
 * straight through.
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
#include "asynInterposeFlush.h"
#include "asynInterposeSupport.h"

/* Puts a layer over a port's octet interface so that a flush empties the input by reading it.
   asynInterposeFlushConfig fills in a flushPvt and hands its octet member to asynInterposeOctet,
   which returns the interface below in plower and lowerPvt. From then on the functions in
   flushOctet are called with that flushPvt as ppvt, and they call down with lowerPvt in its place.
   Only flushIt does work of its own. */
typedef struct flushPvt {
    char          *portName;
    double         timeout;         /* seconds */
    /* Part of flushPvt itself, so the structure has to stay allocated for as long as the port uses
       the layer; it is freed only when installing fails. */
    asynInterface  octet;           /* this layer */
    asynOctet     *plower;          /* the interface below */
    void          *lowerPvt;
} flushPvt;

/* The interface below knows nothing of flushPvt, so it is given its own lowerPvt. Its status and
   byte count go back to the caller unchanged. */
static asynStatus writeIt(void *ppvt, asynUser *pasynUser, const char *data,
                          size_t numchars, size_t *nbytesTransferred)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->write(pvt->lowerPvt, pasynUser, data, numchars,
                              nbytesTransferred);
}

static asynStatus readIt(void *ppvt, asynUser *pasynUser, char *data,
                         size_t maxchars, size_t *nbytesTransferred,
                         int *eomReason)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->read(pvt->lowerPvt, pasynUser, data, maxchars,
                             nbytesTransferred, eomReason);
}

/* A device that never stops sending is given up on after this many bytes,
 * so that a flush cannot hold the port for ever. */
#define FLUSH_LIMIT 65536

/* Reads up to 100 bytes at a time until nothing more comes. A read that times out is the usual
   end, so a status other than asynSuccess just stops the loop and the flush still returns
   asynSuccess. The flush function of the interface below is not called. */
static asynStatus flushIt(void *ppvt, asynUser *pasynUser)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    /* pasynUser belongs to the caller, so its timeout is put back after the loop, whichever way
       the loop ended. */
    double savedTimeout = pasynUser->timeout;
    size_t discarded = 0;
    char buffer[100];

    pasynUser->timeout = pvt->timeout;
    /* Tested before each read, so the total can pass the limit by up to 99 bytes: with full
       buffers, 655 reads give 65500, still under 65536, and the 656th ends the loop at 65600. */
    while (discarded < FLUSH_LIMIT) {
        size_t nread = 0;
        int eomReason = 0;
        asynStatus status = pvt->plower->read(pvt->lowerPvt, pasynUser, buffer,
                                              sizeof(buffer), &nread, &eomReason);
        if (status != asynSuccess || nread == 0)
            break;
        discarded += nread;
        asynPrintIO(pasynUser, ASYN_TRACEIO_FILTER, buffer, nread,
                    "%s asynInterposeFlush discarded\n", pvt->portName);
    }
    pasynUser->timeout = savedTimeout;
    return asynSuccess;
}

static asynStatus registerInterruptUser(void *ppvt, asynUser *pasynUser,
                                        interruptCallbackOctet callback,
                                        void *userPvt, void **registrarPvt)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->registerInterruptUser(pvt->lowerPvt, pasynUser,
                                              callback, userPvt, registrarPvt);
}

static asynStatus cancelInterruptUser(void *ppvt, asynUser *pasynUser,
                                      void *registrarPvt)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->cancelInterruptUser(pvt->lowerPvt, pasynUser,
                                            registrarPvt);
}

static asynStatus setInputEos(void *ppvt, asynUser *pasynUser,
                              const char *eos, int eoslen)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->setInputEos(pvt->lowerPvt, pasynUser, eos, eoslen);
}

static asynStatus getInputEos(void *ppvt, asynUser *pasynUser, char *eos,
                              int eossize, int *eoslen)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->getInputEos(pvt->lowerPvt, pasynUser, eos, eossize,
                                    eoslen);
}

static asynStatus setOutputEos(void *ppvt, asynUser *pasynUser,
                               const char *eos, int eoslen)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->setOutputEos(pvt->lowerPvt, pasynUser, eos, eoslen);
}

static asynStatus getOutputEos(void *ppvt, asynUser *pasynUser, char *eos,
                               int eossize, int *eoslen)
{
    flushPvt *pvt = (flushPvt *)ppvt;
    return pvt->plower->getOutputEos(pvt->lowerPvt, pasynUser, eos, eossize,
                                     eoslen);
}

/* Filled in by position, so the order must follow the members of asynOctet. All layers share this
   one table; what differs between them comes in through drvPvt. */
static asynOctet flushOctet = {
    writeIt, readIt, flushIt, registerInterruptUser, cancelInterruptUser,
    setInputEos, getInputEos, setOutputEos, getOutputEos
};

int asynInterposeFlushConfig(const char *portName, int addr, int timeout)
{
    flushPvt *pvt = (flushPvt *)calloc(1, sizeof(*pvt));

    /* Milliseconds become seconds, so 50 gives 0.05. Zero or a negative value counts as 1 ms. */
    pvt->timeout = (timeout > 0 ? timeout : 1) / 1000.0;
    pvt->octet.interfaceType = asynOctetType;
    pvt->octet.pinterface = &flushOctet;
    pvt->octet.drvPvt = pvt;
    /* A NULL name is stored as an empty string because epicsStrDup cannot take NULL;
       asynInterposeOctet then prints the message and refuses it. */
    pvt->portName = epicsStrDup(portName ? portName : "");
    if (asynInterposeOctet("asynInterposeFlushConfig", portName, addr,
                           &pvt->octet, &pvt->plower, &pvt->lowerPvt) != 0) {
        free(pvt->portName);
        free(pvt);
        return -1;
    }
    return 0;
}

static const iocshArg configArg0 = {"portName", iocshArgString};
static const iocshArg configArg1 = {"addr", iocshArgInt};
static const iocshArg configArg2 = {"timeout", iocshArgDouble};
static const iocshArg *const configArgs[] = {&configArg0, &configArg1, &configArg2};
static const iocshFuncDef configFuncDef = {"asynInterposeFlushConfig", 3, configArgs};
static void configCallFunc(const iocshArgBuf *args)
{
    /* The timeout is taken in whole milliseconds */
    iocshSetError(asynInterposeFlushConfig(args[0].sval, args[1].ival,
                                           (int)args[2].dval));
}

static void registerCommand(void *arg)
{
    (void)arg;
    iocshRegister(&configFuncDef, configCallFunc);
}

static void asynInterposeFlushRegister(void)
{
    /* Keeps the command from being registered twice if the registrar runs again. */
    static epicsThreadOnceId once = EPICS_THREAD_ONCE_INIT;
    epicsThreadOnce(&once, registerCommand, NULL);
}
epicsExportRegistrar(asynInterposeFlushRegister);
