/* asynConnection.c
 *
 * Connection state of ports and devices: the driver's announcements
 * (exceptionConnect/exceptionDisconnect), enable, autoConnect, waitConnect,
 * and the auto-connect attempts. Queued attempts go through a Connect-
 * priority request of an internal asynUser per port/device (retried every
 * 20 s while they fail); on-demand attempts are made by the thread that
 * needs the connection, at most one per 2 s per port/device.
 */
#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsTime.h>
#include <epicsTimer.h>

#include "asynManagerPvt.h"

/* Sets identity and starting flags only; connected, connectTimer and pconnectUser stay as found. A
   NULL pdevice marks the state as that of the port itself, which addrOf and asynMgrAnnounce rely
   on. */
void asynMgrConnectionInit(dpCommon *pdpCommon, port *pport, device *pdevice,
                           int autoConnect)
{
    pdpCommon->pport = pport;
    pdpCommon->pdevice = pdevice;
    pdpCommon->enabled = 1;
    pdpCommon->autoConnect = autoConnect ? 1 : 0;
}

/* Address -1 stands for the port itself. The result is used in messages and also to connect the
   internal asynUser in asynMgrConnectionStart. */
static int addrOf(dpCommon *pdpCommon)
{
    return pdpCommon->pdevice ? pdpCommon->pdevice->addr : -1;
}

/* Runs with the port's synchronous lock held, in whatever thread attempts */
static void attemptConnect(dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;
    asynUser *pconnectUser = pdpCommon->pconnectUser;
    asynInterface *pcommonInterface;
    asynCommon *pasynCommon;
    int wanted, retry, firstFailure;

    epicsMutexMustLock(pport->asynManagerLock);
    /* The state is tested here although callers tested it before, because a queued request or a
       wait for the synchronous lock leaves time for another thread to connect or to turn
       autoConnect off. */
    wanted = pdpCommon->autoConnect && !pdpCommon->connected && pdpCommon->enabled;
    /* Stamping the start of the attempt makes asynMgrAutoConnectNow hold back after a failed
       attempt as well as after a state change. */
    if (wanted) epicsTimeGetCurrent(&pdpCommon->lastConnectChange);
    epicsMutexUnlock(pport->asynManagerLock);
    if (!wanted) return;
    pcommonInterface = asynMgrFindInterface(pconnectUser, asynCommonType, 1);
    if (!pcommonInterface) return;
    pasynCommon = pcommonInterface->pinterface;
    /* Clears text left by an earlier attempt, so the message below reports this failure or
       nothing. */
    pconnectUser->errorMessage[0] = 0;
    /* The returned status is not used: success is judged by connected, which the driver sets by
       calling exceptionConnect. The manager lock is free during the call, so other threads can
       read or change the state while the driver works. */
    pasynCommon->connect(pcommonInterface->drvPvt, pconnectUser);
    epicsMutexMustLock(pport->asynManagerLock);
    retry = pdpCommon->autoConnect && !pdpCommon->connected;
    /* Only the first failure in a row is printed; changeConnected clears the mark on the next
       successful connect, so a later outage is reported again. */
    firstFailure = retry && !pdpCommon->connectFailureReported;
    if (retry) pdpCommon->connectFailureReported = 1;
    if (retry) epicsTimerStartDelay(pdpCommon->connectTimer, AUTOCONNECT_RETRY_DELAY);
    epicsMutexUnlock(pport->asynManagerLock);
    if (firstFailure)
        asynPrint(pconnectUser, ASYN_TRACE_ERROR,
                  "%s addr %d autoConnect could not connect: %s\n",
                  pport->portName, addrOf(pdpCommon), pconnectUser->errorMessage);
}

static void connectCallback(asynUser *pconnectUser)
{
    attemptConnect(pconnectUser->userPvt);
}

/* Only queues a request. The timer queue is shared by the ports, so a slow connect made here would
   delay their timers too. */
