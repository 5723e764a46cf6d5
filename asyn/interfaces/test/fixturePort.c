/* A small port driver written in C against the public asyn API. */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsString.h>
#include <epicsThread.h>

#include "fixturePort.h"

/* Implements a port whose reads return what was last written, so that client code can be tested
   without hardware. The method tables are static and shared by all fixture ports, while each
   port's values, counters and buffers live in the fixturePort passed as drvPvt. fixturePortCreate
   joins the two by registering the port and then initializing the standard interfaces with that
   pointer. Scalars and arrays are kept per address, but octet data and EOS settings exist once per
   port. The driver functions take no lock, so they rely on their callers to hold the port.
   Separate functions deliver interrupts to the registered clients on request. */
static const char *const drvInfoNames[] = { "VALUE", "SLOW", "OTHER" };

/* Turns the asynUser's address into an array index. A negative address, such as the -1 that stands
   for the port itself, becomes 0. One that is too large gives -1 with the message already stored,
   so callers just return asynError. */
static int addressOf(fixturePort *pport, asynUser *pasynUser)
{
    int addr = 0;
    pasynManager->getAddr(pasynUser, &addr);
    if (addr < 0) addr = 0;
    if (addr >= FIXTURE_MAX_ADDR) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s: address %d out of range", pport->portName, addr);
        return -1;
    }
    return addr;
}

/* asynCommon */
static void report(void *drvPvt, FILE *fp, int details)
{
    fixturePort *pport = drvPvt;
    pport->reportCount++;
    /* The details value is printed so that a test can tell its own report call from the output. */
    fprintf(fp, "fixture port %s details %d\n", pport->portName, details);
}

static asynStatus connect(void *drvPvt, asynUser *pasynUser)
{
    ((fixturePort *)drvPvt)->connectCount++;
    /* The exception call is what makes the manager regard the port as connected; raising the
       counter alone would leave isConnected at 0. */
    return pasynManager->exceptionConnect(pasynUser);
}

static asynStatus disconnect(void *drvPvt, asynUser *pasynUser)
{
    ((fixturePort *)drvPvt)->disconnectCount++;
    /* The counterpart of connect: the manager changes the connected state only through this call. */
    return pasynManager->exceptionDisconnect(pasynUser);
}

/* Holds no per-port data, so one table can serve any number of ports. */
static asynCommon common = { report, connect, disconnect };

/* asynDrvUser */
static asynStatus drvUserCreate(void *drvPvt, asynUser *pasynUser,
                                const char *drvInfo, const char **pptypeName,
                                size_t *psize)
{
    int i;
    (void)drvPvt; (void)pptypeName; (void)psize;
    for (i = 0; i < (int)(sizeof drvInfoNames / sizeof drvInfoNames[0]); i++) {
        /* The comparison is case-sensitive, so "slow" is refused, unlike the option keys further
           down. */
        if (strcmp(drvInfo, drvInfoNames[i]) != 0) continue;
        /* The reason is the index in drvInfoNames: "SLOW" gives 1. int32Read compares the reason
           with fixtureReasonSlow, so the order of the names must follow the constants of the
           header. */
        pasynUser->reason = i;
        return asynSuccess;
    }
    /* A refused name leaves the reason unchanged and puts the name into the message, where the
       tests look for it. */
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "unknown drvInfo %s", drvInfo);
    return asynError;
}

static asynStatus drvUserGetType(void *drvPvt, asynUser *pasynUser,
                                 const char **pptypeName, size_t *psize)
{
    (void)drvPvt; (void)pasynUser;
    /* Either output pointer may be null, in which case it is skipped. */
    if (pptypeName) *pptypeName = "fixture";
    if (psize) *psize = 0;
    return asynSuccess;
}

/* drvUserCreate allocates nothing, so there is nothing to release. The counter lets a test see
   whether a client gave its binding back. */
static asynStatus drvUserDestroy(void *drvPvt, asynUser *pasynUser)
{
    (void)pasynUser;
    ((fixturePort *)drvPvt)->drvUserDestroyCount++;
    return asynSuccess;
}

