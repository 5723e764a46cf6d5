/* asynConnectTest.c: connection management: the connect attempt at
 * registration, exceptionConnect/Disconnect with exception callbacks,
 * auto-connect (re-connect after a disconnect, on demand, rate limited),
 * enable/autoConnect exceptions, waitConnect, and devices of multi-device
 * ports. */
#include <string.h>

#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Upper limit in seconds for things expected to happen soon; it is reached just when a test fails. */
#define WAIT 5.0

/* Both kept under the shared count lock (testCountOf) */
typedef struct exceptionLog {
    int count;
    int last;   /* asynException */
} exceptionLog;

/* The connected flag is set before the exception callbacks run on the port's thread,
 * so a test that saw the connection waits for the callback too. */
static int waitForExceptions(exceptionLog *plog, int count)
{
    double waited;

    for (waited = 0; testCountOf(&plog->count) < count && waited < WAIT; waited += 0.01)
        epicsThreadSleep(0.01);
    return testCountOf(&plog->count) == count;
}

/* Expects userPvt to point to an exceptionLog. last is set before count goes up, so whoever sees
   the new count finds the exception that belongs to it. */
static void logException(asynUser *pasynUser, asynException exception)
{
    exceptionLog *plog = pasynUser->userPvt;

    testCountSet(&plog->last, exception);
    testCountAdd(&plog->count);
}

/* Shared by several tests, so each sets the counters it checks back to 0 before it queues a
   request. */
static int processed;
static int timedOut;
static void countProcess(asynUser *pasynUser) { (void)pasynUser; testCountAdd(&processed); }
static void countTimeout(asynUser *pasynUser) { (void)pasynUser; testCountAdd(&timedOut); }

/* The driver's counters and switches are read and set under the port lock, as the
 * manager calls the driver */
static int connectCalls(testPort *ptestPort, asynUser *pasynUser)
{
    int n;

    pasynManager->lockPort(pasynUser);
    n = ptestPort->connectCalls;
    pasynManager->unlockPort(pasynUser);
    return n;
}

static void refuseConnect(testPort *ptestPort, asynUser *pasynUser, int refuse)
{
    pasynManager->lockPort(pasynUser);
    ptestPort->refuseConnect = refuse;
    pasynManager->unlockPort(pasynUser);
}

static int isConnected(asynUser *pasynUser)
{
    /* Starts as -1, which is neither answer: if the call leaves it unwritten, comparisons with 0
       or 1 fail and !isConnected() is false. */
    int yesNo = -1;

    pasynManager->isConnected(pasynUser, &yesNo);
    return yesNo;
}

/* An exception callback that tries to remove itself */
static asynStatus selfRemoveStatus;
/* Runs inside the manager's walk over its exception callbacks. Waiting there for the walk to end
   would block for good, so the manager must refuse; the status is kept for the test to check. */
static void removeSelf(asynUser *pasynUser, asynException exception)
{
    (void)exception;
    selfRemoveStatus = pasynManager->exceptionCallbackRemove(pasynUser);
}

static void testRemoveFromCallback(void)
{
    asynUser *pasynUser = testUserCreate("CS", -1, NULL, NULL);

    testDiag("changing the exception list from an exception callback");
    /* Set to the status that is not expected, so the check below fails if the callback does not
       run. */
    selfRemoveStatus = asynSuccess;
    pasynManager->exceptionCallbackAdd(pasynUser, removeSelf);
    /* Called for its exception alone, which runs removeSelf before enable returns. */
    pasynManager->enable(pasynUser, 1);
    testOk(selfRemoveStatus == asynError,
           "is refused instead of waiting for itself: %s", pasynUser->errorMessage);
    testOk(pasynManager->exceptionCallbackRemove(pasynUser) == asynSuccess,
           "outside the callback it works");
    pasynManager->freeAsynUser(pasynUser);
}

static void testConnectAtRegistration(void)
{
    /* connected serves twice: as the expected state and as the expected number of driver connect
       calls, one with autoConnect and none without it. */
    static const struct { const char *name; int attributes, autoConnect, connected; } ports[] = {
        {"CS", 0, 1, 1}, {"CB", ASYN_CANBLOCK, 1, 1},
        {"CN", 0, 0, 0}, {"CBN", ASYN_CANBLOCK, 0, 0}
    };
    size_t i;

    testDiag("connect attempt when asynCommon is registered");
    /* Ports are not removed afterwards, and a name can be registered once. CS is used again by
       testExceptions and testRemoveFromCallback, so this test must run first. */
    for (i = 0; i < sizeof(ports) / sizeof(ports[0]); i++) {
        testPort *ptestPort = testPortCreate(ports[i].name, ports[i].attributes,
                                             ports[i].autoConnect);
        asynUser *pasynUser = testUserCreate(ports[i].name, -1, NULL, NULL);
        testOk(ptestPort && isConnected(pasynUser) == ports[i].connected &&
               connectCalls(ptestPort, pasynUser) == ports[i].connected,
               "%s (canBlock %d, autoConnect %d): connected %d after registration",
               ports[i].name, ports[i].attributes != 0, ports[i].autoConnect,
               ports[i].connected);
        pasynManager->freeAsynUser(pasynUser);
    }
}

