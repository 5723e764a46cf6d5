/* asynQueue.c
 *
 * queueRequest: a non-blocking port runs the callback at once in the
 * caller's thread; a can-block port queues it on one of four priority queues
 * served by the port's own thread (asynPortThread.c), so a blocked port
 * never holds up another. Also cancelRequest, the queue timeouts and
 * blockProcessCallback.
 */
#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsTimer.h>

#include "asynManagerPvt.h"

/* Timer thread: the request waited too long in its queue */
static void requestTimeout(void *arg)
{
    userPvt *puser = arg;
    port *pport = puser->pport;
    int timedOut = 0;

    /* The user has been disconnected, so there is no port whose lock or queue could be used. */
    if (!pport) return;
    epicsMutexMustLock(pport->asynManagerLock);
    /* Checked again under the lock because the port thread or asynMgrCancelRequest may have taken
       the request off the queue after the timer fired. Whoever clears isQueued first owns the
       request, so the process and timeout callbacks cannot both run for it. */
    if (puser->isQueued && puser->timerStarted) {
        ellDelete(&pport->queueList[puser->priority], &puser->node);
        puser->isQueued = 0;
        /* Done in the same lock hold as the removal, so asynMgrCancelRequest sees the request
           either as queued or as running and can wait for it. */
        asynMgrMarkCallbackActive(puser);
        timedOut = 1;
    }
    /* Cleared even when the race was lost, and before the callback runs, since enqueue refuses a
       user whose timer still counts as started. */
    puser->timerStarted = 0;
    epicsMutexUnlock(pport->asynManagerLock);
    if (!timedOut) return;
    /* Cannot be NULL when the timer was started by enqueue, which rejects a timeout without this
       callback. Unlike asynMgrCallLocked, this call does not take synchronousLock, so it need not
       wait for a callback that is occupying the port. */
    puser->timeoutUser(&puser->user);
    asynMgrFinishCallback(puser, pport);
}

/* Stops the request's timer once it left the queue. Never called with the
 * manager lock held: a firing timer takes that lock, and cancelling waits for
 * a firing timer. */
void asynMgrStopTimer(userPvt *puser, port *pport)
{
    if (!puser->timerStarted) return;
    /* Returns only after a timeout already in progress has finished, so the flag is cleared with
       no requestTimeout still at work on this request. */
    epicsTimerCancel(puser->timer);
    epicsMutexMustLock(pport->asynManagerLock);
    puser->timerStarted = 0;
    epicsMutexUnlock(pport->asynManagerLock);
}

/* True if the user holds the block on the whole port or on its own device; enqueue uses this to
   put the holder's next request first. */
static int isHolder(userPvt *puser, port *pport)
{
    return pport->dpc.pblockProcessHolder == puser ||
           asynMgrDpCommon(puser)->pblockProcessHolder == puser;
}

/* Why a request of this user cannot be accepted now, with its status */
static asynStatus checkAcceptable(asynUser *pasynUser, port *pport,
                                  asynQueuePriority priority)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    dpCommon *pdpCommon = asynMgrDpCommon(puser);

    /* Disabling the port also disables its devices for queuing, even if a device's own flag is
       still set. The message names the address whenever the user is bound to a device, whichever
       of the two flags caused the refusal. */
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
    /* The value later indexes queueList, so it must be in range. The cast makes the lower bound
       work for a negative value even if the compiler gives the enum an unsigned type. */
    if ((int)priority < asynQueuePriorityLow || priority > asynQueuePriorityConnect) {
        asynMgrSetError(pasynUser, "asynManager:queueRequest bad priority %d",
                        (int)priority);
        return asynError;
    }
    return asynSuccess;
}

/* Connect-priority requests are what establish a connection, so they must pass while the port is
   down. For a user bound to a device the exemption holds only if its reason field asks for it. */
static int skipsConnectCheck(asynUser *pasynUser, asynQueuePriority priority)
{
    return priority == asynQueuePriorityConnect &&
           (!asynUserToUserPvt(pasynUser)->pdevice ||
            pasynUser->reason == ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED);
}

