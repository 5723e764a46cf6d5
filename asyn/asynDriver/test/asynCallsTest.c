/* asynCallsTest.c: the manager's answers to bad calls (unknown port, an
 * asynUser connected to nothing, NULL arguments), asynUser duplication,
 * interfaces and interposed layers, time stamps, the memory pool and the
 * status names. */
#include <string.h>

#include <epicsTime.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Created in MAIN and not connected anywhere in this test; the refusals checked in
   testUnconnectedUser depend on that. */
static asynUser *punconnected;
/* Receives the result of callGetTimeStamp and is not read, since that call is expected to fail. */
static epicsTimeStamp stamp;

/* Each call made with an asynUser that is connected to no port */
static asynStatus callQueueRequest(asynUser *u) { return pasynManager->queueRequest(u, asynQueuePriorityLow, 0.0); }
/* The wrappers give calls with different argument lists one signature, so that a single table can
   drive them. Results go to locals that are thrown away: just the returned status and the message
   left in the asynUser are checked. */
static asynStatus callCancelRequest(asynUser *u) { int q; return pasynManager->cancelRequest(u, &q); }
static asynStatus callBlock(asynUser *u) { return pasynManager->blockProcessCallback(u, 0); }
static asynStatus callLockPort(asynUser *u) { return pasynManager->lockPort(u); }
static asynStatus callUnlockPort(asynUser *u) { return pasynManager->unlockPort(u); }
static asynStatus callQueueLockPort(asynUser *u) { return pasynManager->queueLockPort(u); }
static asynStatus callQueueUnlockPort(asynUser *u) { return pasynManager->queueUnlockPort(u); }
static asynStatus callGetAddr(asynUser *u) { int a; return pasynManager->getAddr(u, &a); }
static asynStatus callGetPortName(asynUser *u) { const char *p; return pasynManager->getPortName(u, &p); }
static asynStatus callCanBlock(asynUser *u) { int y; return pasynManager->canBlock(u, &y); }
static asynStatus callEnable(asynUser *u) { return pasynManager->enable(u, 1); }
static asynStatus callAutoConnect(asynUser *u) { return pasynManager->autoConnect(u, 1); }
static asynStatus callIsConnected(asynUser *u) { int y; return pasynManager->isConnected(u, &y); }
static asynStatus callExceptionConnect(asynUser *u) { return pasynManager->exceptionConnect(u); }
/* The short limit keeps the test quick even if the call should wait instead of refusing at once. */
static asynStatus callWaitConnect(asynUser *u) { return pasynManager->waitConnect(u, 0.1); }
static asynStatus callDisconnect(asynUser *u) { return pasynManager->disconnect(u); }
static asynStatus callGetTimeStamp(asynUser *u) { return pasynManager->getTimeStamp(u, &stamp); }
static asynStatus callUpdateTimeStamp(asynUser *u) { return pasynManager->updateTimeStamp(u); }
static asynStatus callGetInterruptPvt(asynUser *u) { void *p; return pasynManager->getInterruptPvt(u, "x", &p); }
static asynStatus callSetQueueLockTimeout(asynUser *u) { return pasynManager->setQueueLockPortTimeout(u, 1.0); }
/* findInterface returns a pointer and no status, so a NULL result is turned into asynError to fit
   the table of calls. */
static asynStatus callFindInterface(asynUser *u)
{
    return pasynManager->findInterface(u, asynCommonType, 1) ? asynSuccess : asynError;
}