static asynDrvUser drvUser = { drvUserCreate, drvUserGetType, drvUserDestroy };

/* asynOption */
static asynStatus setOption(void *drvPvt, asynUser *pasynUser,
                            const char *key, const char *val)
{
    fixturePort *pport = drvPvt;
    if (epicsStrCaseCmp(key, "baud") != 0) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "unknown option %s", key);
        return asynError;
    }
    /* Copies at most one byte less than the buffer holds, so the last byte keeps its zero from
       calloc and a long value is cut. strncpy pads a shorter value with zeros, so nothing of a
       longer earlier one remains. */
    strncpy(pport->baud, val, sizeof pport->baud - 1);
    return asynSuccess;
}

static asynStatus getOption(void *drvPvt, asynUser *pasynUser,
                            const char *key, char *val, int sizeval)
{
    fixturePort *pport = drvPvt;
    if (epicsStrCaseCmp(key, "baud") != 0) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "unknown option %s", key);
        return asynError;
    }
    /* The result is cut to the caller's size and is terminated even then. */
    epicsSnprintf(val, sizeval, "%s", pport->baud);
    return asynSuccess;
}

static asynOption option = { setOption, getOption };

/* asynInt32 */
static asynStatus int32Write(void *drvPvt, asynUser *pasynUser,
                             epicsInt32 value)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    /* The message was set by addressOf, and nothing has been stored at this point. The other
       functions that work by address follow the same pattern. */
    if (addr < 0) return asynError;
    pport->int32Value[addr] = value;
    return asynSuccess;
}

static asynStatus int32Read(void *drvPvt, asynUser *pasynUser,
                            epicsInt32 *value)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    /* Delays only users bound to "SLOW". slowDelay is zero after creation, so nothing slows down
       until it is set. The value is fetched after the sleep and is therefore the one current at
       the end of the delay. */
    if (pasynUser->reason == fixtureReasonSlow)
        epicsThreadSleep(pport->slowDelay);
    *value = pport->int32Value[addr];
    return asynSuccess;
}

/* The bounds are constants for every address, and int32Write does not enforce them: 42 is stored
   as it is. */
static asynStatus int32GetBounds(void *drvPvt, asynUser *pasynUser,
                                 epicsInt32 *low, epicsInt32 *high)
{
    (void)drvPvt; (void)pasynUser;
    *low = -10;
    *high = 10;
    return asynSuccess;
}

/* registerInterruptUser/cancelInterruptUser come from the Base */
static asynInt32 int32 = { int32Write, int32Read, int32GetBounds, 0, 0 };

/* asynUInt32Digital */
static asynStatus digitalWrite(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 value, epicsUInt32 mask)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    /* Bits outside the mask keep their old state. With 0x0F stored, value 0x00 and mask 0x03, the
       kept part is 0x0C and the new part 0, so the result is 0x0C. */
    pport->digitalValue[addr] = (pport->digitalValue[addr] & ~mask) |
                                (value & mask);
    return asynSuccess;
}

static asynStatus digitalRead(void *drvPvt, asynUser *pasynUser,
                              epicsUInt32 *value, epicsUInt32 mask)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    *value = pport->digitalValue[addr] & mask;
    return asynSuccess;
}

static asynStatus digitalSetInterrupt(void *drvPvt, asynUser *pasynUser,
                                      epicsUInt32 mask, interruptReason reason)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    /* Each test excludes only the opposite edge, so interruptOnBoth passes the two of them and
       sets the bits in both masks. Bits already set stay set. */
    if (reason != interruptOnOneToZero) pport->risingMask[addr] |= mask;
    if (reason != interruptOnZeroToOne) pport->fallingMask[addr] |= mask;
    return asynSuccess;
}

static asynStatus digitalClearInterrupt(void *drvPvt, asynUser *pasynUser,
                                        epicsUInt32 mask)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    /* There is no edge argument, so the bits are removed for the rising and the falling edge
       alike. */
    pport->risingMask[addr] &= ~mask;
    pport->fallingMask[addr] &= ~mask;
    return asynSuccess;
}