static asynStatus notConnected(asynUser *pasynUser, dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;

    /* Names the outermost level that is down: with the port disconnected, a user of addr 5 is told
       about the port, and only with the port connected is addr 5 itself named. */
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
        /* Lower priorities may trigger a connect attempt, port first because the device is reached
           through it. A Connect request is not given one, since connecting is its own job. The
           state is then tested again, as an attempt may fail. */
        if (priority < asynQueuePriorityConnect) {
            asynMgrAutoConnectNow(&pport->dpc);
            if (pdpCommon->pdevice) asynMgrAutoConnectNow(pdpCommon);
        }
        if (!asynMgrIsUsable(pdpCommon)) return notConnected(pasynUser, pdpCommon);
    }
    /* Marked before the callback starts so that asynMgrCancelRequest in another thread waits for
       it; asynMgrFinishCallback takes the mark back. */
    epicsMutexMustLock(pport->asynManagerLock);
    asynMgrMarkCallbackActive(puser);
    epicsMutexUnlock(pport->asynManagerLock);
    asynMgrCallLocked(pport, puser, puser->processUser);
    asynMgrFinishCallback(puser, pport);
    return asynSuccess;
}

/* Can-block port: append to the queue (at the head for a block holder) */
static asynStatus enqueue(asynUser *pasynUser, port *pport,
                          asynQueuePriority priority, double timeout)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    asynStatus status = asynSuccess;

    epicsMutexMustLock(pport->asynManagerLock);
    /* A disconnected port is accepted while autoConnect is on, because nextRequest tries to
       connect when it finds something queued. A disconnected device is not refused here at all;
       runRequest deals with it when the request's turn comes. */
    if (!skipsConnectCheck(pasynUser, priority) &&
        !pport->dpc.connected && !pport->dpc.autoConnect) {
        status = notConnected(pasynUser, &pport->dpc);
    } else if (puser->isQueued || puser->timerStarted) {
        /* The list node and the timer belong to the user, so it can have one request outstanding.
           timerStarted can outlast isQueued for a moment, between dequeuing and asynMgrStopTimer,
           and restarting the timer then would let the old request's cleanup cancel it. */
        asynMgrSetError(pasynUser, "asynManager:queueRequest is already queued");
        status = asynError;
    } else if (timeout > 0.0 && !puser->timeoutUser) {
        asynMgrSetError(pasynUser,
            "asynManager:queueRequest timeout requested but no timeout callback");
        status = asynError;
    } else {
        ELLLIST *plist = &pport->queueList[priority];
        /* Inserting after NULL means at the head. A holder's follow-up request thus goes ahead of
           requests that arrived earlier at the same priority; higher queues are still scanned
           first. */
        if (isHolder(puser, pport)) ellInsert(plist, NULL, &puser->node);
        else ellAdd(plist, &puser->node);
        puser->isQueued = 1;
        /* Remembered because removal must name the list the node is in. */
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
    /* The event stays set until it is waited for, so a wake-up that arrives between the port
       thread's scan and its sleep is not lost. */
    if (status == asynSuccess) asynMgrWakePortThread(pport);
    return status;
}

/* Checks the request, then runs it or queues it according to the port's canBlock attribute. On a
   non-blocking port success means the callback has already returned, and the timeout is ignored
   because nothing waits. */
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

/* On return the request is off the queue and, unless called from the callback itself, no callback
   of this user is running. wasQueued tells whether it was removed before it could start: 0 means
   it was not queued, perhaps because it had already begun. */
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
    /* The lock is given up around this call because a firing requestTimeout needs it to finish. */
    asynMgrStopTimer(puser, pport);
    epicsMutexMustLock(pport->asynManagerLock);
    /* Wait for a running callback, unless it is the one calling us */
    while (puser->callbackActive &&
           puser->callbackThread != epicsThreadGetIdSelf())
        asynMgrWait(&pport->callbackDone, pport->asynManagerLock);
    epicsMutexUnlock(pport->asynManagerLock);
    if (wasQueued) *wasQueued = removed;
    return asynSuccess;
}

/* Blocking works by holding back queued requests, so it is refused for a port that has no queue. */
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

/* Only counts the wish to block. The user becomes the holder in asynMgrFinishCallback, when one of
   its callbacks has ended and no one else holds the block; until then other users' requests still
   run. */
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
    /* Calls nest: after two blocks the first unblock lowers the count from 2 to 1 and keeps the
       holder, the second reaches 0 and clears it. The holder test matters because the user may
       never have obtained the block, and must not release another user's. */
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
    /* Port and device blocks are counted separately, so allDevices must match the value given to
       the blocking call. */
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
    /* Requests of other users that were passed over may now be eligible, and the port thread could
       be asleep with no other event due. */
    asynMgrWakePortThread(pport);
    return asynSuccess;
}
