/* asynShellSupport.c
 *
 * Temporary asynUsers for shell commands, and running one driver call from
 * the port's queue while the shell waits for it.
 */
#include <string.h>

#include <stdlib.h>

#include <epicsEvent.h>
#include <epicsString.h>
#include <epicsStdio.h>

#include "asynDriver.h"
#include "asynShellSupport.h"

/* Gives shell commands short-lived asynUsers and turns asyn's queued, callback-driven requests
   into a blocking call. asynShellRunQueued keeps a queuedCall on its own stack, hangs it on
   userPvt and queues the user. Then runQueuedCall or queuedCallTimeout stores a status and signals
   the event it waits on. A user that connected is disconnected and then freed, while one that
   failed to connect is only freed. */
#define QUEUE_TIMEOUT 2.0

asynUser *asynShellConnect(const char *command, const char *portName, int addr)
{
    asynUser *pasynUser;

    if (!portName || !*portName) {
        printf("%s: no port name given\n", command);
        return NULL;
    }
    pasynUser = pasynManager->createAsynUser(0, 0);
    if (pasynManager->connectDevice(pasynUser, portName, addr) != asynSuccess) {
        printf("%s: %s\n", command, pasynUser->errorMessage);
        pasynManager->freeAsynUser(pasynUser);
        return NULL;
    }
    return pasynUser;
}

void asynShellRelease(asynUser *pasynUser)
{
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
}

typedef struct queuedCall {
    asynShellQueuedCall call;
    void               *arg;
    asynInterface      *pinterface;
    epicsEventId        done;
    asynStatus          status;
} queuedCall;

static void runQueuedCall(asynUser *pasynUser)
{
    queuedCall *pcall = (queuedCall *)pasynUser->userPvt;

    pcall->status = pcall->call(pasynUser, pcall->pinterface->pinterface,
                                pcall->pinterface->drvPvt, pcall->arg);
    /* The status is stored before the signal, because the waiter reads it as soon as it wakes and
       its stack frame, which holds this struct, then goes away. */
    epicsEventSignal(pcall->done);
}

static void queuedCallTimeout(asynUser *pasynUser)
{
    queuedCall *pcall = (queuedCall *)pasynUser->userPvt;

    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "request timed out in the port's queue");
    pcall->status = asynTimeout;
    epicsEventSignal(pcall->done);
}

int asynShellRunQueued(const char *command, const char *portName, int addr,
                       const char *interfaceType, asynShellQueuedCall call,
                       void *arg)
{
    queuedCall context;
    asynUser *pasynUser;
    asynStatus status;

    if (!portName || !*portName) {
        printf("%s: no port name given\n", command);
        return -1;
    }
    pasynUser = pasynManager->createAsynUser(runQueuedCall, queuedCallTimeout);
    if (pasynManager->connectDevice(pasynUser, portName, addr) != asynSuccess) {
        printf("%s: %s\n", command, pasynUser->errorMessage);
        pasynManager->freeAsynUser(pasynUser);
        return -1;
    }
    context.pinterface = pasynManager->findInterface(pasynUser, interfaceType, 1);
    if (!context.pinterface) {
        printf("%s: port %s has no %s interface\n", command, portName, interfaceType);
        asynShellRelease(pasynUser);
        return -1;
    }
    context.call = call;
    context.arg = arg;
    context.status = asynSuccess;
    context.done = epicsEventMustCreate(epicsEventEmpty);
    /* The whole context is filled in before queueRequest, since a port that cannot block runs the
       callback before queueRequest returns. */
    pasynUser->userPvt = &context;
    pasynUser->reason = ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED;
    pasynUser->timeout = QUEUE_TIMEOUT;
    status = pasynManager->queueRequest(pasynUser, asynQueuePriorityConnect,
                                        QUEUE_TIMEOUT);
    if (status == asynSuccess) {
        /* This wait has no limit of its own. QUEUE_TIMEOUT bounds the time spent in the queue, not
           the time the call takes once it has started. */
        epicsEventMustWait(context.done);
        status = context.status;
    }
    if (status != asynSuccess)
        printf("%s: port %s addr %d: %s\n", command, portName, addr,
               pasynUser->errorMessage);
    /* The error text lives in the asynUser, so it is printed before this release. */
    asynShellRelease(pasynUser);
    epicsEventDestroy(context.done);
    return status == asynSuccess ? 0 : -1;
}

/* The caller frees the result. The length goes back separately because an escape such as \x00 puts
   a zero byte inside the data. Typed as a\r\n, the text has 5 characters, so 6 bytes are allocated
   and *plen becomes 3. */
char *asynShellTranslateEscapes(const char *text, size_t *plen)
{
    /* The raw form is never longer than the escaped form */
    size_t size = strlen(text) + 1;
    char *raw = (char *)malloc(size);

    if (!raw)
        return NULL;
    *plen = (size_t)epicsStrnRawFromEscaped(raw, size, text, size - 1);
    raw[*plen] = 0;
    return raw;
}