static void testUnconnectedUser(void)
{
    /* The name is not just a label: it is built into the expected message, so it must be spelled
       exactly as the manager spells its method. callBlock, for example, is listed as
       "blockProcessCallback". */
    static const struct { const char *name; asynStatus (*call)(asynUser *); } calls[] = {
        {"queueRequest", callQueueRequest}, {"cancelRequest", callCancelRequest},
        {"blockProcessCallback", callBlock}, {"lockPort", callLockPort},
        {"unlockPort", callUnlockPort}, {"queueLockPort", callQueueLockPort},
        {"queueUnlockPort", callQueueUnlockPort}, {"getAddr", callGetAddr},
        {"getPortName", callGetPortName}, {"canBlock", callCanBlock},
        {"enable", callEnable}, {"autoConnect", callAutoConnect},
        {"isConnected", callIsConnected}, {"exceptionConnect", callExceptionConnect},
        {"waitConnect", callWaitConnect}, {"disconnect", callDisconnect},
        {"getTimeStamp", callGetTimeStamp}, {"updateTimeStamp", callUpdateTimeStamp},
        {"getInterruptPvt", callGetInterruptPvt},
        {"setQueueLockPortTimeout", callSetQueueLockTimeout},
        {"findInterface", callFindInterface}
    };
    size_t i;
    int allRefused = 1, allNull = 1;

    testDiag("calls with an asynUser connected to no port, or NULL");
    for (i = 0; i < sizeof(calls) / sizeof(calls[0]); i++) {
        /* The longest name, setQueueLockPortTimeout, has 23 characters; with the 12 before it, the
           24 after it and the terminator it takes 60 of the 80 bytes. A much longer name needs a
           larger buffer. */
        char expected[80];
        /* Cleared so that a call which fails without writing a message shows an empty one, not the
           text of the call before it. */
        punconnected->errorMessage[0] = 0;
        sprintf(expected, "asynManager:%s not connected to a port", calls[i].name);
        /* A mismatch is noted and the loop goes on, so one run names every call that answers
           wrongly while the number of test results stays the same. */
        if (calls[i].call(punconnected) != asynError ||
            strcmp(punconnected->errorMessage, expected) != 0) {
            allRefused = 0;
            testDiag("%s: \"%s\"", calls[i].name, punconnected->errorMessage);
        }
        /* With no asynUser there is no buffer for a message, so the status is all that can be
           checked. */
        if (calls[i].call(NULL) != asynError) allNull = 0;
    }
    testOk(allRefused, "each returns asynError with the message naming the call");
    testOk(allNull, "each returns asynError for a NULL asynUser");
}

/* The order matters: the first three connects must fail and leave pasynUser unconnected, so that
   the fourth succeeds and the fifth is refused as a second connect. The later calls rely on port
   CA from MAIN. */
static void testBadArguments(void)
{
    asynUser *pasynUser = pasynManager->createAsynUser(NULL, NULL);
    /* Points to itself just to have a non-NULL pinterface; no method is called through it. */
    static asynInterface common = {asynCommonType, &common, NULL};
    int yesNo;

    testDiag("unknown ports and bad arguments");
    testOk(pasynManager->connectDevice(pasynUser, "nosuch", 0) == asynError &&
           strcmp(pasynUser->errorMessage,
                  "asynManager:connectDevice port nosuch not found") == 0,
           "connectDevice to an unknown port: %s", pasynUser->errorMessage);
    testOk1(pasynManager->connectDevice(pasynUser, NULL, 0) == asynError);
    testOk1(pasynManager->connectDevice(NULL, "CA", 0) == asynError);
    testOk1(pasynManager->connectDevice(pasynUser, "CA", 0) == asynSuccess);
    testOk(pasynManager->connectDevice(pasynUser, "CA", 0) == asynError,
           "connecting twice: %s", pasynUser->errorMessage);
    /* pasynUser is connected by now, so a missing connection cannot be the reason for the refusal. */
    testOk(pasynManager->isConnected(pasynUser, NULL) == asynError,
           "NULL result pointer: %s", pasynUser->errorMessage);
    testOk(pasynManager->isMultiDevice(pasynUser, "nosuch", &yesNo) == asynError,
           "isMultiDevice of an unknown port");
    testOk(pasynManager->registerPort("CA", 0, 1, 0, 0) == asynError,
           "a port name is registered once");
    testOk1(pasynManager->registerPort("", 0, 1, 0, 0) == asynError);
    testOk1(pasynManager->registerPort(NULL, 0, 1, 0, 0) == asynError);
    testOk1(pasynManager->registerInterface("nosuch", &common) == asynError);
    testOk1(pasynManager->registerInterface("CA", NULL) == asynError);
    /* Refused because CA already has an asynCommon interface from its creation. */
    testOk(pasynManager->registerInterface("CA", &common) == asynError,
           "an interface type is registered once per port");
    testOk1(pasynManager->interposeInterface("nosuch", -1, &common, NULL) == asynError);
    testOk1(pasynManager->freeAsynUser(NULL) == asynError);
    /* The asynUser is still connected to CA here; freeing it needs no disconnect first. */
    testOk1(pasynManager->freeAsynUser(pasynUser) == asynSuccess);
}

