/* echoPort.c
 *
 * The echo port test fixture; see echoPort.h. Every call below runs with the
 * port locked by asynManager, which is all the locking the buffers need.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsString.h>
#include <epicsThread.h>
#include <iocsh.h>
#include <epicsExport.h>

#include "asynDriver.h"
#include "asynDrvUser.h"
#include "asynOctet.h"
#include "asynOption.h"
#include "echoPort.h"

/* Loops octet output back as input through one fixed buffer per port: writes append at its end,
   reads take from its front and move the rest down. All state sits in one struct, which
   echoPortConfig() hands to each interface as drvPvt, so several ports can exist side by side.
   Options share that state too: writeIt() looks up "writeLimit" in the table that setOption()
   fills. Setup has a fixed order: the port is registered first, then its interfaces, and the
   interrupt source last. */
#define ECHO_SIZE   4096
#define MAX_OPTIONS 16
/* Includes the terminating NUL, so an option value keeps at most 39 characters. */
#define TEXT_SIZE   40

/* Allocated zeroed, which is the valid starting state: nothing to echo, no options, both EOS
   empty. */
typedef struct echoPort {
    char          *portName;
    int            canBlock;
    asynInterface  common, drvUser, option, octet;
    void          *octetInterruptPvt;
    /* Raw bytes without a terminator; only the first echoLen are valid, and echoLen never exceeds
       ECHO_SIZE. */
    char           echo[ECHO_SIZE];
    size_t         echoLen;
    /* Key i belongs to value i. Slots below nOptions are in use and are never released. */
    char           optionKey[MAX_OPTIONS][TEXT_SIZE];
    char           optionValue[MAX_OPTIONS][TEXT_SIZE];
    int            nOptions;
    /* The lengths are kept separately because an EOS may itself contain a NUL byte. */
    char           inEos[TEXT_SIZE], outEos[TEXT_SIZE];
    int            inEosLen, outEosLen;
} echoPort;

static void report(void *drvPvt, FILE *fp, int details)
{
    echoPort *p = (echoPort *)drvPvt;
    fprintf(fp, "echoPort %s: %lu bytes to echo\n", p->portName, (unsigned long)p->echoLen);
    (void)details;
}

/* There is no device to open; announcing the connection is what makes asynManager treat the port
   as connected. */
static asynStatus connectIt(void *drvPvt, asynUser *pasynUser)
{
    (void)drvPvt;
    return pasynManager->exceptionConnect(pasynUser);
}

static asynStatus disconnectIt(void *drvPvt, asynUser *pasynUser)
{
    (void)drvPvt;
    return pasynManager->exceptionDisconnect(pasynUser);
}

static asynCommon commonTable = {report, connectIt, disconnectIt};

/* A null or empty drvInfo is accepted just like "ECHO". */
static asynStatus drvUserCreate(void *drvPvt, asynUser *pasynUser, const char *drvInfo,
                                const char **pptypeName, size_t *psize)
{
    (void)drvPvt; (void)pptypeName; (void)psize;
    if (drvInfo && *drvInfo && strcmp(drvInfo, "ECHO") != 0) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "unknown drvInfo \"%s\"", drvInfo);
        return asynError;
    }
    pasynUser->reason = 0;
    return asynSuccess;
}

static asynStatus drvUserGetType(void *drvPvt, asynUser *pasynUser,
                                 const char **pptypeName, size_t *psize)
{
    (void)drvPvt; (void)pasynUser;
    if (pptypeName) *pptypeName = NULL;
    if (psize) *psize = 0;
    return asynSuccess;
}

static asynStatus drvUserDestroy(void *drvPvt, asynUser *pasynUser)
{
    (void)drvPvt; (void)pasynUser;
    return asynSuccess;
}

static asynDrvUser drvUserTable = {drvUserCreate, drvUserGetType, drvUserDestroy};

static int findOption(echoPort *p, const char *key)
{
    int i;
    for (i = 0; i < p->nOptions; i++)
        if (strcmp(p->optionKey[i], key) == 0)
            return i;
    return -1;
}

/* An existing key has its value replaced, which works even when the table is full; only a new key
   needs a free slot. */