static void connectTimerExpired(void *arg)
{
    dpCommon *pdpCommon = arg;

    asynMgrQueueRequest(pdpCommon->pconnectUser, asynQueuePriorityConnect, 0.0);
}

/* Creates the asynUser and timer that connection attempts need. If this fails, pconnectUser is not
   set, which asynMgrInitialConnect and asynMgrAutoConnectNow test before using it. */
void asynMgrConnectionStart(dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;
    asynUser *pconnectUser = asynMgrCreateAsynUser(connectCallback, NULL);

    if (!pconnectUser) return;
    pconnectUser->userPvt = pdpCommon;
    /* Without this reason the connect request would be held back by the very disconnected state it
       is meant to end. */
    pconnectUser->reason = ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED;
    if (asynMgrConnectDevice(pconnectUser, pport->portName, addrOf(pdpCommon))
        != asynSuccess) {
        asynMgrFreeAsynUser(pconnectUser);
        return;
    }
    epicsMutexMustLock(pport->asynManagerLock);
    /* Timer and asynUser are stored under one hold of the lock, so connectSoon cannot start a
       timer whose callback would find no pconnectUser. */
    pdpCommon->connectTimer = epicsTimerQueueCreateTimer(
        asynMgrGlobals()->timerQueue, connectTimerExpired, pdpCommon);
    pdpCommon->pconnectUser = pconnectUser;
    epicsMutexUnlock(pport->asynManagerLock);
}

/* Waits until the port or device is connected or timeout passes; manager
 * lock held. Returns the connection state. */
static int waitConnected(dpCommon *pdpCommon, double timeout)
{
    epicsTimeStamp start, now;

    epicsTimeGetCurrent(&start);
    while (!pdpCommon->connected) {
        double remaining;
        epicsTimeGetCurrent(&now);
        /* The remaining time is worked out again after each wake, so early wakes do not extend the
           wait: with a timeout of 0.5 s and a wake after 0.2 s, 0.3 s remain. A zero or negative
           timeout just returns the current state. */
        remaining = timeout - epicsTimeDiffInSeconds(&now, &start);
        if (remaining <= 0.0) break;
        asynMgrWaitTimeout(&pdpCommon->connectChange,
                           pdpCommon->pport->asynManagerLock, remaining);
    }
    return pdpCommon->connected;
}

/* Called once asynCommon is registered: connect at once if auto-connect */
void asynMgrInitialConnect(port *pport)
{
    double timeout;

    asynMgrConnectionStart(&pport->dpc);
    if (!pport->dpc.pconnectUser || !pport->dpc.autoConnect) return;
    asynMgrQueueRequest(pport->dpc.pconnectUser, asynQueuePriorityConnect, 0.0);
    asynMgrGetAutoConnectTimeout(&timeout);
    epicsMutexMustLock(pport->asynManagerLock);
    /* The result is ignored. This wait only gives a quick device time to come up before the caller
       goes on; if it does not, the timer started by attemptConnect keeps trying. */
    waitConnected(&pport->dpc, timeout);
    epicsMutexUnlock(pport->asynManagerLock);
}

/* Makes the attempt in the calling thread. Returns without a result, so the caller must look at
   the connection state afterwards. */
void asynMgrAutoConnectNow(dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;
    epicsTimeStamp now;
    int due;

    epicsTimeGetCurrent(&now);
    epicsMutexMustLock(pport->asynManagerLock);
    /* With the 2 s interval, an attempt begun at 10.0 s makes a call at 11.5 s return at once and
       one at 12.0 s try again. */
    due = pdpCommon->autoConnect && !pdpCommon->connected &&
          pdpCommon->pconnectUser &&
          epicsTimeDiffInSeconds(&now, &pdpCommon->lastConnectChange) >=
              AUTOCONNECT_MIN_INTERVAL;
    /* Released before the synchronous lock is taken. The order is synchronous lock first and
       manager lock inside it, as attemptConnect does; reversing it here could deadlock. */
    epicsMutexUnlock(pport->asynManagerLock);
    if (!due) return;
    epicsMutexMustLock(pport->synchronousLock);
    asynMgrLockNotify(pport, pdpCommon->pconnectUser);
    attemptConnect(pdpCommon);
    asynMgrUnlockNotify(pport, pdpCommon->pconnectUser);
    epicsMutexUnlock(pport->synchronousLock);
}

