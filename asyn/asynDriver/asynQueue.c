/* asynQueue.c
 *
 * queueRequest and what serves it. A non-blocking port runs the callback at
 * once in the caller's thread; a can-block port queues it on one of four
 * priority queues served by the port's own thread, so a blocked port never
 * holds up another. Also cancelRequest, the queue timeouts and
 * blockProcessCallback.
 */
#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsTimer.h>
#include <taskwd.h>

#include "asynManagerPvt.h"

void asynMgrWakePortThread(port *pport)
{
    if (pport->notifyPortThread) epicsEventMustTrigger(pport->notifyPortThread);
}

/* Called when a process or timeout callback has returned */
static void finishCallback(userPvt *puser, port *pport)
{
    int freeNow = 0;

    epicsMutexMustLock(pport->asynManagerLock);
    if (--puser->callbackActive == 0) {
        puser->callbackThread = NULL;
        freeNow = puser->freeAfterCallback;
        puser->freeAfterCallback = 0;
    }
    if (puser->blockPortCount && !pport->dpc.pblockProcessHolder)
        pport->dpc.pblockProcessHolder = puser;
    if (puser->blockDeviceCount) {
        dpCommon *pdpCommon = asynMgrDpCommon(puser);
        if (!pdpCommon->pblockProcessHolder) pdpCommon->pblockProcessHolder = puser;
    }
    asynMgrWakeAll(&pport->callbackDone);
    epicsMutexUnlock(pport->asynManagerLock);
    if (freeNow) asynMgrFreeAsynUser(&puser->user);
}

/* Manager lock held */
static void markCallbackActive(userPvt *puser)
{
    puser->callbackActive++;
    puser->callbackThread = epicsThreadGetIdSelf();
}

static void callLocked(port *pport, userPvt *puser, userCallback callback)
{
    epicsMutexMustLock(pport->synchronousLock);
    asynMgrLockNotify(pport, &puser->user);
    callback(&puser->user);
    asynMgrUnlockNotify(pport, &puser->user);
    epicsMutexUnlock(pport->synchronousLock);
}

/* Timer thread: the request waited too long in its queue */
static void requestTimeout(void *arg)
{
    userPvt *puser = arg;
    port *pport = puser->pport;
    int timedOut = 0;

    if (!pport) return;
    epicsMutexMustLock(pport->asynManagerLock);
    if (puser->isQueued && puser->timerStarted) {
        ellDelete(&pport->queueList[puser->priority], &puser->node);
        puser->isQueued = 0;
        markCallbackActive(puser);
        timedOut = 1;
    }
    puser->timerStarted = 0;
    epicsMutexUnlock(pport->asynManagerLock);
    if (!timedOut) return;
    puser->timeoutUser(&puser->user);
    finishCallback(puser, pport);
}

/* Stops the request's timer once it left the queue. Never called with the
 * manager lock held: a firing timer takes that lock, and cancelling waits for
 * a firing timer. */
static void stopTimer(userPvt *puser, port *pport)
{
    if (!puser->timerStarted) return;
    epicsTimerCancel(puser->timer);
    epicsMutexMustLock(pport->asynManagerLock);
    puser->timerStarted = 0;
    epicsMutexUnlock(pport->asynManagerLock);
}

static int isBlockedFor(userPvt *puser, port *pport)
{
    userPvt *portHolder = pport->dpc.pblockProcessHolder;
    userPvt *deviceHolder = asynMgrDpCommon(puser)->pblockProcessHolder;

    return (portHolder && portHolder != puser) ||
           (deviceHolder && deviceHolder != puser);
}

static int isHolder(userPvt *puser, port *pport)
{
    return pport->dpc.pblockProcessHolder == puser ||
           asynMgrDpCommon(puser)->pblockProcessHolder == puser;
}

static int anyQueued(port *pport)
{
    int priority;

    for (priority = 0; priority < NUMBER_QUEUE_PRIORITIES; priority++)
        if (ellCount(&pport->queueList[priority])) return 1;
    return 0;
}

/* Manager lock held */
static userPvt *dequeue(port *pport, userPvt *puser)
{
    ellDelete(&pport->queueList[puser->priority], &puser->node);
    puser->isQueued = 0;
    markCallbackActive(puser);
    return puser;
}

/* The next request the port thread may run, or NULL. Manager lock held;
 * released meanwhile for an auto-connect attempt. *pwait tells how long to
 * sleep when nothing can run (< 0: until woken). */
static userPvt *nextRequest(port *pport, double *pwait)
{
    userPvt *puser;
    int priority;

    *pwait = -1.0;
    if (!pport->dpc.enabled) return NULL;
    puser = (userPvt *)ellFirst(&pport->queueList[asynQueuePriorityConnect]);
    if (puser) return dequeue(pport, puser);
    if (!pport->dpc.connected) {
        if (!anyQueued(pport) || !pport->dpc.autoConnect) return NULL;
        epicsMutexUnlock(pport->asynManagerLock);
        asynMgrAutoConnectNow(&pport->dpc);
        epicsMutexMustLock(pport->asynManagerLock);
        if (!pport->dpc.connected) {
            *pwait = AUTOCONNECT_MIN_INTERVAL;
            return NULL;
        }
    }
    for (priority = asynQueuePriorityHigh; priority >= asynQueuePriorityLow;
         priority--) {
        for (puser = (userPvt *)ellFirst(&pport->queueList[priority]); puser;
             puser = (userPvt *)ellNext(&puser->node)) {
            if (!asynMgrDpCommon(puser)->enabled) continue;
            if (isBlockedFor(puser, pport)) continue;
            return dequeue(pport, puser);
        }
    }
    return NULL;
}

