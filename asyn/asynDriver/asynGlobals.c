/* asynGlobals.c
 *
 * Manager-wide state (the port list, the global and trace locks, the timer
 * queue, the global trace settings) and the small lookups every part of the
 * manager shares.
 */
#include <stdarg.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsThread.h>
#include <epicsMutex.h>
#include <epicsTimer.h>
#include <epicsString.h>

#include "asynManagerPvt.h"

/* Reach this through asynMgrGlobals only; the locks and the timer queue do not exist before its
   first call. */
static asynGlobals globals;
static epicsThreadOnceId globalsOnce = EPICS_THREAD_ONCE_INIT;

static void globalsInit(void *unused)
{
    (void)unused;
    ellInit(&globals.portList);
    globals.lock = epicsMutexMustCreate();
    globals.traceLock = epicsMutexMustCreate();
    /* The 1 allows the queue to be shared with other code asking for the same priority, one more
       reason for short timer callbacks. */
    globals.timerQueue = epicsTimerQueueAllocate(1, epicsThreadPriorityScanLow);
    asynMgrTraceInit(&globals.trace);
    globals.autoConnectTimeout = DEFAULT_AUTOCONNECT_TIMEOUT;
}

asynGlobals *asynMgrGlobals(void)
{
    /* Threads that arrive together on first use wait here until globalsInit has finished. */
    epicsThreadOnce(&globalsOnce, globalsInit, NULL);
    return &globals;
}

port *asynMgrFindPort(const char *portName)
{
    asynGlobals *pglobals = asynMgrGlobals();
    port *pport;

    if (!portName) return NULL;
    epicsMutexMustLock(pglobals->lock);
    for (pport = (port *)ellFirst(&pglobals->portList); pport;
         pport = (port *)ellNext(&pport->node)) {
        if (strcmp(pport->portName, portName) == 0) break;
    }
    epicsMutexUnlock(pglobals->lock);
    /* NULL if the loop ran off the end of the list without a match. */
    return pport;
}

void asynMgrSetError(asynUser *pasynUser, const char *format, ...)
{
    va_list args;

    if (!pasynUser || !pasynUser->errorMessage) return;
    va_start(args, format);
    epicsVsnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                   format, args);
    va_end(args);
}

port *asynMgrUserPort(asynUser *pasynUser, const char *caller)
{
    port *pport;

    /* A NULL asynUser has no message buffer, so the caller gets NULL without any text. */
    if (!pasynUser) return NULL;
    pport = asynUserToUserPvt(pasynUser)->pport;
    if (!pport) asynMgrSetError(pasynUser,
                                "asynManager:%s not connected to a port", caller);
    return pport;
}

dpCommon *asynMgrDpCommon(userPvt *puser)
{
    /* The device comes first, since an asynUser connected to a device has its port set too. */
    if (puser->pdevice) return &puser->pdevice->dpc;
    return puser->pport ? &puser->pport->dpc : NULL;
}

int asynMgrIsPortThread(port *pport)
{
    /* The first test makes the answer 0 for a port without a thread. */
    return pport->threadId && pport->threadId == epicsThreadGetIdSelf();
}

int asynMgrIsUsable(dpCommon *pdpCommon)
{
    port *pport = pdpCommon->pport;

    /* A device needs its port connected as well as itself; for the port both tests read the same
       flag. */
    if (!pport->dpc.connected) return 0;
    return pdpCommon->connected;
}

/* Same order as asynStatus, whose values index this table. */
static const char *statusNames[] = {
    "asynSuccess", "asynTimeout", "asynOverflow", "asynError",
    "asynDisconnected", "asynDisabled", "asynParamAlreadyExists",
    "asynParamNotFound", "asynParamWrongType", "asynParamBadIndex",
    "asynParamUndefined", "asynParamInvalidList"
};

const char *asynMgrStrStatus(asynStatus status)
{
    if ((int)status < 0 ||
        (size_t)status >= sizeof(statusNames) / sizeof(statusNames[0]))
        return "asyn????";
    return statusNames[status];
}

static const char *exceptionNames[] = { ASYN_EXCEPTION_STRINGS };

const char *asynExceptionToString(asynException exception)
{
    if ((int)exception < 0 ||
        (size_t)exception >= sizeof(exceptionNames) / sizeof(exceptionNames[0]))
        return "asynException????";
    return exceptionNames[exception];
}