/* Manager lock held */
static void connectSoon(dpCommon *pdpCommon)
{
    /* There is no timer until asynMgrConnectionStart has run, and then nothing is scheduled. */
    if (pdpCommon->connectTimer)
        epicsTimerStartDelay(pdpCommon->connectTimer, AUTOCONNECT_SOON_DELAY);
}

/* Gives the state of the device if the asynUser is connected to one, otherwise that of the port.
   NULL means the asynUser is NULL or not connected. */
static dpCommon *userDpCommon(asynUser *pasynUser, const char *caller)
{
    port *pport = asynMgrUserPort(pasynUser, caller);

    return pport ? asynMgrDpCommon(asynUserToUserPvt(pasynUser)) : NULL;
}

/* Sets connected to state; asynError unless it changes */
static asynStatus changeConnected(asynUser *pasynUser, int state,
                                  const char *caller)
{
    dpCommon *pdpCommon = userDpCommon(pasynUser, caller);
    port *pport;
    int changed;

    if (!pdpCommon) return asynError;
    pport = pdpCommon->pport;
    epicsMutexMustLock(pport->asynManagerLock);
    /* A plain comparison, so state must be exactly 0 or 1. */
    changed = pdpCommon->connected != state;
    if (changed) {
        pdpCommon->connected = state;
        epicsTimeGetCurrent(&pdpCommon->lastConnectChange);
        if (state) {
            pdpCommon->numberConnects++;
            pdpCommon->connectFailureReported = 0;
        } else if (pdpCommon->autoConnect) {
            /* A lost connection is retried after the short delay; the longer retry delay applies
               once an attempt has failed. */
            connectSoon(pdpCommon);
        }
        asynMgrWakeAll(&pdpCommon->connectChange);
    }
    epicsMutexUnlock(pport->asynManagerLock);
    /* A repeated announcement is an error and reaches no exception callback, so callbacks see real
       changes only. */
    if (!changed) {
        asynMgrSetError(pasynUser, "asynManager:%s port %s addr %d already %s",
                        caller, pport->portName, addrOf(pdpCommon),
                        state ? "connected" : "disconnected");
        return asynError;
    }
    /* Comes after the new state is stored, so a callback that asks isConnected gets the new
       answer. */
    asynMgrAnnounce(pdpCommon, asynExceptionConnect);
    if (state) asynMgrWakePortThread(pport);
    return asynSuccess;
}

asynStatus asynMgrExceptionConnect(asynUser *pasynUser)
{
    return changeConnected(pasynUser, 1, "exceptionConnect");
}

asynStatus asynMgrExceptionDisconnect(asynUser *pasynUser)
{
    return changeConnected(pasynUser, 0, "exceptionDisconnect");
}

/* Unlike a connection change, setting the value it already has is accepted and announced again. */
asynStatus asynMgrEnable(asynUser *pasynUser, int yesNo)
{
    dpCommon *pdpCommon = userDpCommon(pasynUser, "enable");

    if (!pdpCommon) return asynError;
    epicsMutexMustLock(pdpCommon->pport->asynManagerLock);
    pdpCommon->enabled = yesNo ? 1 : 0;
    epicsMutexUnlock(pdpCommon->pport->asynManagerLock);
    asynMgrAnnounce(pdpCommon, asynExceptionEnable);
    asynMgrWakePortThread(pdpCommon->pport);
    return asynSuccess;
}