/* Port thread, no lock held: run one dequeued request */
static void runRequest(port *pport, userPvt *puser)
{
    dpCommon *pdpCommon = asynMgrDpCommon(puser);
    userCallback callback = puser->processUser;

    stopTimer(puser, pport);
    if (puser->priority != asynQueuePriorityConnect &&
        !asynMgrIsUsable(pdpCommon)) {
        if (pdpCommon->pdevice) asynMgrAutoConnectNow(pdpCommon);
        if (!asynMgrIsUsable(pdpCommon) && puser->timeoutUser)
            callback = puser->timeoutUser;
    }
    callLocked(pport, puser, callback);
    finishCallback(puser, pport);
}

static void portThread(void *arg)
{
    port *pport = arg;

    epicsMutexMustLock(pport->asynManagerLock);
    for (;;) {
        double wait;
        userPvt *puser = nextRequest(pport, &wait);

        epicsMutexUnlock(pport->asynManagerLock);
        if (puser) {
            runRequest(pport, puser);
        } else if (wait < 0) {
            epicsEventMustWait(pport->notifyPortThread);
        } else {
            epicsEventWaitWithTimeout(pport->notifyPortThread, wait);
        }
        epicsMutexMustLock(pport->asynManagerLock);
    }
}

void asynMgrStartPortThread(port *pport, unsigned int priority,
                            unsigned int stackSize)
{
    int i;

    for (i = 0; i < NUMBER_QUEUE_PRIORITIES; i++) ellInit(&pport->queueList[i]);
    pport->notifyPortThread = epicsEventMustCreate(epicsEventEmpty);
    if (priority == 0) priority = epicsThreadPriorityMedium;
    if (stackSize == 0) stackSize = epicsThreadGetStackSize(epicsThreadStackMedium);
    pport->threadId = epicsThreadMustCreate(pport->portName, priority, stackSize,
                                            portThread, pport);
    taskwdInsert(pport->threadId, NULL, NULL);
}

/* Why a request of this user cannot be accepted now, with its status */
static asynStatus checkAcceptable(asynUser *pasynUser, port *pport,
                                  asynQueuePriority priority)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    dpCommon *pdpCommon = asynMgrDpCommon(puser);

    if (!pport->dpc.enabled || !pdpCommon->enabled) {
        if (pdpCommon->pdevice)
            asynMgrSetError(pasynUser, "port %s addr %d disabled",
                            pport->portName, pdpCommon->pdevice->addr);
        else
            asynMgrSetError(pasynUser, "port %s disabled", pport->portName);
        return asynDisabled;
    }
    if (!puser->processUser) {
        asynMgrSetError(pasynUser, "asynManager:queueRequest no process callback");
        return asynError;
    }
    if ((int)priority < asynQueuePriorityLow || priority > asynQueuePriorityConnect) {
        asynMgrSetError(pasynUser, "asynManager:queueRequest bad priority %d",
                        (int)priority);
        return asynError;
    }
    return asynSuccess;
}

static int skipsConnectCheck(asynUser *pasynUser, asynQueuePriority priority)
{
    return priority == asynQueuePriorityConnect &&
           (!asynUserToUserPvt(pasynUser)->pdevice ||
            pasynUser->reason == ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED);
}

static asynStatus notConnected(asynUser *pasynUser, dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;

    if (!pport->dpc.connected || !pdpCommon->pdevice)
        asynMgrSetError(pasynUser, "port %s not connected", pport->portName);
    else
        asynMgrSetError(pasynUser, "port %s addr %d not connected",
                        pport->portName, pdpCommon->pdevice->addr);
    return asynDisconnected;
}

/* Non-blocking port: the callback runs now, in this thread */
static asynStatus runSynchronously(asynUser *pasynUser, port *pport,
                                   asynQueuePriority priority)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    dpCommon *pdpCommon = asynMgrDpCommon(puser);

    if (!skipsConnectCheck(pasynUser, priority) &&
        pasynUser->reason != ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED &&
        !asynMgrIsUsable(pdpCommon)) {
        if (priority < asynQueuePriorityConnect) {
            asynMgrAutoConnectNow(&pport->dpc);
            if (pdpCommon->pdevice) asynMgrAutoConnectNow(pdpCommon);
        }
        if (!asynMgrIsUsable(pdpCommon)) return notConnected(pasynUser, pdpCommon);
    }
    epicsMutexMustLock(pport->asynManagerLock);
    markCallbackActive(puser);
    epicsMutexUnlock(pport->asynManagerLock);
    callLocked(pport, puser, puser->processUser);
    finishCallback(puser, pport);
    return asynSuccess;
}

