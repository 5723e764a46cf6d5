/* asynPortLock.c
 *
 * Taking a port for direct driver calls. lockPort takes the port's
 * synchronous lock at once. queueLockPort on a can-block port queues a
 * Low-priority request whose callback parks the port thread (holding the
 * synchronous lock) until queueUnlockPort, so the caller's driver calls keep
 * the queue order. It nests per thread.
 */
#include <stdlib.h>

#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>

#include "asynManagerPvt.h"

/* Gives a thread exclusive use of a port in one of two ways. A direct lock takes the synchronous
   lock in the calling thread. A queued lock sends a private request through the port's queue, and
   two events pass control back and forth: the port thread signals locked and stops, the caller
   works, and its last unlock signals unlock. Who holds a queued lock, and how deeply nested, is
   recorded in the port under the manager lock, so lock and unlock must come from the same thread.
   The record is built once per asynUser and reused. */
struct queueLockPvt {
    asynUser    *plockUser;   /* the request that parks the port thread */
    epicsEventId locked;      /* the port thread is parked, or it timed out */
    epicsEventId unlock;      /* lets the parked port thread go */
    asynStatus   result;
};

/* Call it just after taking the synchronous lock, so the driver hears of it while the port is
   already held. Without a registered asynLockPortNotify it does nothing. */
void asynMgrLockNotify(port *pport, asynUser *pasynUser)
{
    asynLockPortNotify *pnotify = pport->plockPortNotify;

    if (pnotify) pnotify->lock(pport->lockPortNotifyPvt, pasynUser);
}

void asynMgrUnlockNotify(port *pport, asynUser *pasynUser)
{
    asynLockPortNotify *pnotify = pport->plockPortNotify;

    if (pnotify) pnotify->unlock(pport->lockPortNotifyPvt, pasynUser);
}

/* Waits without a time limit and does not look at whether the port is enabled or connected;
   queueLockPort is the one that checks enabling. */
asynStatus asynMgrLockPort(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "lockPort");

    if (!pport) return asynError;
    epicsMutexMustLock(pport->synchronousLock);
    asynMgrLockNotify(pport, pasynUser);
    return asynSuccess;
}

asynStatus asynMgrUnlockPort(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "unlockPort");

    if (!pport) return asynError;
    /* The reverse of the order in lockPort: the driver is told while the port is still held,
       before another thread can take it and send its own notice. */
    asynMgrUnlockNotify(pport, pasynUser);
    epicsMutexUnlock(pport->synchronousLock);
    return asynSuccess;
}

/* Port thread: signal the waiting caller, then hold the port for it */
static void lockCallback(asynUser *plockUser)
{
    queueLockPvt *pqueueLock = plockUser->userPvt;

    /* Stored before the trigger, because the waiting caller reads it as soon as it wakes. */
    pqueueLock->result = asynSuccess;
    epicsEventMustTrigger(pqueueLock->locked);
    /* Until this returns the callback has not ended, so the port thread serves no other request. */
    epicsEventMustWait(pqueueLock->unlock);
}

/* The request timed out in the queue, or reached a disconnected device */
static void lockTimeout(asynUser *plockUser)
{
    queueLockPvt *pqueueLock = plockUser->userPvt;
    /* Starting from 0 makes a failed isConnected call count as disconnected. */
    int connected = 0;

    asynMgrIsConnected(plockUser, &connected);
    pqueueLock->result = connected ? asynTimeout : asynDisconnected;
    epicsEventMustTrigger(pqueueLock->locked);
}

static queueLockPvt *queueLockFor(asynUser *pasynUser)
{
    userPvt *puser = asynUserToUserPvt(pasynUser);
    queueLockPvt *pqueueLock = puser->pqueueLock;

    if (pqueueLock) return pqueueLock;
    pqueueLock = calloc(1, sizeof(queueLockPvt));
    if (!pqueueLock) return NULL;
    /* A separate asynUser is queued, so the caller's own asynUser and its callbacks are not used
       up by the lock request. */
    pqueueLock->plockUser = asynMgrDuplicateAsynUser(pasynUser, lockCallback,
                                                     lockTimeout);
    if (!pqueueLock->plockUser) {
        free(pqueueLock);
        return NULL;
    }
    /* The callbacks receive just plockUser, and this is their way back to the record. It must be
       set before the request is queued. */
    pqueueLock->plockUser->userPvt = pqueueLock;
    /* Both events start empty so that the first wait blocks. Each wait uses up one trigger, which
       leaves them ready for the next lock. */
    pqueueLock->locked = epicsEventMustCreate(epicsEventEmpty);
    pqueueLock->unlock = epicsEventMustCreate(epicsEventEmpty);
    /* Stored only when the record is complete, so a failed attempt leaves NULL and the next call
       tries again. */
    puser->pqueueLock = pqueueLock;
    return pqueueLock;
}

/* The request is cancelled before anything is released, since a queued one still refers to the
   asynUser and the events. The port must not be held through this record at that time. */
void asynMgrQueueLockFree(queueLockPvt *pqueueLock)
{
    int wasQueued;

    asynMgrCancelRequest(pqueueLock->plockUser, &wasQueued);
    asynMgrFreeAsynUser(pqueueLock->plockUser);
    epicsEventDestroy(pqueueLock->locked);
    epicsEventDestroy(pqueueLock->unlock);
    free(pqueueLock);
}