static asynStatus setOption(void *drvPvt, asynUser *pasynUser, const char *key, const char *val)
{
    echoPort *p = (echoPort *)drvPvt;
    int i = findOption(p, key);

    if (i < 0) {
        if (p->nOptions == MAX_OPTIONS) {
            epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                          "too many options");
            return asynError;
        }
        i = p->nOptions++;
        /* The last byte of the slot is never written and stays zero from the allocation, so the
           text is always terminated. */
        strncpy(p->optionKey[i], key, TEXT_SIZE - 1);
    }
    /* strncpy pads with zeros, so "2" stored over "1000" leaves nothing of the old value. */
    strncpy(p->optionValue[i], val, TEXT_SIZE - 1);
    return asynSuccess;
}

static asynStatus getOption(void *drvPvt, asynUser *pasynUser, const char *key, char *val,
                            int sizeval)
{
    echoPort *p = (echoPort *)drvPvt;
    int i = findOption(p, key);

    if (i < 0) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "unknown option \"%s\"", key);
        return asynError;
    }
    /* A value longer than the caller's buffer is cut to fit, still with success. */
    epicsSnprintf(val, (size_t)sizeval, "%s", p->optionValue[i]);
    return asynSuccess;
}

static asynOption optionTable = {setOption, getOption};

/* Takes as many bytes as the option and the free room allow, and returns success even for a short
   write; callers must compare nbytesTransferred with what they sent. With "writeLimit" 2, a write
   of 6 bytes stores 2. */
static asynStatus writeIt(void *drvPvt, asynUser *pasynUser, const char *data,
                          size_t numchars, size_t *nbytesTransferred)
{
    echoPort *p = (echoPort *)drvPvt;
    int limit = findOption(p, "writeLimit");
    size_t n = numchars;
    int eom = ASYN_EOM_END;

    /* atoi() gives 0 for text that is not a number, and such a limit makes every write transfer
       nothing. */
    if (limit >= 0 && (size_t)atoi(p->optionValue[limit]) < n)
        n = (size_t)atoi(p->optionValue[limit]);
    /* With 4090 bytes waiting, a write of 10 stores 6. This bound keeps the copy below inside the
       buffer. */
    if (n > ECHO_SIZE - p->echoLen)
        n = ECHO_SIZE - p->echoLen;
    memcpy(p->echo + p->echoLen, data, n);
    p->echoLen += n;
    *nbytesTransferred = n;
    /* Interrupt users get the shortened count, so they see exactly the bytes that a later read can
       return. The cast is needed because the callback takes a non-const pointer. */
    pasynOctetBase->callInterruptUsers(pasynUser, p->octetInterruptPvt, (char *)data, &n, &eom);
    return asynSuccess;
}

/* Returns what is waiting, up to maxchars, without regard to where one write ended and the next
   began. With 14 bytes waiting and maxchars 10, the first read gives 10 bytes and ASYN_EOM_CNT,
   the second 4 bytes and ASYN_EOM_END. If exactly 10 were waiting, both flags would be set. */
static asynStatus readIt(void *drvPvt, asynUser *pasynUser, char *data, size_t maxchars,
                         size_t *nbytesTransferred, int *eomReason)
{
    echoPort *p = (echoPort *)drvPvt;
    size_t n = p->echoLen < maxchars ? p->echoLen : maxchars;

    *nbytesTransferred = 0;
    if (p->echoLen == 0) {
        /* Like a device that does not answer; a port that cannot block does
         * not wait. */
        if (p->canBlock && pasynUser->timeout > 0)
            epicsThreadSleep(pasynUser->timeout);
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "nothing to echo");
        return asynTimeout;
    }
    memcpy(data, p->echo, n);
    /* Source and destination can overlap, which memmove allows and memcpy does not. */
    memmove(p->echo, p->echo + n, p->echoLen - n);
    p->echoLen -= n;
    /* The added NUL is not counted, and a read that fills the buffer gets none. */
    if (n < maxchars)
        data[n] = 0;
    *nbytesTransferred = n;
    if (eomReason)
        *eomReason = (p->echoLen == 0 ? ASYN_EOM_END : 0) | (n == maxchars ? ASYN_EOM_CNT : 0);
    return asynSuccess;
}

/* A refused length leaves the previous EOS and its length in place. */
static asynStatus storeEos(asynUser *pasynUser, char *stored, int *plen, const char *eos,
                           int eoslen)
{
    if (eoslen < 0 || eoslen >= TEXT_SIZE) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "bad eoslen %d", eoslen);
        return asynError;
    }
    memcpy(stored, eos, (size_t)eoslen);
    *plen = eoslen;
    return asynSuccess;
}

/* A buffer of exactly len bytes is accepted, but then the copy has no terminating NUL; callers
   must go by eoslen. */