/* Can-block port: append to the queue (at the head for a block holder) */
static asynStatus enqueue(asynUser *pasynUser, port *pport,
                          asynQueuePriority priority, double timeout)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    asynStatus status = asynSuccess;

    epicsMutexMustLock(pport->asynManagerLock);
    if (!skipsConnectCheck(pasynUser, priority) &&
        !pport->dpc.connected && !pport->dpc.autoConnect) {
        status = notConnected(pasynUser, &pport->dpc);
    } else if (puser->isQueued || puser->timerStarted) {
        asynMgrSetError(pasynUser, "asynManager:queueRequest is already queued");
        status = asynError;
    } else if (timeout > 0.0 && !puser->timeoutUser) {
        asynMgrSetError(pasynUser,
            "asynManager:queueRequest timeout requested but no timeout callback");
        status = asynError;
    } else {
        ELLLIST *plist = &pport->queueList[priority];
        if (isHolder(puser, pport)) ellInsert(plist, NULL, &puser->node);
        else ellAdd(plist, &puser->node);
        puser->isQueued = 1;
        puser->priority = priority;
        if (timeout > 0.0) {
            /* Started under the lock so that it can only fire while queued */
            if (!puser->timer)
                puser->timer = epicsTimerQueueCreateTimer(
                    asynMgrGlobals()->timerQueue, requestTimeout, puser);
            puser->timerStarted = 1;
            epicsTimerStartDelay(puser->timer, timeout);
        }
    }
    epicsMutexUnlock(pport->asynManagerLock);
    if (status == asynSuccess) asynMgrWakePortThread(pport);
    return status;
}

asynStatus asynMgrQueueRequest(asynUser *pasynUser, asynQueuePriority priority,
                               double timeout)
{
    port *pport = asynMgrUserPort(pasynUser, "queueRequest");
    asynStatus status;

    if (!pport) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    status = checkAcceptable(pasynUser, pport, priority);
    epicsMutexUnlock(pport->asynManagerLock);
    if (status != asynSuccess) return status;
    if (!(pport->attributes & ASYN_CANBLOCK))
        return runSynchronously(pasynUser, pport, priority);
    return enqueue(pasynUser, pport, priority, timeout);
}

asynStatus asynMgrCancelRequest(asynUser *pasynUser, int *wasQueued)
{
    port *pport = asynMgrUserPort(pasynUser, "cancelRequest");
    userPvt *puser;
    int removed = 0;

    if (wasQueued) *wasQueued = 0;
    if (!pport) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    if (puser->isQueued) {
        ellDelete(&pport->queueList[puser->priority], &puser->node);
        puser->isQueued = 0;
        removed = 1;
    }
    epicsMutexUnlock(pport->asynManagerLock);
    stopTimer(puser, pport);
    epicsMutexMustLock(pport->asynManagerLock);
    /* Wait for a running callback, unless it is the one calling us */
    while (puser->callbackActive &&
           puser->callbackThread != epicsThreadGetIdSelf())
        asynMgrWait(&pport->callbackDone, pport->asynManagerLock);
    epicsMutexUnlock(pport->asynManagerLock);
    if (wasQueued) *wasQueued = removed;
    return asynSuccess;
}

static port *canBlockPort(asynUser *pasynUser, const char *caller)
{
    port *pport = asynMgrUserPort(pasynUser, caller);

    if (pport && !(pport->attributes & ASYN_CANBLOCK)) {
        asynMgrSetError(pasynUser, "asynManager:%s port %s is not a can-block port",
                        caller, pport->portName);
        return NULL;
    }
    return pport;
}

asynStatus asynMgrBlockProcessCallback(asynUser *pasynUser, int allDevices)
{
    port *pport = canBlockPort(pasynUser, "blockProcessCallback");
    userPvt *puser;

    if (!pport) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    if (allDevices) puser->blockPortCount++;
    else puser->blockDeviceCount++;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

/* Manager lock held */
static int releaseBlock(userPvt *puser, dpCommon *pdpCommon, int *pcount)
{
    if (*pcount == 0) return 0;
    if (--*pcount == 0 && pdpCommon->pblockProcessHolder == puser)
        pdpCommon->pblockProcessHolder = NULL;
    return 1;
}

asynStatus asynMgrUnblockProcessCallback(asynUser *pasynUser, int allDevices)
{
    port *pport = canBlockPort(pasynUser, "unblockProcessCallback");
    userPvt *puser;
    int released;

    if (!pport) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    if (allDevices)
        released = releaseBlock(puser, &pport->dpc, &puser->blockPortCount);
    else
        released = releaseBlock(puser, asynMgrDpCommon(puser),
                                &puser->blockDeviceCount);
    epicsMutexUnlock(pport->asynManagerLock);
    if (!released) {
        asynMgrSetError(pasynUser,
            "asynManager:unblockProcessCallback blockProcessCallback not active");
        return asynError;
    }
    asynMgrWakePortThread(pport);
    return asynSuccess;
}
