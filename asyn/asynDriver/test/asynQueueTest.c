/* asynQueueTest.c: queueRequest on can-block and non-blocking ports:
 * priority order, queue timeouts, cancelRequest, blockProcessCallback,
 * enable/disable and freeing a user from its own callback. */
#include <string.h>

#include <epicsEvent.h>
#include <epicsMutex.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Checks queueRequest by making the order of events certain. A gate is a request whose callback
   blocks the port thread, so a test can close it, queue, cancel or disable behind it, then open it
   and see what ran. The callbacks write their user's tag to order and count timeouts under
   recordLock, then trigger an event for the waiting test. Each test that uses this record calls
   resetRecord first, while no request of an earlier test is pending. MAIN creates the lock, events
   and ports before the gates, and the tests share the ports, so each must leave its port enabled,
   unblocked and with its gate open. */
#define WAIT 5.0   /* upper bound for things that must happen */
#define QUIET 0.3  /* how long to watch for things that must not happen */

/* What the callbacks record */
static epicsMutexId recordLock;
/* Tags in the order their callbacks ran. One test may record at most 32 between two resets;
   testPriorityOrder records 8. */
static int order[32];
static int nOrder;
static epicsEventId recorded;
static int timeouts;
static epicsEventId timedOut;

static void recordProcess(asynUser *pasynUser)
{
    epicsMutexMustLock(recordLock);
    /* userPvt holds no pointer here but the small integer tag that tagged or taggedDevice stored
       in it. */
    order[nOrder++] = (int)(size_t)pasynUser->userPvt;
    epicsMutexUnlock(recordLock);
    /* Triggered after the entry is stored, so a woken waiter finds it counted. */
    epicsEventMustTrigger(recorded);
}

static void recordTimeout(asynUser *pasynUser)
{
    (void)pasynUser;
    epicsMutexMustLock(recordLock);
    timeouts++;
    epicsMutexUnlock(recordLock);
    epicsEventMustTrigger(timedOut);
}

/* Clears the counts and also drains both events. A trigger left from an earlier test would
   otherwise satisfy the wait on timedOut in testTimeouts, which looks at the event alone. */
static void resetRecord(void)
{
    epicsMutexMustLock(recordLock);
    nOrder = 0;
    timeouts = 0;
    epicsMutexUnlock(recordLock);
    while (epicsEventTryWait(recorded) == epicsEventOK) {}
    while (epicsEventTryWait(timedOut) == epicsEventOK) {}
}

static int recordedCount(void)
{
    int n;

    epicsMutexMustLock(recordLock);
    n = nOrder;
    epicsMutexUnlock(recordLock);
    return n;
}

/* Waits on the count, not on the number of wake-ups, since three callbacks in a row may leave a
   single trigger. Returns at once if enough have run already, and 0 when WAIT passes without a new
   trigger. After success the first count entries of order can be read without the lock, as they
   were written before nOrder was seen to rise under it. */
static int waitRecorded(int count)
{
    while (recordedCount() < count) {
        if (epicsEventWaitWithTimeout(recorded, WAIT) != epicsEventOK) return 0;
    }
    return 1;
}

/* A request that holds the port thread until released */
typedef struct gate {
    asynUser    *pasynUser;
    /* Triggered by the port thread once it is inside the callback. */
    epicsEventId entered;
    /* Triggered by the test to let the callback return. */
    epicsEventId release;
} gate;

/* The wait uses up the release trigger, so gateOpen must be called once for each gateClose. An
   extra gateOpen would leave the event set, and the next gate would let the port thread straight
   through. */
static void gateProcess(asynUser *pasynUser)
{
    gate *pgate = pasynUser->userPvt;

    epicsEventMustTrigger(pgate->entered);
    epicsEventMustWait(pgate->release);
}

static void gateInit(gate *pgate, const char *portName)
{
    pgate->pasynUser = testUserCreate(portName, -1, gateProcess, NULL);
    /* The callback finds its events through this pointer, so the gate must stay in place until its
       last request has finished. */
    pgate->pasynUser->userPvt = pgate;
    pgate->entered = epicsEventMustCreate(epicsEventEmpty);
    pgate->release = epicsEventMustCreate(epicsEventEmpty);
}

/* Call it only when the gate has been opened and its callback has returned, because the callback
   uses both events. */
static void gateFree(gate *pgate)
{
    epicsEventDestroy(pgate->entered);
    epicsEventDestroy(pgate->release);
    pasynManager->freeAsynUser(pgate->pasynUser);
}

