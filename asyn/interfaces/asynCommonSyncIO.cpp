/* asynCommonSyncIO: connect, disconnect and report a port or device from the
 * caller's thread. Connecting works on a port that is not yet connected, so
 * connectDevice/disconnectDevice queue a Connect-priority request (as the
 * manager's own connect does) and wait for it; report is called directly. */
#include <epicsEvent.h>

#include "asynCommonSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;

namespace {

const char *const helper = asynCommonSyncIOType;

/* Used when the asynUser has no timeout of its own */
const double defaultQueueTimeout = 2.0;

/* The request in flight, in pasynUser->userData while it is queued */
struct QueuedCall {
    epicsEventId done;
    asynStatus status;
    bool connect;
};

void processCallback(asynUser *pasynUser)
{
    QueuedCall *pcall = static_cast<QueuedCall *>(pasynUser->userData);
    Connection *pconnection = static_cast<Connection *>(pasynUser->userPvt);
    asynCommon *pcommon =
        static_cast<asynCommon *>(pconnection->pasynCommon->pinterface);
    if (pcall->connect)
        pcall->status = asynSyncIO::invoke(pasynUser, pconnection, "connect",
                                           pcommon->connect);
    else
        pcall->status = asynSyncIO::invoke(pasynUser, pconnection, "disconnect",
                                           pcommon->disconnect);
    epicsEventSignal(pcall->done);
}

void timeoutCallback(asynUser *pasynUser)
{
    QueuedCall *pcall = static_cast<QueuedCall *>(pasynUser->userData);
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s: %s request timed out in the queue", helper,
                  pcall->connect ? "connect" : "disconnect");
    pcall->status = asynTimeout;
    epicsEventSignal(pcall->done);
}

asynStatus queueCommonCall(asynUser *pasynUser, bool connect)
{
    if (!asynSyncIO::connection(pasynUser)) return asynError;
    QueuedCall call = { epicsEventCreate(epicsEventEmpty), asynSuccess, connect };
    if (!call.done) return asynError;
    int savedReason = pasynUser->reason;
    pasynUser->userData = &call;
    pasynUser->reason = ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED;
    double timeout = pasynUser->timeout > 0 ? pasynUser->timeout
                                            : defaultQueueTimeout;
    asynStatus status = pasynManager->queueRequest(
        pasynUser, asynQueuePriorityConnect, timeout);
    /* One of the two callbacks always runs once the request is queued */
    if (status == asynSuccess) {
        epicsEventMustWait(call.done);
        status = call.status;
    }
    pasynUser->reason = savedReason;
    pasynUser->userData = 0;
    epicsEventDestroy(call.done);
    return status;
}

asynStatus connect(const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo)
{
    return asynSyncIO::connect(helper, asynCommonType, port, addr, ppasynUser,
                               drvInfo, processCallback, timeoutCallback);
}

asynStatus disconnect(asynUser *pasynUser)
{
    return asynSyncIO::disconnect(pasynUser);
}

asynStatus connectDevice(asynUser *pasynUser)
{
    return queueCommonCall(pasynUser, true);
}

asynStatus disconnectDevice(asynUser *pasynUser)
{
    return queueCommonCall(pasynUser, false);
}

asynStatus report(asynUser *pasynUser, FILE *fd, int details)
{
    Connection *pconnection = asynSyncIO::connection(pasynUser);
    if (!pconnection) return asynError;
    asynCommon *pcommon =
        static_cast<asynCommon *>(pconnection->pasynCommon->pinterface);
    if (!pcommon->report)
        return asynSyncIO::notSupported(pasynUser, pconnection, "report");
    pcommon->report(pconnection->pasynCommon->drvPvt, fd ? fd : stdout,
                    details);
    return asynSuccess;
}

asynCommonSyncIO commonSyncIO = {
    connect, disconnect, connectDevice, disconnectDevice, report
};

} // namespace

asynCommonSyncIO *pasynCommonSyncIO = &commonSyncIO;