static void testDuplicate(void)
{
    /* Address 4 is unlike the -1 that addr starts with, so the getAddr check below passes only if
       the copy really carries the device. */
    asynUser *poriginal = testUserCreate("CA", 4, NULL, NULL);
    asynUser *pcopy;
    int addr = -1;

    testDiag("duplicateAsynUser");
    /* Values unlikely to be defaults, so that a field the copy did not take over shows up. */
    poriginal->timeout = 2.5;
    poriginal->reason = 17;
    poriginal->userPvt = &addr;
    poriginal->alarmSeverity = 2;
    /* The copy is made without callbacks; the fields compared below come from the original.
       errorMessage is compared as a pointer: sharing one buffer would let errors of one user
       overwrite those of the other. */
    pcopy = pasynManager->duplicateAsynUser(poriginal, NULL, NULL);
    testOk(pcopy && pcopy != poriginal && pcopy->timeout == 2.5 && pcopy->reason == 17 &&
           pcopy->userPvt == &addr && pcopy->alarmSeverity == 2 &&
           pcopy->errorMessage != poriginal->errorMessage,
           "the copy has the original's fields and its own error buffer");
    testOk(pasynManager->getAddr(pcopy, &addr) == asynSuccess && addr == 4,
           "and the same device");
    pasynManager->freeAsynUser(pcopy);
    pasynManager->freeAsynUser(poriginal);
}

/* A time stamp source with a predictable answer: the seconds come from the epicsUInt32 behind
   userPvt and the nanoseconds are a fixed 7, so the test can tell its stamp from the clock's. */
static void fixedTime(void *userPvt, epicsTimeStamp *pTimeStamp)
{
    pTimeStamp->secPastEpoch = *(epicsUInt32 *)userPvt;
    pTimeStamp->nsec = 7;
}

static void testInterfaces(void)
{
    /* Static because the manager hands out the addresses of the layers again in findInterface, and
       nothing here takes the layers off CA afterwards. The tables stay empty, as the test compares
       addresses and calls nothing through them. */
    static asynCommon portLayerTable, deviceLayerTable;
    static asynInterface portLayer = {asynCommonType, &portLayerTable, NULL};
    static asynInterface deviceLayer = {asynCommonType, &deviceLayerTable, NULL};
    asynUser *pdevice = testUserCreate("CA", 1, NULL, NULL);
    asynUser *potherDevice = testUserCreate("CA", 2, NULL, NULL);
    /* Looked up before anything is interposed, to have the registered interface to compare with. */
    asynInterface *pregistered = pasynManager->findInterface(pdevice, asynCommonType, 0);
    asynInterface *pprevious = NULL;

    testDiag("interposed interfaces");
    testOk1(pasynManager->interposeInterface("CA", -1, &portLayer, &pprevious)
            == asynSuccess && pprevious == pregistered);
    /* Device 1 has no layer of its own yet, so the previous interface is the port's layer put on
       just above. With the two calls swapped, pprevious would not be portLayer here. */
    testOk1(pasynManager->interposeInterface("CA", 1, &deviceLayer, &pprevious)
            == asynSuccess && pprevious == &portLayer);
    testOk(pasynManager->findInterface(pdevice, asynCommonType, 1) == &deviceLayer,
           "a device finds its own layer first");
    testOk(pasynManager->findInterface(potherDevice, asynCommonType, 1) == &portLayer,
           "other devices find the port's layer");
    testOk(pasynManager->findInterface(pdevice, asynCommonType, 0) == pregistered,
           "without interposeInterfaceOK the registered interface");
    testOk1(pasynManager->findInterface(pdevice, "asynOctet", 1) == NULL);
    pasynManager->freeAsynUser(potherDevice);
    pasynManager->freeAsynUser(pdevice);
}