/* Queues the gate's request and waits until the port thread is inside it. After a return of 1,
   whatever is queued next stays in the queue until gateOpen. Returns 0 if the request is refused
   or does not start within WAIT. The request is Low, so higher priorities already queued run
   before it. */
static int gateClose(gate *pgate)
{
    if (pasynManager->queueRequest(pgate->pasynUser, asynQueuePriorityLow, 0.0)
        != asynSuccess) return 0;
    return epicsEventWaitWithTimeout(pgate->entered, WAIT) == epicsEventOK;
}

static void gateOpen(gate *pgate)
{
    epicsEventMustTrigger(pgate->release);
}

static asynUser *tagged(const char *portName, int tag)
{
    /* Has a timeout callback, so its requests may carry a queue timeout; one without is refused on
       a can-block port. */
    asynUser *pasynUser = testUserCreate(portName, -1, recordProcess, recordTimeout);

    pasynUser->userPvt = (void *)(size_t)tag;
    return pasynUser;
}

static void testPriorityOrder(gate *pgate)
{
    static const struct { int tag; asynQueuePriority priority; } requests[] = {
        {1, asynQueuePriorityLow}, {2, asynQueuePriorityMedium},
        {3, asynQueuePriorityHigh}, {4, asynQueuePriorityConnect},
        {5, asynQueuePriorityLow}, {6, asynQueuePriorityHigh},
        {7, asynQueuePriorityMedium}, {8, asynQueuePriorityConnect}
    };
    /* Tags number the order of queueing. Connect gives 4, 8, then High 3, 6, Medium 2, 7 and Low
       1, 5, so tag 5 is queued before 6, 7 and 8 yet runs last. */
    static const int expected[] = {4, 8, 3, 6, 2, 7, 1, 5};
    const int n = sizeof(requests) / sizeof(requests[0]);
    /* Repeats the sizeof because a const int is no constant expression in C, and n would make this
       a variable length array. */
    asynUser *users[sizeof(requests) / sizeof(requests[0])];
    int i, queued = 1, inOrder = 1;

    testDiag("priority order");
    resetRecord();
    /* The port thread must be held before the first request is queued, or early requests would run
       before the later, more urgent ones arrive. */
    testOk1(gateClose(pgate));
    for (i = 0; i < n; i++) {
        users[i] = tagged("QB", requests[i].tag);
        queued &= pasynManager->queueRequest(users[i], requests[i].priority, 0.0)
                  == asynSuccess;
    }
    testOk(queued, "requests of every priority queued behind a busy port thread");
    testOk(recordedCount() == 0, "nothing runs while the port thread is busy");
    gateOpen(pgate);
    testOk1(waitRecorded(n));
    for (i = 0; i < n; i++) inOrder &= order[i] == expected[i];
    testOk(inOrder, "Connect, High, Medium, Low; first come first served within each");
    for (i = 0; i < n; i++) pasynManager->freeAsynUser(users[i]);
}

static void testTimeouts(gate *pgate)
{
    asynUser *pslow = tagged("QB", 10);
    asynUser *pnoTimeoutCallback = testUserCreate("QB", -1, recordProcess, NULL);
    asynUser *pserved = tagged("QB", 11);

    testDiag("queue timeouts");
    resetRecord();
    testOk1(gateClose(pgate));
    testOk1(pasynManager->queueRequest(pslow, asynQueuePriorityMedium, 0.2)
            == asynSuccess);
    /* Must follow within the 0.2 s of the first call, while that request is still in the queue. */
    testOk(pasynManager->queueRequest(pslow, asynQueuePriorityMedium, 0.2)
           == asynError && strstr(pslow->errorMessage, "already queued"),
           "a request already queued is refused: %s", pslow->errorMessage);
    testOk(epicsEventWaitWithTimeout(timedOut, WAIT) == epicsEventOK,
           "the timeout callback runs while the port thread is still busy");
    testOk(pasynManager->queueRequest(pnoTimeoutCallback, asynQueuePriorityLow, 1.0)
           == asynError, "a timeout without a timeout callback is refused: %s",
           pnoTimeoutCallback->errorMessage);
    gateOpen(pgate);
    testOk1(pasynManager->queueRequest(pserved, asynQueuePriorityLow, 0.3)
            == asynSuccess);
    testOk1(waitRecorded(1));
    /* Longer than pserved's 0.3 s, so a timer still running after the request was served would
       fire here and raise timeouts to 2. The one expected timeout is pslow's. */
    epicsThreadSleep(0.5);
    testOk(timeouts == 1 && nOrder == 1 && order[0] == 11,
           "the timed-out request never ran; a served one never times out");
    pasynManager->freeAsynUser(pserved);
    pasynManager->freeAsynUser(pnoTimeoutCallback);
    pasynManager->freeAsynUser(pslow);
}

