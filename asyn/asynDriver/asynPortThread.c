/* asynPortThread.c
 *
 * The thread of a can-block port: it serves the Connect queue first, then,
 * once the port is connected, the first eligible request of the High,
 * Medium and Low queues, skipping disabled devices and requests held back
 * by another user's blockProcessCallback. Also how any callback is run:
 * with the port's synchronous lock held, the user's bookkeeping after it.
 */
#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>
#include <taskwd.h>

#include "asynManagerPvt.h"

void asynMgrWakePortThread(port *pport)
{
    if (pport->notifyPortThread) epicsEventMustTrigger(pport->notifyPortThread);
}

/* Manager lock held */
void asynMgrMarkCallbackActive(userPvt *puser)
{
    puser->callbackActive++;
    puser->callbackThread = epicsThreadGetIdSelf();
}

void asynMgrCallLocked(port *pport, userPvt *puser, userCallback callback)
{
    epicsMutexMustLock(pport->synchronousLock);
    asynMgrLockNotify(pport, &puser->user);
    callback(&puser->user);
    asynMgrUnlockNotify(pport, &puser->user);
    epicsMutexUnlock(pport->synchronousLock);
}

/* Called when a process or timeout callback has returned */
void asynMgrFinishCallback(userPvt *puser, port *pport)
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

static int isBlockedFor(userPvt *puser, port *pport)
{
    userPvt *portHolder = pport->dpc.pblockProcessHolder;
    userPvt *deviceHolder = asynMgrDpCommon(puser)->pblockProcessHolder;

    return (portHolder && portHolder != puser) ||
           (deviceHolder && deviceHolder != puser);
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
    asynMgrMarkCallbackActive(puser);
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

    asynMgrStopTimer(puser, pport);
    if (puser->priority != asynQueuePriorityConnect &&
        !asynMgrIsUsable(pdpCommon)) {
        if (pdpCommon->pdevice) asynMgrAutoConnectNow(pdpCommon);
        if (!asynMgrIsUsable(pdpCommon) && puser->timeoutUser)
            callback = puser->timeoutUser;
    }
    asynMgrCallLocked(pport, puser, callback);
    asynMgrFinishCallback(puser, pport);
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
