/* asynPortDriver's callback thread. Parameters set before the IOC accepts interrupts stay
 * in their changed sets (callParamCallbacks publishes nothing until then); once interrupts
 * are accepted this thread publishes every address once and ends. PINI is no substitute:
 * processing I/O Intr records at init would desynchronise device support's value queues. */
#include <algorithm>
#include <vector>
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <dbAccessDefs.h>
#include <epicsEvent.h>
#include <epicsMutex.h>
#include <epicsThread.h>
#include <initHooks.h>

#include "asynPortDriver.h"

namespace {

/* The wake-up events of the callback threads still waiting for interrupts to be accepted.
 * Lock order: waitersLock is taken alone, never with a driver lock. */
epicsThreadOnceId waitersOnce = EPICS_THREAD_ONCE_INIT;
epicsMutexId waitersLock;
std::vector<epicsEventId> *waiters;

void wakeWaiters(initHookState state)
{
    if (state != initHookAfterInterruptAccept)
        return;
    epicsMutexMustLock(waitersLock);
    for (size_t i = 0; i < waiters->size(); i++)
        epicsEventMustTrigger((*waiters)[i]);
    epicsMutexUnlock(waitersLock);
}

void initWaiters(void *)
{
    waitersLock = epicsMutexMustCreate();
    waiters = new std::vector<epicsEventId>;
    initHookRegister(wakeWaiters);
}

/* Interrupts are accepted after the IOC sets interruptAccept and before it runs the hook,
 * so a thread that sees it clear while registered is woken by the hook */
void addWaiter(epicsEventId wake)
{
    epicsMutexMustLock(waitersLock);
    waiters->push_back(wake);
    if (interruptAccept)
        epicsEventMustTrigger(wake);
    epicsMutexUnlock(waitersLock);
}

void removeWaiter(epicsEventId wake)
{
    epicsMutexMustLock(waitersLock);
    waiters->erase(std::remove(waiters->begin(), waiters->end(), wake), waiters->end());
    epicsMutexUnlock(waitersLock);
}

void runCallbackTask(void *driver)
{
    static_cast<asynPortDriver *>(driver)->callbackTask();
}

} /* namespace */

/* A port created once interrupts are accepted has nothing deferred to publish; a thread
 * publishing at once would also race with the derived class's constructor */
void asynPortDriver::startCallbackThread()
{
    if (interruptAccept)
        return;
    epicsThreadOnce(&waitersOnce, initWaiters, 0);
    callbackThreadWake = epicsEventMustCreate(epicsEventEmpty);
    epicsThreadOpts opts = EPICS_THREAD_OPTS_INIT;
    opts.priority = epicsThreadPriorityMedium;
    opts.stackSize = epicsThreadGetStackSize(epicsThreadStackMedium);
    opts.joinable = 1;
    callbackThreadId = epicsThreadCreateOpt("asynPortDriverCallback", runCallbackTask, this, &opts);
    if (!callbackThreadId)
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "asynPortDriver:startCallbackThread: port %s: cannot start the callback thread\n", portName);
}

void asynPortDriver::stopCallbackThread()
{
    if (!callbackThreadId)
        return;
    lock();
    callbackThreadStop = true;
    unlock();
    epicsEventMustTrigger(callbackThreadWake);
    epicsThreadMustJoin(callbackThreadId);
    callbackThreadId = 0;
    epicsEventDestroy(callbackThreadWake);
}

void asynPortDriver::callbackTask()
{
    addWaiter(callbackThreadWake);
    epicsEventMustWait(callbackThreadWake);
    removeWaiter(callbackThreadWake);

    lock();
    for (int addr = 0; addr < maxAddr && !callbackThreadStop; addr++)
        callParamCallbacks(addr, addr);
    unlock();
}
