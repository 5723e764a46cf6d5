/* asynExceptions.c
 *
 * Exception callbacks: one per asynUser, on the list of the port or device
 * the asynUser is connected to. Delivery walks the list without the manager
 * lock (callbacks may call the manager); adding or removing waits until no
 * delivery is under way. An exception of the port reaches the users of its
 * devices too.
 */
#include <stdlib.h>

#include <epicsMutex.h>
#include <epicsThread.h>

#include "asynManagerPvt.h"

/* Manager lock held. Returns 0 if the caller itself is delivering (waiting
 * would never end). */
static int waitDeliveryDone(dpCommon *pdpCommon)
{
    while (pdpCommon->exceptionActive) {
        if (pdpCommon->exceptionThread == epicsThreadGetIdSelf()) return 0;
        asynMgrWait(&pdpCommon->exceptionDone, pdpCommon->pport->asynManagerLock);
    }
    return 1;
}

/* Manager lock held. Returns why the change was refused, or NULL; on
 * success *ppexceptionUser is the node the caller must free (or NULL). */
static const char *applyAdd(userPvt *puser, dpCommon *pdpCommon,
                            exceptionUser **ppexceptionUser)
{
    if (puser->pexceptionUser) return "callback already registered";
    if (!waitDeliveryDone(pdpCommon)) return "called from an exception callback";
    ellAdd(&pdpCommon->exceptionUserList, &(*ppexceptionUser)->node);
    puser->pexceptionUser = *ppexceptionUser;
    *ppexceptionUser = NULL;
    return NULL;
}

static const char *applyRemove(userPvt *puser, dpCommon *pdpCommon,
                               exceptionUser **ppexceptionUser)
{
    if (!puser->pexceptionUser) return "no callback registered";
    if (!waitDeliveryDone(pdpCommon)) return "called from an exception callback";
    ellDelete(&pdpCommon->exceptionUserList, &puser->pexceptionUser->node);
    *ppexceptionUser = puser->pexceptionUser;
    puser->pexceptionUser = NULL;
    return NULL;
}

typedef const char *(*listChange)(userPvt *puser, dpCommon *pdpCommon,
                                  exceptionUser **ppexceptionUser);

static asynStatus changeList(asynUser *pasynUser, exceptionUser *pexceptionUser,
                             listChange change, const char *caller)
{
    port *pport = asynMgrUserPort(pasynUser, caller);
    userPvt *puser;
    const char *refusal;

    if (!pport) {
        free(pexceptionUser);
        return asynError;
    }
    puser = asynUserToUserPvt(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    refusal = change(puser, asynMgrDpCommon(puser), &pexceptionUser);
    epicsMutexUnlock(pport->asynManagerLock);
    free(pexceptionUser);
    if (refusal) {
        asynMgrSetError(pasynUser, "asynManager:%s %s", caller, refusal);
        return asynError;
    }
    return asynSuccess;
}

asynStatus asynMgrExceptionCallbackAdd(asynUser *pasynUser,
                                       exceptionCallback callback)
{
    exceptionUser *pexceptionUser;

    if (!callback) {
        asynMgrSetError(pasynUser, "asynManager:exceptionCallbackAdd callback is NULL");
        return asynError;
    }
    pexceptionUser = calloc(1, sizeof(exceptionUser));
    if (!pexceptionUser) return asynError;
    pexceptionUser->callback = callback;
    pexceptionUser->pasynUser = pasynUser;
    return changeList(pasynUser, pexceptionUser, applyAdd, "exceptionCallbackAdd");
}

asynStatus asynMgrExceptionCallbackRemove(asynUser *pasynUser)
{
    return changeList(pasynUser, NULL, applyRemove, "exceptionCallbackRemove");
}

static void deliver(dpCommon *pdpCommon, asynException exception)
{
    epicsMutexId lock = pdpCommon->pport->asynManagerLock;
    exceptionUser *pexceptionUser;

    epicsMutexMustLock(lock);
    pdpCommon->exceptionActive++;
    pdpCommon->exceptionThread = epicsThreadGetIdSelf();
    pexceptionUser = (exceptionUser *)ellFirst(&pdpCommon->exceptionUserList);
    epicsMutexUnlock(lock);
    /* The list cannot change while exceptionActive is set */
    for (; pexceptionUser;
         pexceptionUser = (exceptionUser *)ellNext(&pexceptionUser->node))
        pexceptionUser->callback(pexceptionUser->pasynUser, exception);
    epicsMutexMustLock(lock);
    if (--pdpCommon->exceptionActive == 0) {
        pdpCommon->exceptionThread = NULL;
        asynMgrWakeAll(&pdpCommon->exceptionDone);
    }
    epicsMutexUnlock(lock);
}

void asynMgrAnnounce(dpCommon *pdpCommon, asynException exception)
{
    port *pport = pdpCommon->pport;
    device *pdevice;

    deliver(pdpCommon, exception);
    if (pdpCommon->pdevice) return;
    epicsMutexMustLock(pport->asynManagerLock);
    pdevice = (device *)ellFirst(&pport->deviceList);
    epicsMutexUnlock(pport->asynManagerLock);
    while (pdevice) {
        deliver(&pdevice->dpc, exception);
        /* Devices are only ever appended, never removed */
        epicsMutexMustLock(pport->asynManagerLock);
        pdevice = (device *)ellNext(&pdevice->node);
        epicsMutexUnlock(pport->asynManagerLock);
    }
}
