/* asynLockTest.c: lockPort/unlockPort, queueLockPort/queueUnlockPort (queue
 * order, nesting, timeout, disabled port, calls from the port thread) and
 * the asynLockPortNotify hooks. */
#include <string.h>

#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Drives pasynManager against testPort drivers and checks the result of its port locks from the
   outside. Requests are queued to LB, whose callbacks run in the port's own thread and report back
   through a count or status plus an event, while the main thread holds or releases the lock. A
   test waits up to WAIT for something that must happen, and sleeps QUIET before checking that
   something has not. The tests run in turn on the one port LB, so one that changes its state has
   to restore it. LN is non-blocking, so its callbacks run in the caller's thread and need no
   waiting. */
#define WAIT 5.0
#define QUIET 0.3

/* Raised in the port thread and read in the test thread, hence always accessed through the
   testCount functions. */
static int processed;
static epicsEventId processDone;

static void countProcess(asynUser *pasynUser)
{
    (void)pasynUser;
    /* Count first, trigger second: a waiter that wakes on the event then finds the new count. */
    testCountAdd(&processed);
    epicsEventMustTrigger(processDone);
}

/* Loops on the count because an epicsEvent holds at most one trigger: several callbacks can merge
   into one, and a trigger left by an earlier test may still be set. With count 1 and a stale
   trigger the first wait returns at once, the count is still 0, and it waits again. WAIT applies
   to one wait, not to the whole loop. */
static int waitProcessed(int count)
{
    while (testCountOf(&processed) < count)
        if (epicsEventWaitWithTimeout(processDone, WAIT) != epicsEventOK) return 0;
    return 1;
}

static void testLockPort(void)
{
    asynUser *pasynUser = testUserCreate("LB", -1, countProcess, NULL);

    testDiag("lockPort");
    testCountSet(&processed, 0);
    testOk1(pasynManager->lockPort(pasynUser) == asynSuccess);
    pasynManager->queueRequest(pasynUser, asynQueuePriorityHigh, 0.0);
    /* Gives the port thread time to run the request by mistake; a count of 0 read straight after
       queueing would prove nothing. */
    epicsThreadSleep(QUIET);
    testOk(testCountOf(&processed) == 0, "the port thread waits while the port is locked");
    testOk1(pasynManager->unlockPort(pasynUser) == asynSuccess);
    testOk(waitProcessed(1), "and runs the request after unlockPort");
    pasynManager->freeAsynUser(pasynUser);
}

static void testQueueLockPort(void)
{
    /* Two users are needed: pasynUser takes the lock, prequest stands for ordinary traffic that
       has to wait behind it. */
    asynUser *pasynUser = testUserCreate("LB", -1, NULL, NULL);
    asynUser *prequest = testUserCreate("LB", -1, countProcess, NULL);

    testDiag("queueLockPort holds the port thread");
    testCountSet(&processed, 0);
    testOk1(pasynManager->queueLockPort(pasynUser) == asynSuccess);
    testOk(pasynManager->queueLockPort(pasynUser) == asynSuccess,
           "queueLockPort nests in one thread");
    pasynManager->queueRequest(prequest, asynQueuePriorityHigh, 0.0);
    /* Two locks are held, so this one leaves the port held; the unlock after the pause brings the
       depth from 1 to 0 and lets prequest run. */
    testOk1(pasynManager->queueUnlockPort(pasynUser) == asynSuccess);
    epicsThreadSleep(QUIET);
    testOk(testCountOf(&processed) == 0, "the port stays held until the outer queueUnlockPort");
    testOk1(pasynManager->queueUnlockPort(pasynUser) == asynSuccess);
    testOk(waitProcessed(1), "then queued requests run again");
    testOk(pasynManager->queueUnlockPort(pasynUser) == asynError,
           "queueUnlockPort without queueLockPort fails: %s", pasynUser->errorMessage);
    pasynManager->freeAsynUser(prequest);
    pasynManager->freeAsynUser(pasynUser);
}

/* A request that keeps the port thread busy for a while */
static epicsEventId busyEntered;
static void busyProcess(asynUser *pasynUser)
{
    (void)pasynUser;
    /* Tells the test that the port thread is now inside this callback, so the 0.6 s have just
       begun. */
    epicsEventMustTrigger(busyEntered);
    epicsThreadSleep(0.6);
}