static void testExceptions(void)
{
    asynUser *pasynUser = testUserCreate("CS", -1, NULL, NULL);
    exceptionLog log = {0, asynExceptionShutdown};
    int yesNo;

    testDiag("exceptions and re-connection");
    /* logException reads the log through userPvt, so it must be set before the callback is added. */
    pasynUser->userPvt = &log;
    testOk1(pasynManager->exceptionCallbackAdd(pasynUser, logException) == asynSuccess);
    testOk(pasynManager->exceptionCallbackAdd(pasynUser, logException) == asynError,
           "a second callback for one asynUser is refused: %s", pasynUser->errorMessage);
    testOk(pasynManager->disconnect(pasynUser) == asynError,
           "an asynUser with an exception callback cannot disconnect: %s",
           pasynUser->errorMessage);
    testOk(pasynManager->exceptionConnect(pasynUser) == asynError,
           "exceptionConnect on a connected port fails: %s", pasynUser->errorMessage);

    /* From here the log is followed step by step: the disconnect raises the first exception and
       the automatic re-connect the second. Both are reported as asynExceptionConnect, so
       isConnected tells which way the state went. */
    testOk1(pasynManager->exceptionDisconnect(pasynUser) == asynSuccess);
    testOk(testCountOf(&log.count) == 1 && testCountOf(&log.last) == asynExceptionConnect &&
           !isConnected(pasynUser),
           "exceptionDisconnect raises asynExceptionConnect and the port is disconnected");
    /* waitConnect can return before the callback has run, hence the second wait for count 2;
       without it, the late callback could overwrite last during the checks below. */
    testOk(pasynManager->waitConnect(pasynUser, WAIT) == asynSuccess && waitForExceptions(&log, 2),
           "auto-connect connects again soon after a disconnect");

    pasynManager->enable(pasynUser, 0);
    testOk(testCountOf(&log.last) == asynExceptionEnable && pasynManager->isEnabled(pasynUser, &yesNo)
           == asynSuccess && yesNo == 0, "enable(0) raises asynExceptionEnable");
    /* Enabled again first, so that the following steps depend on auto-connect alone. */
    pasynManager->enable(pasynUser, 1);
    pasynManager->autoConnect(pasynUser, 0);
    testOk(testCountOf(&log.last) == asynExceptionAutoConnect &&
           pasynManager->isAutoConnect(pasynUser, &yesNo) == asynSuccess && yesNo == 0,
           "autoConnect(0) raises asynExceptionAutoConnect");
    pasynManager->exceptionDisconnect(pasynUser);
    /* Time for an unwanted re-connect to show up; the check after it would prove little if made at
       once. */
    epicsThreadSleep(0.2);
    testOk(!isConnected(pasynUser), "without auto-connect the port stays disconnected");
    testOk(pasynManager->waitConnect(pasynUser, 0.1) == asynError,
           "waitConnect times out: %s", pasynUser->errorMessage);
    pasynManager->autoConnect(pasynUser, 1);
    testOk(pasynManager->waitConnect(pasynUser, WAIT) == asynSuccess,
           "autoConnect(1) connects the port");

    /* Must come before the disconnect below, which is refused while a callback is registered, and
       before log goes out of scope. */
    testOk1(pasynManager->exceptionCallbackRemove(pasynUser) == asynSuccess);
    testOk(pasynManager->exceptionCallbackRemove(pasynUser) == asynError,
           "removing twice fails: %s", pasynUser->errorMessage);
    testOk1(pasynManager->disconnect(pasynUser) == asynSuccess);
    pasynManager->freeAsynUser(pasynUser);
}

/* Follows the driver's connect counter: 1 after the refused attempt, still 1 after a request about
   0.3 s later, and a new attempt once 2 s have passed. */
