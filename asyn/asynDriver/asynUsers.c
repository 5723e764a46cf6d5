/* asynUsers.c
 *
 * createAsynUser, duplicateAsynUser and freeAsynUser. Each asynUser lives
 * inside a userPvt that the manager never returns to the heap: freed ones are
 * recycled, so a late timer or callback never touches released memory.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsMutex.h>
#include <epicsTimer.h>

#include "asynManagerPvt.h"

/* Guarded by the global lock. The entries are linked through their own node member, so a userPvt
   may be here only while nobody uses it. */
static ELLLIST userFreeList;

/* A recycled entry still has its old contents; a new one is all zero. Returns NULL only if the
   list is empty and the heap is exhausted. */
static userPvt *takeUserPvt(void)
{
    asynGlobals *pglobals = asynMgrGlobals();
    userPvt *puser;

    epicsMutexMustLock(pglobals->lock);
    puser = (userPvt *)ellGet(&userFreeList);
    epicsMutexUnlock(pglobals->lock);
    if (!puser) puser = calloc(1, sizeof(userPvt));
    return puser;
}

asynUser *asynMgrCreateAsynUser(userCallback process, userCallback timeout)
{
    userPvt *puser = takeUserPvt();
    epicsTimerId timer;
    asynUser *pasynUser;

    if (!puser) return NULL;
    timer = puser->timer;  /* kept across recycling */
    /* Wipes what the previous owner left: error text, port, device, flags. The timer is saved
       around it, and is zero in a newly allocated entry. */
    memset(puser, 0, sizeof(*puser));
    puser->timer = timer;
    puser->processUser = process;
    puser->timeoutUser = timeout;
    pasynUser = &puser->user;
    /* The message buffer is part of the same userPvt, so it lives as long as the asynUser and is
       never shared. */
    pasynUser->errorMessage = puser->errorMessage;
    pasynUser->errorMessageSize = ERROR_MESSAGE_SIZE;
    return pasynUser;
}

/* Copies field by field instead of the whole structure, since errorMessage must go on pointing to
   the copy's own buffer. The callbacks come from the arguments, not from the original. */
asynUser *asynMgrDuplicateAsynUser(asynUser *pasynUser,
                                   userCallback queue, userCallback timeout)
{
    userPvt *pold;
    asynUser *pnew;

    if (!pasynUser) return NULL;
    pold = asynUserToUserPvt(pasynUser);
    pnew = asynMgrCreateAsynUser(queue, timeout);
    if (!pnew) return NULL;
    pnew->timeout = pasynUser->timeout;
    pnew->userPvt = pasynUser->userPvt;
    pnew->userData = pasynUser->userData;
    pnew->drvUser = pasynUser->drvUser;
    pnew->reason = pasynUser->reason;
    pnew->timestamp = pasynUser->timestamp;
    pnew->auxStatus = pasynUser->auxStatus;
    pnew->alarmStatus = pasynUser->alarmStatus;
    pnew->alarmSeverity = pasynUser->alarmSeverity;
    if (pold->pport) {
        /* -1 stands for the port itself, so the copy is connected at the same level as the
           original. */
        int addr = pold->pdevice ? pold->pdevice->addr : -1;
        if (asynMgrConnectDevice(pnew, pold->pport->portName, addr) != asynSuccess) {
            asynMgrFreeAsynUser(pnew);
            return NULL;
        }
    }
    return pnew;
}

/* True if the port thread still runs this user's callback; it frees the user
 * itself once the callback has returned. */
static int deferWhileCallbackActive(userPvt *puser)
{
    port *pport = puser->pport;
    int deferred = 0;

    if (!pport) return 0;
    /* The flag is tested and the request to free left in one lock hold, so the callback can't end
       between the two. */
    epicsMutexMustLock(pport->asynManagerLock);
    if (puser->callbackActive) {
        puser->freeAfterCallback = 1;
        deferred = 1;
    }
    epicsMutexUnlock(pport->asynManagerLock);
    return deferred;
}

/* Success may mean that the release is only deferred, so the caller must not use the asynUser
   afterwards. If disconnecting fails, the status is returned and the asynUser remains the
   caller's, still allocated. */
asynStatus asynMgrFreeAsynUser(asynUser *pasynUser)
{
    asynGlobals *pglobals = asynMgrGlobals();
    userPvt *puser;

    if (!pasynUser) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    if (deferWhileCallbackActive(puser)) return asynSuccess;
    if (puser->pport) {
        asynStatus status = asynMgrDisconnect(pasynUser);
        if (status != asynSuccess) return status;
    }
    /* Must be done before the entry is recycled: asynMgrCreateAsynUser clears the whole structure
       and would lose the pointer. */
    if (puser->pqueueLock) {
        asynMgrQueueLockFree(puser->pqueueLock);
        puser->pqueueLock = NULL;
    }
    epicsMutexMustLock(pglobals->lock);
    ellAdd(&userFreeList, &puser->node);
    epicsMutexUnlock(pglobals->lock);
    return asynSuccess;
}