/* Runs for a while, then marks itself finished */
static int slowFinished;
/* Borrows the gate's entered event to report its start, but does not wait for release: it ends by
   itself after 0.3 s. */
static void slowProcess(asynUser *pasynUser)
{
    gate *pgate = pasynUser->userPvt;

    epicsEventMustTrigger(pgate->entered);
    epicsThreadSleep(0.3);
    slowFinished = 1;
}

static void testCancel(gate *pgate)
{
    asynUser *pcancelled = tagged("QB", 20);
    asynUser *pafter = tagged("QB", 21);
    asynUser *pslow = testUserCreate("QB", -1, slowProcess, NULL);
    /* Neither 0 nor 1, so each check passes only if cancelRequest has set it. */
    int wasQueued = -1;

    testDiag("cancelRequest");
    resetRecord();
    testOk1(gateClose(pgate));
    pasynManager->queueRequest(pcancelled, asynQueuePriorityLow, 0.2);
    pasynManager->queueRequest(pafter, asynQueuePriorityLow, 0.0);
    testOk(pasynManager->cancelRequest(pcancelled, &wasQueued) == asynSuccess &&
           wasQueued == 1, "a queued request is removed (wasQueued 1)");
    testOk(pasynManager->cancelRequest(pcancelled, &wasQueued) == asynSuccess &&
           wasQueued == 0, "cancelling it again succeeds with wasQueued 0");
    gateOpen(pgate);
    testOk1(waitRecorded(1));
    /* QUIET is longer than the cancelled request's 0.2 s timeout, so a timer left running would be
       noticed as well. */
    epicsThreadSleep(QUIET);
    testOk(nOrder == 1 && order[0] == 21 && timeouts == 0,
           "the cancelled request neither runs nor times out");

    pslow->userPvt = pgate;
    slowFinished = 0;
    pasynManager->queueRequest(pslow, asynQueuePriorityLow, 0.0);
    /* The callback has to be running before the cancel; otherwise the request could still be in
       the queue and would just be removed, with wasQueued 1. */
    epicsEventWaitWithTimeout(pgate->entered, WAIT);
    pasynManager->cancelRequest(pslow, &wasQueued);
    /* slowFinished is set after the callback's 0.3 s sleep, so a cancel that returned at once
       would find it still 0. */
    testOk(slowFinished == 1 && wasQueued == 0,
           "cancelling a running request waits until its callback returns");
    pasynManager->freeAsynUser(pslow);
    pasynManager->freeAsynUser(pafter);
    pasynManager->freeAsynUser(pcancelled);
}

static void testBlockProcessCallback(gate *pgate)
{
    asynUser *pholder = tagged("QB", 30);
    asynUser *pother = tagged("QB", 31);

    testDiag("blockProcessCallback");
    resetRecord();
    /* The block takes hold with the holder's first callback, not with this call: the gate, which
       belongs to another user, still runs after it. */
    testOk1(pasynManager->blockProcessCallback(pholder, 0) == asynSuccess);
    testOk1(gateClose(pgate));
    pasynManager->queueRequest(pholder, asynQueuePriorityLow, 0.0);
    pasynManager->queueRequest(pother, asynQueuePriorityLow, 0.0);
    gateOpen(pgate);
    testOk1(waitRecorded(1));
    epicsThreadSleep(QUIET);
    testOk(nOrder == 1 && order[0] == 30,
           "after the holder's callback other users' requests wait");
    /* Queued after pother's request but runs before it, so the full order is 30, 30, 31. */
    pasynManager->queueRequest(pholder, asynQueuePriorityLow, 0.0);
    testOk(waitRecorded(2) && order[1] == 30, "the holder's own requests still run");
    testOk1(pasynManager->unblockProcessCallback(pholder, 0) == asynSuccess);
    testOk(waitRecorded(3) && order[2] == 31, "after unblock the others run");
    testOk(pasynManager->unblockProcessCallback(pholder, 0) == asynError,
           "unblock without block fails: %s", pholder->errorMessage);
    pasynManager->freeAsynUser(pother);
    pasynManager->freeAsynUser(pholder);
}

/* Like tagged, but for one device address and without a timeout callback, so its requests must be
   queued with timeout 0.0. */