/* Turning it on while disconnected schedules an attempt soon. Turning it off leaves a pending
   timer running, but attemptConnect then finds autoConnect 0 and returns without restarting it. */
asynStatus asynMgrAutoConnect(asynUser *pasynUser, int yesNo)
{
    dpCommon *pdpCommon = userDpCommon(pasynUser, "autoConnect");

    if (!pdpCommon) return asynError;
    epicsMutexMustLock(pdpCommon->pport->asynManagerLock);
    pdpCommon->autoConnect = yesNo ? 1 : 0;
    if (pdpCommon->autoConnect && !pdpCommon->connected) connectSoon(pdpCommon);
    epicsMutexUnlock(pdpCommon->pport->asynManagerLock);
    asynMgrAnnounce(pdpCommon, asynExceptionAutoConnect);
    return asynSuccess;
}

/* Shared by the three queries below. offset is the byte position of the flag in dpCommon, and the
   field there must be an int. */
static asynStatus readFlag(asynUser *pasynUser, int *yesNo, const char *caller,
                           size_t offset)
{
    dpCommon *pdpCommon = userDpCommon(pasynUser, caller);

    if (!pdpCommon) return asynError;
    if (!yesNo) {
        asynMgrSetError(pasynUser, "asynManager:%s yesNo is NULL", caller);
        return asynError;
    }
    *yesNo = *(int *)((char *)pdpCommon + offset);
    return asynSuccess;
}

asynStatus asynMgrIsConnected(asynUser *pasynUser, int *yesNo)
{
    return readFlag(pasynUser, yesNo, "isConnected", offsetof(dpCommon, connected));
}

asynStatus asynMgrIsEnabled(asynUser *pasynUser, int *yesNo)
{
    return readFlag(pasynUser, yesNo, "isEnabled", offsetof(dpCommon, enabled));
}

asynStatus asynMgrIsAutoConnect(asynUser *pasynUser, int *yesNo)
{
    return readFlag(pasynUser, yesNo, "isAutoConnect",
                    offsetof(dpCommon, autoConnect));
}

/* One value for the whole manager. asynMgrInitialConnect reads it before it waits, so a change
   does not affect a wait already begun. */
asynStatus asynMgrSetAutoConnectTimeout(double timeout)
{
    asynGlobals *pglobals = asynMgrGlobals();

    epicsMutexMustLock(pglobals->lock);
    pglobals->autoConnectTimeout = timeout;
    epicsMutexUnlock(pglobals->lock);
    return asynSuccess;
}

asynStatus asynMgrGetAutoConnectTimeout(double *timeout)
{
    asynGlobals *pglobals = asynMgrGlobals();

    if (!timeout) return asynError;
    epicsMutexMustLock(pglobals->lock);
    *timeout = pglobals->autoConnectTimeout;
    epicsMutexUnlock(pglobals->lock);
    return asynSuccess;
}

/* Only waits; it starts no attempt itself. A timeout of 0 is a plain test of the state that leaves
   a message on failure. */
asynStatus asynMgrWaitConnect(asynUser *pasynUser, double timeout)
{
    dpCommon *pdpCommon = userDpCommon(pasynUser, "waitConnect");
    int connected;

    if (!pdpCommon) return asynError;
    epicsMutexMustLock(pdpCommon->pport->asynManagerLock);
    connected = waitConnected(pdpCommon, timeout);
    epicsMutexUnlock(pdpCommon->pport->asynManagerLock);
    if (connected) return asynSuccess;
    asynMgrSetError(pasynUser, "asynManager:waitConnect port %s addr %d not connected",
                    pdpCommon->pport->portName, addrOf(pdpCommon));
    return asynError;
}

/* Refuses for every port, so no state changes and no exception is announced. */
asynStatus asynMgrShutdownPort(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "shutdownPort");

    if (!pport) return asynError;
    asynMgrSetError(pasynUser, "asynManager:shutdownPort port %s cannot be shut down",
                    pport->portName);
    return asynError;
}