static void testTimeStamps(void)
{
    asynUser *pasynUser = testUserCreate("CA", -1, NULL, NULL);
    epicsTimeStamp got, set = {1234, 5678};
    epicsUInt32 seconds = 99;

    testDiag("time stamps");
    pasynManager->getTimeStamp(pasynUser, &got);
    /* Holds only while nothing has stamped CA before; the updateTimeStamp in testUnconnectedUser
       was refused for lack of a port. */
    testOk(got.secPastEpoch == 0 && got.nsec == 0, "zero until first updated");
    pasynManager->setTimeStamp(pasynUser, &set);
    pasynManager->getTimeStamp(pasynUser, &got);
    testOk1(got.secPastEpoch == 1234 && got.nsec == 5678);
    /* The source gets the address of a local, so it must be unregistered before this function
       returns. */
    pasynManager->registerTimeStampSource(pasynUser, &seconds, fixedTime);
    pasynManager->updateTimeStamp(pasynUser);
    pasynManager->getTimeStamp(pasynUser, &got);
    testOk(got.secPastEpoch == 99 && got.nsec == 7, "updateTimeStamp calls the source");
    pasynManager->unregisterTimeStampSource(pasynUser);
    pasynManager->updateTimeStamp(pasynUser);
    pasynManager->getTimeStamp(pasynUser, &got);
    /* A stamp left over from the source would still read 99 seconds, so a larger value shows that
       the clock was used. */
    testOk(got.secPastEpoch > 99, "unregistered: the current time");
    testOk1(pasynManager->registerTimeStampSource(pasynUser, NULL, NULL) == asynError);
    testOk1(pasynManager->setTimeStamp(pasynUser, NULL) == asynError);
    pasynManager->freeAsynUser(pasynUser);
}

/* memFree is told the size that was asked for. The block is first freed as 100 bytes, then handed
   out again for 120 and so freed as 120; pfirst and psecond are the same address by then and it is
   released once per allocation. */
static void testMemory(void)
{
    void *pfirst = pasynManager->memMalloc(100);
    void *psecond, *plarge;

    testDiag("memMalloc/memFree");
    /* Writes the full requested length, so that a block shorter than asked for has a chance to
       show. */
    memset(pfirst, 0xa5, 100);
    pasynManager->memFree(pfirst, 100);
    psecond = pasynManager->memMalloc(120);
    testOk(psecond == pfirst, "a freed block is reused for a size of the same class");
    plarge = pasynManager->memMalloc(100000);
    testOk1(plarge != NULL);
    memset(plarge, 0, 100000);
    pasynManager->memFree(plarge, 100000);
    pasynManager->memFree(psecond, 120);
}

static void testNames(void)
{
    /* Indexed by the status value, so the order must follow asynStatus: names[0] is asynSuccess
       and names[11] is asynParamInvalidList. */
    static const char *names[] = {
        "asynSuccess", "asynTimeout", "asynOverflow", "asynError", "asynDisconnected",
        "asynDisabled", "asynParamAlreadyExists", "asynParamNotFound",
        "asynParamWrongType", "asynParamBadIndex", "asynParamUndefined",
        "asynParamInvalidList"
    };
    int i, allMatch = 1;

    /* The bound is the last status in the table. A status inserted before it needs its name added
       above, or the loop reads past the end of names. */
    for (i = 0; i <= asynParamInvalidList; i++)
        allMatch &= strcmp(pasynManager->strStatus((asynStatus)i), names[i]) == 0;
    testOk(allMatch, "strStatus names every status");
    /* 99 lies outside the table, and the manager must answer with a placeholder and not a NULL
       pointer. */
    testOk1(strcmp(pasynManager->strStatus((asynStatus)99), "asyn????") == 0);
    testOk1(strcmp(asynExceptionToString(asynExceptionTraceInfoMask),
                   "asynExceptionTraceInfoMask") == 0);
}

MAIN(asynCallsTest)
{
    /* The sum of the results per function: 2 + 16 + 2 + 6 + 6 + 2 + 3. Change it together with any
       testOk. */
    testPlan(37);
    testPortCreate("CA", ASYN_MULTIDEVICE, 1);
    punconnected = pasynManager->createAsynUser(NULL, NULL);
    testUnconnectedUser();
    testBadArguments();
    testDuplicate();
    testInterfaces();
    testTimeStamps();
    testMemory();
    testNames();
    return testDone();
}