/* A port whose lock is the synchronous lock itself: a non-blocking port,
 * or a call from the port's own thread (which already serves the queue). */
static int locksDirectly(port *pport)
{
    return !(pport->attributes & ASYN_CANBLOCK) || asynMgrIsPortThread(pport);
}

static asynStatus checkEnabled(asynUser *pasynUser, port *pport)
{
    dpCommon *pdpCommon = asynMgrDpCommon(asynUserToUserPvt(pasynUser));
    int enabled;

    epicsMutexMustLock(pport->asynManagerLock);
    enabled = pport->dpc.enabled && pdpCommon->enabled;
    epicsMutexUnlock(pport->asynManagerLock);
    if (enabled) return asynSuccess;
    asynMgrSetError(pasynUser, "port %s disabled", pport->portName);
    return asynDisabled;
}

/* Nested queueLockPort from the thread that holds the port */
static int nestIfOwner(port *pport)
{
    int owner;

    epicsMutexMustLock(pport->asynManagerLock);
    owner = pport->queueLockOwner == epicsThreadGetIdSelf();
    if (owner) pport->queueLockDepth++;
    epicsMutexUnlock(pport->asynManagerLock);
    return owner;
}

static asynStatus parkPortThread(asynUser *pasynUser, port *pport)
{
    queueLockPvt *pqueueLock = queueLockFor(pasynUser);
    double timeout;
    asynStatus status;

    if (!pqueueLock) {
        asynMgrSetError(pasynUser, "asynManager:queueLockPort out of memory");
        return asynError;
    }
    epicsMutexMustLock(pport->asynManagerLock);
    timeout = pport->queueLockPortTimeout;
    epicsMutexUnlock(pport->asynManagerLock);
    /* The longer of the two limits applies. With the port at 2.0, a user timeout of 5.0 waits up
       to 5.0, while 1.0 still waits up to 2.0. */
    if (pasynUser->timeout > timeout) timeout = pasynUser->timeout;
    /* Copied at each call, because the reused record would otherwise keep the reason of an earlier
       one. */
    pqueueLock->plockUser->reason = pasynUser->reason;
    status = asynMgrQueueRequest(pqueueLock->plockUser, asynQueuePriorityLow,
                                 timeout);
    if (status != asynSuccess) {
        /* The message was written to the private asynUser, which the caller does not see, so it is
           carried over. */
        asynMgrSetError(pasynUser, "%s", pqueueLock->plockUser->errorMessage);
        return status;
    }
    /* Needs no timeout of its own: the queued request has one, and lockTimeout triggers the same
       event. */
    epicsEventMustWait(pqueueLock->locked);
    if (pqueueLock->result != asynSuccess) {
        asynMgrSetError(pasynUser, "asynManager:queueLockPort port %s %s",
                        pport->portName,
                        pqueueLock->result == asynTimeout ? "queue timeout"
                                                          : "not connected");
        /* The port is not held here, so the caller must not call queueUnlockPort after an error. */
        return pqueueLock->result;
    }
    epicsMutexMustLock(pport->asynManagerLock);
    /* No other queued caller can be at this point, since the port thread is parked for this one. */
    pport->queueLockOwner = epicsThreadGetIdSelf();
    pport->queueLockDepth = 1;
    pport->pqueueLockActive = pqueueLock;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

asynStatus asynMgrQueueLockPort(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "queueLockPort");
    asynStatus status;

    if (!pport) return asynError;
    /* Comes before the nesting test, so even a nested call fails once the port or device has been
       disabled. The lock already held is not affected. */
    status = checkEnabled(pasynUser, pport);
    if (status != asynSuccess) return status;
    if (locksDirectly(pport)) return asynMgrLockPort(pasynUser);
    /* A nested call must not queue a request: it would wait for the port thread, which is itself
       waiting for this thread's unlock. */
    if (nestIfOwner(pport)) return asynSuccess;
    return parkPortThread(pasynUser, pport);
}

asynStatus asynMgrQueueUnlockPort(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "queueUnlockPort");
    queueLockPvt *prelease = NULL;
    int owner;

    if (!pport) return asynError;
    if (locksDirectly(pport)) return asynMgrUnlockPort(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    owner = pport->queueLockOwner == epicsThreadGetIdSelf();
    /* The depth is lowered only for the owner. After two locks the first unlock leaves 1 and keeps
       the port, and the second reaches 0 and picks up the record to release. */
    if (owner && --pport->queueLockDepth == 0) {
        prelease = pport->pqueueLockActive;
        pport->pqueueLockActive = NULL;
        /* Cleared before the event is triggered. Once the port thread runs on, another caller may
           become owner, and clearing afterwards would wipe out its entry. */
        pport->queueLockOwner = NULL;
    }
    epicsMutexUnlock(pport->asynManagerLock);
    if (!owner) {
        asynMgrSetError(pasynUser,
            "asynManager:queueUnlockPort port %s not locked by this thread",
            pport->portName);
        return asynError;
    }
    if (prelease) epicsEventMustTrigger(prelease->unlock);
    return asynSuccess;
}

/* Applies to lock requests made from now on, as parkPortThread reads the value when it queues; one
   already waiting keeps its limit. */
asynStatus asynMgrSetQueueLockPortTimeout(asynUser *pasynUser, double timeout)
{
    port *pport = asynMgrUserPort(pasynUser, "setQueueLockPortTimeout");

    if (!pport) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    pport->queueLockPortTimeout = timeout;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}
