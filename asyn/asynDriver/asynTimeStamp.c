/* asynTimeStamp.c
 *
 * A port's time stamp and its source: the current time unless a driver or
 * the shell registers a function of its own.
 */
#include <epicsMutex.h>
#include <epicsTime.h>

#include "asynManagerPvt.h"

/* Default source, with the same signature as a registered one so that asynMgrUpdateTimeStamp can
   call either in the same way. It needs no context and ignores userPvt. */
static void currentTime(void *userPvt, epicsTimeStamp *pTimeStamp)
{
    (void)userPvt;
    epicsTimeGetCurrent(pTimeStamp);
}

/* Shared by register and unregister. caller is the public name of the call, handed to
   asynMgrUserPort for its error message. */
static asynStatus setSource(asynUser *pasynUser, void *userPvt,
                            timeStampCallback callback, const char *caller)
{
    port *pport = asynMgrUserPort(pasynUser, caller);

    if (!pport) return asynError;
    /* Callback and context change under one lock hold, so an update never pairs a new callback
       with the old context. */
    epicsMutexMustLock(pport->asynManagerLock);
    pport->timeStampSource = callback;
    pport->timeStampPvt = userPvt;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

asynStatus asynMgrRegisterTimeStampSource(asynUser *pasynUser, void *userPvt,
                                          timeStampCallback callback)
{
    /* NULL is refused here because a stored NULL means "use the current time"; unregistering is
       the way to get that. */
    if (!callback) {
        asynMgrSetError(pasynUser,
                        "asynManager:registerTimeStampSource callback is NULL");
        return asynError;
    }
    return setSource(pasynUser, userPvt, callback, "registerTimeStampSource");
}

asynStatus asynMgrUnregisterTimeStampSource(asynUser *pasynUser)
{
    return setSource(pasynUser, NULL, NULL, "unregisterTimeStampSource");
}

/* Works in three steps: copy the source under the lock, call it unlocked, store the result under
   the lock. A source must fill the stamp, which is not initialised beforehand. */
asynStatus asynMgrUpdateTimeStamp(asynUser *pasynUser)
{
    port *pport = asynMgrUserPort(pasynUser, "updateTimeStamp");
    timeStampCallback source;
    void *sourcePvt;
    epicsTimeStamp stamp;

    if (!pport) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    source = pport->timeStampSource ? pport->timeStampSource : currentTime;
    sourcePvt = pport->timeStampPvt;
    epicsMutexUnlock(pport->asynManagerLock);
    source(sourcePvt, &stamp);  /* the source is foreign code: called unlocked */
    epicsMutexMustLock(pport->asynManagerLock);
    pport->timeStamp = stamp;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

/* Returns the stored stamp without calling the source; that happens only in
   asynMgrUpdateTimeStamp. */
asynStatus asynMgrGetTimeStamp(asynUser *pasynUser, epicsTimeStamp *pTimeStamp)
{
    port *pport = asynMgrUserPort(pasynUser, "getTimeStamp");

    if (!pport || !pTimeStamp) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    *pTimeStamp = pport->timeStamp;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

/* Stores a stamp directly. The source stays registered, so the next update overwrites this value. */
asynStatus asynMgrSetTimeStamp(asynUser *pasynUser,
                               const epicsTimeStamp *pTimeStamp)
{
    port *pport = asynMgrUserPort(pasynUser, "setTimeStamp");

    if (!pport || !pTimeStamp) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    pport->timeStamp = *pTimeStamp;
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}