static asynUser *taggedDevice(const char *portName, int addr, int tag)
{
    asynUser *pasynUser = testUserCreate(portName, addr, recordProcess, NULL);

    pasynUser->userPvt = (void *)(size_t)tag;
    return pasynUser;
}

/* On a multi-device port a device-wide block holds back only that device */
static void testBlockScope(gate *pgate)
{
    /* secondTag is the callback expected right after the holder's first. With a device block the
       order is 30, 33, 30 while 32 waits, and unblocking makes it 4 callbacks. With a port block
       it is 30, 30 while 32 and 33 both wait, and unblocking again gives 4. */
    static const struct { int allDevices; int secondTag; const char *what; } cases[] = {
        {0, 33, "a device block lets other devices' requests run"},
        {1, 30, "a port block holds back every device"}
    };
    size_t i;

    testDiag("blockProcessCallback on a multi-device port");
    for (i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        asynUser *pholder = taggedDevice("QM", 1, 30);
        asynUser *psameDevice = taggedDevice("QM", 1, 32);
        asynUser *potherDevice = taggedDevice("QM", 2, 33);

        resetRecord();
        pasynManager->blockProcessCallback(pholder, cases[i].allDevices);
        gateClose(pgate);
        pasynManager->queueRequest(pholder, asynQueuePriorityLow, 0.0);
        pasynManager->queueRequest(psameDevice, asynQueuePriorityLow, 0.0);
        pasynManager->queueRequest(potherDevice, asynQueuePriorityLow, 0.0);
        gateOpen(pgate);
        waitRecorded(cases[i].allDevices ? 1 : 2);
        /* Allows a request that should be held back to run by mistake; the exact count checked
           below would then be too high. */
        epicsThreadSleep(QUIET);
        pasynManager->queueRequest(pholder, asynQueuePriorityLow, 0.0);
        waitRecorded(cases[i].allDevices ? 2 : 3);
        testOk(order[0] == 30 && order[1] == cases[i].secondTag &&
               recordedCount() == (cases[i].allDevices ? 2 : 3), "%s", cases[i].what);
        pasynManager->unblockProcessCallback(pholder, cases[i].allDevices);
        testOk(waitRecorded(4), "unblock releases the rest");
        pasynManager->freeAsynUser(potherDevice);
        pasynManager->freeAsynUser(psameDevice);
        pasynManager->freeAsynUser(pholder);
    }
}

static void testDisable(gate *pgate)
{
    asynUser *pwaiting = tagged("QB", 40);
    asynUser *prefused = tagged("QB", 41);

    testDiag("enable/disable");
    resetRecord();
    testOk1(gateClose(pgate));
    pasynManager->queueRequest(pwaiting, asynQueuePriorityLow, 0.0);
    /* The user is attached to address -1, the port itself, so this also stops pwaiting's request,
       which was accepted earlier. */
    pasynManager->enable(prefused, 0);
    testOk(pasynManager->queueRequest(prefused, asynQueuePriorityLow, 0.0)
           == asynDisabled && strcmp(prefused->errorMessage, "port QB disabled") == 0,
           "a disabled port refuses requests: %s", prefused->errorMessage);
    /* Lets the gate's callback finish while the port is disabled, so that just the disabled state
       keeps pwaiting from running. */
    gateOpen(pgate);
    epicsThreadSleep(QUIET);
    testOk(recordedCount() == 0, "requests queued before disabling wait");
    /* Needed for the later tests too, as they queue to the same port. */
    pasynManager->enable(prefused, 1);
    testOk(waitRecorded(1) && order[0] == 40, "and run once the port is enabled");
    pasynManager->freeAsynUser(prefused);
    pasynManager->freeAsynUser(pwaiting);
}

static epicsEventId freedItself;
static void freeSelfProcess(asynUser *pasynUser)
{
    /* Called from the user's own callback, when its request has left the queue but is still being
       processed. */
    pasynManager->freeAsynUser(pasynUser);
    pasynUser->userPvt = (void *)1;  /* still ours until the callback returns */
    epicsEventMustTrigger(freedItself);
}