static void testQueueLockTimeout(void)
{
    asynUser *pbusy = testUserCreate("LB", -1, busyProcess, NULL);
    asynUser *pasynUser = testUserCreate("LB", -1, NULL, NULL);
    asynStatus status;

    testDiag("queueLockPort timeout and disabled port");
    pasynManager->setQueueLockPortTimeout(pasynUser, 0.1);
    /* Zero leaves the port's 0.1 s as the longer of the two timeouts. The lock attempt gives up
       with about 0.5 s of the busy callback left, which the later 2.0 s outlasts. */
    pasynUser->timeout = 0.0;
    pasynManager->queueRequest(pbusy, asynQueuePriorityLow, 0.0);
    epicsEventWaitWithTimeout(busyEntered, WAIT);
    status = pasynManager->queueLockPort(pasynUser);
    testOk(status == asynTimeout,
           "queueLockPort times out behind a busy port thread: %s",
           pasynUser->errorMessage);
    pasynUser->timeout = 2.0;
    testOk(pasynManager->queueLockPort(pasynUser) == asynSuccess,
           "a longer asynUser timeout wins over the port's");
    pasynManager->queueUnlockPort(pasynUser);
    pasynManager->enable(pasynUser, 0);
    testOk(pasynManager->queueLockPort(pasynUser) == asynDisabled,
           "queueLockPort on a disabled port: %s", pasynUser->errorMessage);
    /* LB is shared with the next test, whose queueRequest would be refused on a disabled port. */
    pasynManager->enable(pasynUser, 1);
    pasynManager->setQueueLockPortTimeout(pasynUser, 2.0);
    pasynManager->freeAsynUser(pasynUser);
    pasynManager->freeAsynUser(pbusy);
}

/* A callback that locks its own port, as a driver calling SyncIO would */
static int ownPortStatus;   /* asynStatus, under the count lock (testCountOf) */
static epicsEventId ownPortDone;
static void lockOwnPort(asynUser *pasynUser)
{
    /* Runs in the port thread itself, so a lock that waited for that thread to become free would
       wait for itself. */
    asynStatus status = pasynManager->queueLockPort(pasynUser);

    /* Unlocks only after a successful lock, so a final asynSuccess means that both calls worked. */
    if (status == asynSuccess) status = pasynManager->queueUnlockPort(pasynUser);
    testCountSet(&ownPortStatus, status);
    epicsEventMustTrigger(ownPortDone);
}

static void testFromPortThread(void)
{
    asynUser *pasynUser = testUserCreate("LB", -1, lockOwnPort, NULL);

    testDiag("queueLockPort from the port's own thread");
    /* Starts as an error, so a callback that never ran cannot pass as a success. */
    testCountSet(&ownPortStatus, asynError);
    pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 0.0);
    testOk(epicsEventWaitWithTimeout(ownPortDone, WAIT) == epicsEventOK &&
           testCountOf(&ownPortStatus) == asynSuccess, "does not deadlock and succeeds (%s)",
           pasynManager->strStatus((asynStatus)testCountOf(&ownPortStatus)));
    pasynManager->freeAsynUser(pasynUser);
}

/* Plain ints are enough, as LN runs its callbacks and hooks in the test's own thread. */
static int notifyLocks, notifyUnlocks;
static asynStatus notifyLock(void *drvPvt, asynUser *pasynUser)
{
    (void)drvPvt; (void)pasynUser;
    notifyLocks++;
    return asynSuccess;
}
static asynStatus notifyUnlock(void *drvPvt, asynUser *pasynUser)
{
    (void)drvPvt; (void)pasynUser;
    notifyUnlocks++;
    return asynSuccess;
}

static void testLockPortNotify(void)
{
    /* Static, so that both structures stay valid for as long as the port may call the hooks. */
    static asynLockPortNotify notify = {notifyLock, notifyUnlock};
    static asynInterface notifyInterface = {asynLockPortNotifyType, &notify, NULL};
    asynUser *pasynUser;

    testDiag("asynLockPortNotify");
    testPortCreate("LN", 0, 1);
    testOk1(pasynManager->registerInterface("LN", &notifyInterface) == asynSuccess);
    pasynUser = testUserCreate("LN", -1, countProcess, NULL);
    testOk(pasynManager->findInterface(pasynUser, asynLockPortNotifyType, 1) == NULL,
           "it is not among the port's interfaces");
    /* Cleared after the set-up, so that just the calls below count: the request makes 1 of each,
       then lockPort and queueLockPort bring both to 3. */
    notifyLocks = notifyUnlocks = 0;
    pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 0.0);
    testOk(notifyLocks == 1 && notifyUnlocks == 1, "a request calls lock and unlock");
    pasynManager->lockPort(pasynUser);
    pasynManager->unlockPort(pasynUser);
    pasynManager->queueLockPort(pasynUser);
    pasynManager->queueUnlockPort(pasynUser);
    testOk(notifyLocks == 3 && notifyUnlocks == 3,
           "lockPort and queueLockPort call them too");
    pasynManager->freeAsynUser(pasynUser);
}

MAIN(asynLockTest)
{
    testPlan(19);
    /* The callbacks trigger these events, so they have to exist before the first request is
       queued. */
    processDone = epicsEventMustCreate(epicsEventEmpty);
    busyEntered = epicsEventMustCreate(epicsEventEmpty);
    ownPortDone = epicsEventMustCreate(epicsEventEmpty);
    testPortCreate("LB", ASYN_CANBLOCK, 1);
    testLockPort();
    testQueueLockPort();
    testQueueLockTimeout();
    testFromPortThread();
    testLockPortNotify();
    return testDone();
}