static asynStatus returnEos(asynUser *pasynUser, const char *stored, int len, char *eos,
                            int eossize, int *eoslen)
{
    if (eossize < len) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "eossize too small");
        return asynError;
    }
    memcpy(eos, stored, (size_t)len);
    if (len < eossize)
        eos[len] = 0;
    *eoslen = len;
    return asynSuccess;
}

static asynStatus setInputEos(void *drvPvt, asynUser *pasynUser, const char *eos, int eoslen)
{
    echoPort *p = (echoPort *)drvPvt;
    return storeEos(pasynUser, p->inEos, &p->inEosLen, eos, eoslen);
}

static asynStatus getInputEos(void *drvPvt, asynUser *pasynUser, char *eos, int eossize,
                              int *eoslen)
{
    echoPort *p = (echoPort *)drvPvt;
    return returnEos(pasynUser, p->inEos, p->inEosLen, eos, eossize, eoslen);
}

static asynStatus setOutputEos(void *drvPvt, asynUser *pasynUser, const char *eos, int eoslen)
{
    echoPort *p = (echoPort *)drvPvt;
    return storeEos(pasynUser, p->outEos, &p->outEosLen, eos, eoslen);
}

static asynStatus getOutputEos(void *drvPvt, asynUser *pasynUser, char *eos, int eossize,
                               int *eoslen)
{
    echoPort *p = (echoPort *)drvPvt;
    return returnEos(pasynUser, p->outEos, p->outEosLen, eos, eossize, eoslen);
}

/* flush and the interrupt-user calls come from asynOctetBase */
static asynOctet octetTable = {writeIt, readIt, NULL, NULL, NULL,
                               setInputEos, getInputEos, setOutputEos, getOutputEos};

/* Returns 0, or -1 as soon as a registration fails. */
int echoPortConfig(const char *portName, int canBlock)
{
    echoPort *p = (echoPort *)calloc(1, sizeof(*p));

    /* The name is copied because the shell's argument does not outlive the command. */
    p->portName = epicsStrDup(portName);
    p->canBlock = canBlock;
    /* ASYN_CANBLOCK gives the port its own thread, so the wait in readIt() does not hold up the
       thread that queued the request. */
    if (pasynManager->registerPort(portName, canBlock ? ASYN_CANBLOCK : 0, 1, 0, 0) != asynSuccess)
        return -1;
    /* asynManager keeps pointers to these interface entries, so they must live in the struct and
       not on the stack. */
    p->common.interfaceType = asynCommonType;
    p->common.pinterface = &commonTable;
    p->common.drvPvt = p;
    p->drvUser.interfaceType = asynDrvUserType;
    p->drvUser.pinterface = &drvUserTable;
    p->drvUser.drvPvt = p;
    p->option.interfaceType = asynOptionType;
    p->option.pinterface = &optionTable;
    p->option.drvPvt = p;
    p->octet.interfaceType = asynOctetType;
    p->octet.pinterface = &octetTable;
    p->octet.drvPvt = p;
    /* The chain stops at the first failure. pasynOctetBase->initialize() registers the octet
       interface itself and fills in the NULL methods of its table; the zeros turn off its EOS and
       interrupt processing, as writeIt() makes those calls. The interrupt source needs that
       interface registered, and sets the handle writeIt() passes on. */
    if (pasynManager->registerInterface(portName, &p->common) != asynSuccess ||
        pasynManager->registerInterface(portName, &p->drvUser) != asynSuccess ||
        pasynManager->registerInterface(portName, &p->option) != asynSuccess ||
        pasynOctetBase->initialize(portName, &p->octet, 0, 0, 0) != asynSuccess ||
        pasynManager->registerInterruptSource(portName, &p->octet, &p->octetInterruptPvt)
            != asynSuccess)
        return -1;
    return 0;
}

static const iocshArg configArg0 = {"portName", iocshArgString};
static const iocshArg configArg1 = {"canBlock", iocshArgInt};
static const iocshArg *const configArgs[] = {&configArg0, &configArg1};
static const iocshFuncDef configFuncDef = {"echoPortConfig", 2, configArgs};
static void configCallFunc(const iocshArgBuf *args)
{
    echoPortConfig(args[0].sval, args[1].ival);
}

static void echoPortRegister(void)
{
    iocshRegister(&configFuncDef, configCallFunc);
}
epicsExportRegistrar(echoPortRegister);
