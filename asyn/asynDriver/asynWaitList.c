/* asynWaitList.c
 *
 * Lets any number of threads wait for a change of state guarded by a
 * port's manager lock (connection, end of an exception delivery, end of a
 * callback, end of an interrupt walk). Each waiter sleeps on an event of its
 * own, so waking all of them needs no polling.
 */
#include <ellLib.h>
#include <epicsEvent.h>
#include <epicsMutex.h>

#include "asynManagerPvt.h"

typedef struct waiter {
    ELLNODE      node;
    epicsEventId wake;
} waiter;

/* Caller holds lock; it is released while waiting and held again on return.
 * Returns 1 if woken, 0 on timeout (timeout < 0 waits forever). */
static int waitOn(waitList *plist, epicsMutexId lock, double timeout)
{
    waiter self;
    epicsEventStatus status;
    int woken;

    self.wake = epicsEventMustCreate(epicsEventEmpty);
    ellAdd(&plist->waiters, &self.node);
    epicsMutexUnlock(lock);
    if (timeout < 0) {
        epicsEventMustWait(self.wake);
        status = epicsEventOK;
    } else {
        status = epicsEventWaitWithTimeout(self.wake, timeout);
    }
    epicsMutexMustLock(lock);
    woken = (status == epicsEventOK);
    if (!woken) {
        /* A wake-up may have raced with the timeout: it removed us already */
        if (epicsEventTryWait(self.wake) == epicsEventOK) woken = 1;
        else ellDelete(&plist->waiters, &self.node);
    }
    epicsEventDestroy(self.wake);
    return woken;
}

void asynMgrWait(waitList *plist, epicsMutexId lock)
{
    waitOn(plist, lock, -1.0);
}

int asynMgrWaitTimeout(waitList *plist, epicsMutexId lock, double timeout)
{
    return waitOn(plist, lock, timeout < 0 ? 0 : timeout);
}

/* Caller holds the lock the waiters wait with */
void asynMgrWakeAll(waitList *plist)
{
    waiter *pwaiter;

    while ((pwaiter = (waiter *)ellGet(&plist->waiters)))
        epicsEventMustTrigger(pwaiter->wake);
}