static void testFree(void)
{
    asynUser *pself = testUserCreate("QB", -1, freeSelfProcess, NULL);
    asynUser *pqueued;
    /* A gate of its own on QB; it lives on this stack frame, so its callback must be over before
       the function returns. */
    gate later;

    testDiag("freeAsynUser");
    freedItself = epicsEventMustCreate(epicsEventEmpty);
    pasynManager->queueRequest(pself, asynQueuePriorityLow, 0.0);
    testOk(epicsEventWaitWithTimeout(freedItself, WAIT) == epicsEventOK,
           "a callback may free its own asynUser");
    gateInit(&later, "QB");
    resetRecord();
    testOk1(gateClose(&later));
    pqueued = tagged("QB", 50);
    pasynManager->queueRequest(pqueued, asynQueuePriorityLow, 0.0);
    /* The refused call leaves the user intact, which is why its errorMessage can be read and its
       request still runs. */
    testOk(pasynManager->freeAsynUser(pqueued) == asynError,
           "a queued asynUser cannot be freed: %s", pqueued->errorMessage);
    gateOpen(&later);
    /* The && makes sure the second free is tried only after the callback has been recorded. */
    testOk(waitRecorded(1) && pasynManager->freeAsynUser(pqueued) == asynSuccess,
           "once it has run it can");
    gateFree(&later);
}

static epicsThreadId callerThread, callbackThread;
static void threadProcess(asynUser *pasynUser)
{
    (void)pasynUser;
    callbackThread = epicsThreadGetIdSelf();
}

static void testSynchronousPort(void)
{
    asynUser *pasynUser = testUserCreate("QS", -1, threadProcess, NULL);
    asynUser *pnoProcess = testUserCreate("QS", -1, NULL, NULL);

    testDiag("non-blocking port");
    callerThread = epicsThreadGetIdSelf();
    /* Cleared so that the comparison below holds only if the callback has set it. */
    callbackThread = NULL;
    /* This user has no timeout callback, yet the 1.0 s timeout is accepted, unlike on QB: the
       request never waits in a queue here. */
    testOk1(pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 1.0)
            == asynSuccess);
    /* Read with no wait at all, which is the point: the callback must be over by the time
       queueRequest returns. */
    testOk(callbackThread == callerThread,
           "the callback ran in the caller's thread before queueRequest returned");
    testOk(pasynManager->blockProcessCallback(pasynUser, 0) == asynError,
           "blockProcessCallback is refused: %s", pasynUser->errorMessage);
    testOk(pasynManager->queueRequest(pnoProcess, asynQueuePriorityLow, 0.0)
           == asynError, "a user without process callback is refused: %s",
           pnoProcess->errorMessage);
    pasynManager->freeAsynUser(pnoProcess);
    pasynManager->freeAsynUser(pasynUser);
}

static void testNotConnected(void)
{
    asynUser *pport = tagged("QN", 60);
    asynUser *pconnect = tagged("QN", 61);

    testDiag("can-block port that is not connected");
    resetRecord();
    testOk(pasynManager->queueRequest(pport, asynQueuePriorityLow, 0.0)
           == asynDisconnected && strcmp(pport->errorMessage, "port QN not connected") == 0,
           "a Low request is refused: %s", pport->errorMessage);
    /* Connect priority is let through on a disconnected port, since such a request is what would
       connect it. */
    testOk1(pasynManager->queueRequest(pconnect, asynQueuePriorityConnect, 0.0)
            == asynSuccess);
    testOk(waitRecorded(1) && order[0] == 61, "a Connect request on the port runs");
    pasynManager->freeAsynUser(pconnect);
    pasynManager->freeAsynUser(pport);
}

MAIN(asynQueueTest)
{
    gate portGate, multiGate;

    /* testBlockScope counts for 4 of these, two for each of its cases; a new case or check must be
       added to the plan. */
    testPlan(50);
    recordLock = epicsMutexMustCreate();
    recorded = epicsEventMustCreate(epicsEventEmpty);
    timedOut = epicsEventMustCreate(epicsEventEmpty);
    testOk1(testPortCreate("QB", ASYN_CANBLOCK, 1) != NULL);
    testOk1(testPortCreate("QS", 0, 1) != NULL);
    testOk1(testPortCreate("QN", ASYN_CANBLOCK, 0) != NULL);
    testOk1(testPortCreate("QM", ASYN_CANBLOCK | ASYN_MULTIDEVICE, 1) != NULL);
    /* gateInit attaches a user to a port by name, so the ports have to be created first. */
    gateInit(&portGate, "QB");
    gateInit(&multiGate, "QM");
    testPriorityOrder(&portGate);
    testTimeouts(&portGate);
    testCancel(&portGate);
    testBlockProcessCallback(&portGate);
    testDisable(&portGate);
    testBlockScope(&multiGate);
    testFree();
    testSynchronousPort();
    testNotConnected();
    gateFree(&multiGate);
    gateFree(&portGate);
    return testDone();
}