static asynStatus digitalGetInterrupt(void *drvPvt, asynUser *pasynUser,
                                      epicsUInt32 *mask, interruptReason reason)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    switch (reason) {
    case interruptOnZeroToOne: *mask = pport->risingMask[addr]; break;
    case interruptOnOneToZero: *mask = pport->fallingMask[addr]; break;
    /* Handles interruptOnBoth. It is a union, so a bit enabled for only one edge is reported as
       well: rising 0x3 and falling 0 give 0x3. */
    default: *mask = pport->risingMask[addr] | pport->fallingMask[addr];
    }
    return asynSuccess;
}

static asynUInt32Digital digital = {
    digitalWrite, digitalRead, digitalSetInterrupt, digitalClearInterrupt,
    digitalGetInterrupt, 0, 0
};

/* asynFloat64 */
static asynStatus float64Write(void *drvPvt, asynUser *pasynUser,
                               epicsFloat64 value)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    /* Stored without conversion, so a read gives back exactly the same number. */
    pport->float64Value[addr] = value;
    return asynSuccess;
}

static asynStatus float64Read(void *drvPvt, asynUser *pasynUser,
                              epicsFloat64 *value)
{
    fixturePort *pport = drvPvt;
    int addr = addressOf(pport, pasynUser);
    if (addr < 0) return asynError;
    *value = pport->float64Value[addr];
    return asynSuccess;
}

static asynFloat64 float64 = { float64Write, float64Read, 0, 0 };

/* asynOctet: writes are queued and read back */
static asynStatus octetWrite(void *drvPvt, asynUser *pasynUser,
                             const char *data, size_t numchars,
                             size_t *nbytesTransferred)
{
    fixturePort *pport = drvPvt;
    /* The data is appended behind what has not been read yet, so the room shrinks with each write
       until a read or a flush. */
    size_t room = FIXTURE_OCTET_MAX - pport->octetLength;
    size_t n = numchars < room ? numchars : room;
    memcpy(pport->octet + pport->octetLength, data, n);
    pport->octetLength += n;
    *nbytesTransferred = n;
    /* What fits has been stored and counted by now. With room for 3 and 5 bytes offered, 3 are
       kept, the count says 3 and the status is asynOverflow. */
    if (n < numchars) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "octet buffer full");
        return asynOverflow;
    }
    return asynSuccess;
}

static asynStatus octetRead(void *drvPvt, asynUser *pasynUser, char *data,
                            size_t maxchars, size_t *nbytesTransferred,
                            int *eomReason)
{
    fixturePort *pport = drvPvt;
    /* Takes no more than is queued. An empty buffer is no error: the read returns at once with a
       count of 0 and does not wait for the timeout. */
    size_t n = pport->octetLength < maxchars ? pport->octetLength : maxchars;
    (void)pasynUser;
    memcpy(data, pport->octet, n);
    /* Moves the unread rest to the front, so that the next read starts at index 0: after 3 bytes
       of "abcdef", "def" remains. The areas can overlap, so memcpy would not do. */
    memmove(pport->octet, pport->octet + n, pport->octetLength - n);
    pport->octetLength -= n;
    *nbytesTransferred = n;
    /* A read that fills the caller's size reports ASYN_EOM_CNT even if it also emptied the queue;
       a shorter one reports ASYN_EOM_END. */
    if (eomReason) *eomReason = n == maxchars ? ASYN_EOM_CNT : ASYN_EOM_END;
    return asynSuccess;
}

static asynStatus octetFlush(void *drvPvt, asynUser *pasynUser)
{
    fixturePort *pport = drvPvt;
    (void)pasynUser;
    pport->flushCount++;
    /* Resetting the length is enough to drop the data, since reads and writes go by the length
       alone. */
    pport->octetLength = 0;
    return asynSuccess;
}

