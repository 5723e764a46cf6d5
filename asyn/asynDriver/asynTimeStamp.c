/* asynTimeStamp.c
 *
 * A port's time stamp and its source: the current time unless a driver or
 * the shell registers a function of its own. The time stamp is written under
 * the manager lock and read without it (every publication reads it): a
 * reader that meets a write under way retries, and after a few tries reads
 * under the lock.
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

/* Manager lock held */
static void writeTimeStamp(port *pport, const epicsTimeStamp *pTimeStamp)
{
    unsigned changes = pport->timeStampChanges;

    __atomic_store_n(&pport->timeStampChanges, changes + 1, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    __atomic_store_n(&pport->timeStamp.secPastEpoch, pTimeStamp->secPastEpoch, __ATOMIC_RELAXED);
    __atomic_store_n(&pport->timeStamp.nsec, pTimeStamp->nsec, __ATOMIC_RELAXED);
    __atomic_store_n(&pport->timeStampChanges, changes + 2, __ATOMIC_RELEASE);
}

/* A reader that keeps meeting writes (a writer preempted mid-write) waits for
 * the manager lock instead of spinning */
static void readTimeStamp(port *pport, epicsTimeStamp *pTimeStamp)
{
    int tries;

    for (tries = 0; tries < 3; tries++) {
        unsigned changes = __atomic_load_n(&pport->timeStampChanges, __ATOMIC_ACQUIRE);
        pTimeStamp->secPastEpoch = __atomic_load_n(&pport->timeStamp.secPastEpoch, __ATOMIC_RELAXED);
        pTimeStamp->nsec = __atomic_load_n(&pport->timeStamp.nsec, __ATOMIC_RELAXED);
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        if (!(changes & 1) && changes == __atomic_load_n(&pport->timeStampChanges, __ATOMIC_RELAXED))
            return;
    }
    epicsMutexMustLock(pport->asynManagerLock);
    *pTimeStamp = pport->timeStamp;
    epicsMutexUnlock(pport->asynManagerLock);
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
    writeTimeStamp(pport, &stamp);
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}

asynStatus asynMgrGetTimeStamp(asynUser *pasynUser, epicsTimeStamp *pTimeStamp)
{
    port *pport = asynMgrUserPort(pasynUser, "getTimeStamp");

    if (!pport || !pTimeStamp) return asynError;
    readTimeStamp(pport, pTimeStamp);
    return asynSuccess;
}

asynStatus asynMgrSetTimeStamp(asynUser *pasynUser,
                               const epicsTimeStamp *pTimeStamp)
{
    port *pport = asynMgrUserPort(pasynUser, "setTimeStamp");

    if (!pport || !pTimeStamp) return asynError;
    epicsMutexMustLock(pport->asynManagerLock);
    writeTimeStamp(pport, pTimeStamp);
    epicsMutexUnlock(pport->asynManagerLock);
    return asynSuccess;
}