static void testOnDemandConnect(void)
{
    testPort *ptestPort = testPortCreate("CF", 0, 0);
    asynUser *pasynUser = testUserCreate("CF", -1, countProcess, NULL);
    asynStatus status;

    testDiag("auto-connect on demand, at most once per 2 s");
    /* The port is created without auto-connect, so no attempt has been made yet and the first one
       is sure to be refused. */
    refuseConnect(ptestPort, pasynUser, 1);
    pasynManager->autoConnect(pasynUser, 1);
    epicsThreadSleep(0.3);
    testOk(connectCalls(ptestPort, pasynUser) == 1 && !isConnected(pasynUser),
           "the attempt after autoConnect(1) is refused by the driver");
    testCountSet(&processed, 0);
    status = pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 0.0);
    /* On a port that cannot block, the request is answered within queueRequest itself: it returns
       asynDisconnected and the process callback is not run. */
    testOk(status == asynDisconnected && testCountOf(&processed) == 0 &&
           connectCalls(ptestPort, pasynUser) == 1,
           "a request right after a failed attempt does not retry: %s",
           pasynUser->errorMessage);
    refuseConnect(ptestPort, pasynUser, 0);
    /* Just over the 2 s between attempts; a shorter sleep would have the next request refused like
       the one before. */
    epicsThreadSleep(2.1);
    status = pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 0.0);
    /* processed can be checked without waiting, as this port runs the callback in the calling
       thread. */
    testOk(status == asynSuccess && testCountOf(&processed) == 1 && isConnected(pasynUser),
           "2 s later a request connects the port and runs");
    pasynManager->freeAsynUser(pasynUser);
}

static void testDevices(void)
{
    testPort *ptestPort = testPortCreate("CM", ASYN_MULTIDEVICE, 1);
    asynUser *pdevice = testUserCreate("CM", 3, countProcess, NULL);
    asynUser *pportUser = testUserCreate("CM", -1, NULL, NULL);
    exceptionLog log = {0, asynExceptionShutdown};
    int addr = 0;

    testDiag("devices of a multi-device port");
    testOk(pasynManager->getAddr(pdevice, &addr) == asynSuccess && addr == 3,
           "getAddr of a device user is its address");
    testOk(pasynManager->getAddr(pportUser, &addr) == asynSuccess && addr == -1,
           "getAddr of a port user is -1");
    /* Port and device have separate connection states: the port connected at registration, while
       device 3 waits for its first request. */
    testOk(isConnected(pportUser) == 1 && isConnected(pdevice) == 0,
           "a new device starts disconnected on a connected port");
    testCountSet(&processed, 0);
    /* The driver has been called twice by now, once for the port at registration and once for
       device 3. */
    testOk(pasynManager->queueRequest(pdevice, asynQueuePriorityLow, 0.0) == asynSuccess
           && testCountOf(&processed) == 1 && isConnected(pdevice) == 1 &&
           connectCalls(ptestPort, pportUser) == 2,
           "a request connects the device first");
    /* userPvt is free for the log because countProcess ignores its argument; it must be set before
       logException can be called. */
    pdevice->userPvt = &log;
    pasynManager->exceptionCallbackAdd(pdevice, logException);
    pasynManager->exceptionDisconnect(pportUser);
    /* The exception is raised through the port's user, yet it is the device's user that logs it. */
    testOk(testCountOf(&log.count) == 1 && testCountOf(&log.last) == asynExceptionConnect,
           "a port's exception reaches its devices' users");
    pasynManager->waitConnect(pportUser, WAIT);
    /* log is a local, so the callback has to be gone before this function returns. */
    pasynManager->exceptionCallbackRemove(pdevice);
    pasynManager->freeAsynUser(pportUser);
    pasynManager->freeAsynUser(pdevice);
}

/* Unlike on a port that cannot block, queueRequest accepts the request here although the device
   cannot connect, and the failure arrives later through the timeout callback. */
static void testDeviceNotConnectedOnBlockingPort(void)
{
    testPort *ptestPort = testPortCreate("CMB", ASYN_CANBLOCK | ASYN_MULTIDEVICE, 1);
    asynUser *pasynUser = testUserCreate("CMB", 2, countProcess, countTimeout);
    int i;

    testDiag("a request for a device that cannot connect");
    refuseConnect(ptestPort, pasynUser, 1);
    testCountSet(&processed, 0);
    testCountSet(&timedOut, 0);
    testOk1(pasynManager->queueRequest(pasynUser, asynQueuePriorityLow, 0.0)
            == asynSuccess);
    /* The answer comes from the port's thread, so it is polled for, up to 100 * 0.05 = 5 s. */
    for (i = 0; i < 100 && !testCountOf(&timedOut); i++) epicsThreadSleep(0.05);
    testOk(testCountOf(&timedOut) == 1 && testCountOf(&processed) == 0,
           "the port thread calls its timeout callback instead of process");
    pasynManager->freeAsynUser(pasynUser);
}

MAIN(asynConnectTest)
{
    /* The sum of the results per function in the order of the calls: 4 + 15 + 2 + 3 + 5 + 2. */
    testPlan(31);
    testConnectAtRegistration();
    testExceptions();
    testRemoveFromCallback();
    testOnDemandConnect();
    testDevices();
    testDeviceNotConnectedOnBlockingPort();
    return testDone();
}