static asynStatus setEos(asynUser *pasynUser, char *eos, int *eosLen,
                         const char *newEos, int newLen)
{
    /* The length is checked before the copy, so a refused EOS leaves the previous one in force.
       Zero is allowed and means no EOS. */
    if (newLen < 0 || newLen > 2) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "EOS length %d not supported", newLen);
        return asynError;
    }
    memcpy(eos, newEos, newLen);
    *eosLen = newLen;
    return asynSuccess;
}

static asynStatus getEos(const char *eos, int eosLen, char *out, int outSize,
                         int *outLen)
{
    /* An EOS longer than the caller's buffer is cut, and the length returned is the number of
       bytes copied. */
    int n = eosLen < outSize ? eosLen : outSize;
    memcpy(out, eos, n);
    /* A terminator is added only if there is room, so callers should go by the returned length.
       With size 2 and "\r\n" the result has no terminator. */
    if (n < outSize) out[n] = 0;
    *outLen = n;
    return asynSuccess;
}

static asynStatus setInputEos(void *drvPvt, asynUser *pasynUser,
                              const char *eos, int eoslen)
{
    fixturePort *pport = drvPvt;
    /* Input and output EOS share the same rules and differ only in the fields passed. The EOS is
       just stored; octetRead does not search for it. */
    return setEos(pasynUser, pport->inputEos, &pport->inputEosLen, eos, eoslen);
}

static asynStatus getInputEos(void *drvPvt, asynUser *pasynUser, char *eos,
                              int eossize, int *eoslen)
{
    fixturePort *pport = drvPvt;
    (void)pasynUser;
    return getEos(pport->inputEos, pport->inputEosLen, eos, eossize, eoslen);
}

static asynStatus setOutputEos(void *drvPvt, asynUser *pasynUser,
                               const char *eos, int eoslen)
{
    fixturePort *pport = drvPvt;
    return setEos(pasynUser, pport->outputEos, &pport->outputEosLen, eos,
                  eoslen);
}

static asynStatus getOutputEos(void *drvPvt, asynUser *pasynUser, char *eos,
                               int eossize, int *eoslen)
{
    fixturePort *pport = drvPvt;
    (void)pasynUser;
    /* Reads the output pair, which is independent of the input EOS. */
    return getEos(pport->outputEos, pport->outputEosLen, eos, eossize, eoslen);
}

/* The two zeros are the interrupt registration methods, which this driver does not supply itself. */
static asynOctet octet = {
    octetWrite, octetRead, octetFlush, 0, 0,
    setInputEos, getInputEos, setOutputEos, getOutputEos
};

/* The arrays: one stored array of doubles per address, converted to the
 * element type of each interface. Name is the interface (Int8Array), member
 * its group in asynStandardInterfaces (int8Array). */
#define FIXTURE_ARRAY(Name, member, T) \
static asynStatus member##Write(void *drvPvt, asynUser *pasynUser, T *value, \
                                size_t nelements) \
{ \
    fixturePort *pport = drvPvt; \
    int addr = addressOf(pport, pasynUser); \
    size_t i; \
    if (addr < 0) return asynError; \
    if (nelements > FIXTURE_ARRAY_MAX) nelements = FIXTURE_ARRAY_MAX; \
    for (i = 0; i < nelements; i++) pport->array[addr][i] = value[i]; \
    pport->arrayLength[addr] = nelements; \
    return asynSuccess; \
} \
static asynStatus member##Read(void *drvPvt, asynUser *pasynUser, T *value, \
                               size_t nelements, size_t *nIn) \
{ \
    fixturePort *pport = drvPvt; \
    int addr = addressOf(pport, pasynUser); \
    size_t i; \
    if (addr < 0) return asynError; \
    if (nelements > pport->arrayLength[addr]) \
        nelements = pport->arrayLength[addr]; \
    for (i = 0; i < nelements; i++) value[i] = (T)pport->array[addr][i]; \
    *nIn = nelements; \
    return asynSuccess; \
} \
static asyn##Name member = { member##Write, member##Read, 0, 0 }; \
void fixture##Name##Interrupt(fixturePort *pport, int addr, int reason, \
                              T *value, size_t n) \
{ \
    void *pasynPvt = pport->interfaces.member##InterruptPvt; \
    ELLLIST *plist; \
    interruptNode *pnode; \
    pasynManager->interruptStart(pasynPvt, &plist); \
    for (pnode = (interruptNode *)ellFirst(plist); pnode; \
         pnode = (interruptNode *)ellNext(&pnode->node)) { \
        asyn##Name##Interrupt *pinterrupt = pnode->drvPvt; \
        if (pinterrupt->addr == addr && \
            pinterrupt->pasynUser->reason == reason) \
            pinterrupt->callback(pinterrupt->userPvt, pinterrupt->pasynUser, \
                                 value, n); \
    } \
    pasynManager->interruptEnd(pasynPvt); \
}

/* Each line expands to a write, a read, a method table and an interrupt function. The types share
   the stored doubles, so data written through one can be read through another: 2.7 written as
   Float64 reads as 2 through Int32. Writes are silently cut at FIXTURE_ARRAY_MAX, and reads return
   the smaller of the stored length and the caller's size. The interrupt function hands the
   caller's own array to each matching callback. */
FIXTURE_ARRAY(Int8Array, int8Array, epicsInt8)
FIXTURE_ARRAY(Int16Array, int16Array, epicsInt16)
FIXTURE_ARRAY(Int32Array, int32Array, epicsInt32)
FIXTURE_ARRAY(Float32Array, float32Array, epicsFloat32)
FIXTURE_ARRAY(Float64Array, float64Array, epicsFloat64)

/* Scalar interrupt delivery: users of the same address and reason */
#define FOR_EACH_USER(pasynPvt, Interrupt, pinterrupt, addr, reason) \
    ELLLIST *plist; \
    interruptNode *pnode; \
    pasynManager->interruptStart(pasynPvt, &plist); \
    for (pnode = (interruptNode *)ellFirst(plist); pnode; \
         pnode = (interruptNode *)ellNext(&pnode->node)) { \
        Interrupt *pinterrupt = pnode->drvPvt; \
        if (pinterrupt->addr != (addr) || \
            pinterrupt->pasynUser->reason != (reason)) continue;
#define END_FOR_EACH_USER(pasynPvt) \
    } \
    pasynManager->interruptEnd(pasynPvt);

void fixtureInt32Interrupt(fixturePort *pport, int addr, int reason,
                           epicsInt32 value)
{
    /* This client list is created by the interface initialization, so the port must have been set
       up completely before anything is delivered. */
    void *pasynPvt = pport->interfaces.int32InterruptPvt;
    /* The macro declares variables and opens a loop, so it can stand only once in a scope and
       needs its closing macro. Its last statement skips clients with another address or reason. */
    FOR_EACH_USER(pasynPvt, asynInt32Interrupt, pinterrupt, addr, reason)
        pinterrupt->callback(pinterrupt->userPvt, pinterrupt->pasynUser, value);
    /* Closes the loop and ends the pass over the list. Leaving the loop with a return would skip
       interruptEnd, which has to follow each interruptStart. */
    END_FOR_EACH_USER(pasynPvt)
}

void fixtureDigitalInterrupt(fixturePort *pport, int addr, int reason,
                             epicsUInt32 value, epicsUInt32 changedBits)
{
    void *pasynPvt = pport->interfaces.uInt32DigitalInterruptPvt;
    /* A client is called only if one of its own bits changed, and sees only those bits. With mask
       0x3, a change of 0x4 is ignored, while a change of 0x1 with value 0xFF delivers 0x3. The
       rising and falling masks of the port play no part here. */
    FOR_EACH_USER(pasynPvt, asynUInt32DigitalInterrupt, pinterrupt, addr, reason)
        if (pinterrupt->mask & changedBits)
            pinterrupt->callback(pinterrupt->userPvt, pinterrupt->pasynUser,
                                 value & pinterrupt->mask);
    END_FOR_EACH_USER(pasynPvt)
}

void fixtureFloat64Interrupt(fixturePort *pport, int addr, int reason,
                             epicsFloat64 value)
{
    /* Delivers the value passed in and leaves the stored one alone, so a later read can return
       something different. */
    void *pasynPvt = pport->interfaces.float64InterruptPvt;
    FOR_EACH_USER(pasynPvt, asynFloat64Interrupt, pinterrupt, addr, reason)
        pinterrupt->callback(pinterrupt->userPvt, pinterrupt->pasynUser, value);
    END_FOR_EACH_USER(pasynPvt)
}

/* Returns the new port, or NULL if registration or initialization fails. The pointer also gives
   tests direct access to the stored values and counters. */
fixturePort *fixturePortCreate(const char *portName, int attributes,
                               int autoConnect, int octetFlags)
{
    /* The zero fill matters: values, masks, lengths and counters start at 0, and interfaces that
       are not set below stay null. */
    fixturePort *pport = calloc(1, sizeof(fixturePort));
    asynStandardInterfaces *pinterfaces = &pport->interfaces;
    asynUser *pasynUser;
    asynStatus status;

    /* The port keeps its own copy of the name, so the caller's string need not outlive this call. */
    pport->portName = epicsStrDup(portName);
    /* The port must be known to the manager before interfaces can be attached to it by name. */
    if (pasynManager->registerPort(portName, attributes, autoConnect, 0, 0)
            != asynSuccess)
        return NULL;
    pinterfaces->common.pinterface = &common;
    pinterfaces->drvUser.pinterface = &drvUser;
    pinterfaces->option.pinterface = &option;
    pinterfaces->octet.pinterface = &octet;
    pinterfaces->uInt32Digital.pinterface = &digital;
    pinterfaces->int32.pinterface = &int32;
    pinterfaces->float64.pinterface = &float64;
    pinterfaces->int8Array.pinterface = &int8Array;
    pinterfaces->int16Array.pinterface = &int16Array;
    pinterfaces->int32Array.pinterface = &int32Array;
    pinterfaces->float32Array.pinterface = &float32Array;
    pinterfaces->float64Array.pinterface = &float64Array;
    /* The comparison turns a flag bit into 0 or 1. With octetFlags at 0 there is no EOS processing
       above the driver, and the EOS calls reach the functions in this driver. */
    pinterfaces->octetInterruptProcess =
        (octetFlags & FIXTURE_OCTET_INTERRUPT_PROCESS) != 0;
    pinterfaces->octetProcessEosIn = (octetFlags & FIXTURE_OCTET_EOS_IN) != 0;
    pinterfaces->octetProcessEosOut = (octetFlags & FIXTURE_OCTET_EOS_OUT) != 0;
    /* These settings ask the initialization to create the client lists. The interrupt functions
       depend on them, since they take their list from the matching InterruptPvt member. */
    pinterfaces->octetCanInterrupt = 1;
    pinterfaces->uInt32DigitalCanInterrupt = 1;
    pinterfaces->int32CanInterrupt = 1;
    pinterfaces->float64CanInterrupt = 1;
    pinterfaces->int8ArrayCanInterrupt = 1;
    pinterfaces->int16ArrayCanInterrupt = 1;
    pinterfaces->int32ArrayCanInterrupt = 1;
    pinterfaces->float32ArrayCanInterrupt = 1;
    pinterfaces->float64ArrayCanInterrupt = 1;
    /* Needed only to carry an error message out of the initialization; it is not connected to the
       port here. */
    pasynUser = pasynManager->createAsynUser(0, 0);
    /* Passing pport here makes it the drvPvt that each driver function receives. */
    status = pasynStandardInterfacesBase->initialize(portName, pinterfaces,
                                                     pasynUser, pport);
    if (status != asynSuccess)
        printf("fixturePortCreate %s: %s\n", portName, pasynUser->errorMessage);
    /* Freed only after the message has been printed, because the text is stored in the asynUser. */
    pasynManager->freeAsynUser(pasynUser);
    return status == asynSuccess ? pport : NULL;
}
