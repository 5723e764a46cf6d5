/* asynRecordConnect.cpp
 *
 * Binding the record to PORT/ADDR/DRVINFO, and keeping its connection,
 * enable, autoconnect and trace fields in step with the port: every
 * exception of the port asks the callback task for a refresh, which copies
 * the port's state into the fields with the record locked.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>

#include <dbAccess.h>
#include <epicsStdio.h>

#include "asynRecord.h"
#include "asynDrvUser.h"
#include "asynOctet.h"
#include "asynOption.h"
#include "asynInt32.h"
#include "asynUInt32Digital.h"
#include "asynFloat64.h"
#include "asynRecordPvt.h"

namespace asynRec {

namespace {

// Ties the record to a port and copies the port's state into fields. bind starts with unbind,
// connects one asynUser for I/O and another for control requests, looks up the interfaces, and
// only then adds the callbacks and queues a first read-back. Later changes arrive as exceptions,
// which lead through requestRefresh to refresh in a callback thread. Fields are written through
// update, which posts an event only when the value differs, so repeated refreshes of an unchanged
// port stay silent.
template <typename Field>
void update(asynRecord *prec, Field &field, Field value)
{
    if (field != value) {
        field = value;
        postField(prec, &field);
    }
}

void refreshConnectionFields(State *ps)
{
    asynRecord *prec = ps->prec;
    int yesNo = 0;

    // A query that fails leaves its field as it was.
    if (pasynManager->isConnected(ps->pasynUser, &yesNo) == asynSuccess)
        update(prec, prec->cnct, (epicsEnum16)(yesNo ? 1 : 0));
    if (pasynManager->isEnabled(ps->pasynUser, &yesNo) == asynSuccess)
        update(prec, prec->enbl, (epicsEnum16)(yesNo ? 1 : 0));
    if (pasynManager->isAutoConnect(ps->pasynUser, &yesNo) == asynSuccess)
        update(prec, prec->auct, (epicsEnum16)(yesNo ? 1 : 0));
}

void refresh(CALLBACK *pcallback)
{
    State *ps = static_cast<State *>(pcallback->user);
    asynRecord *prec = ps->prec;

    dbScanLock(reinterpret_cast<dbCommon *>(prec));
    // Tested with the record locked, because an unbind may have run between the request and this
    // call.
    if (ps->bound) {
        refreshConnectionFields(ps);
        refreshTraceFields(ps);
        applyReadBack(ps);
    }
    dbScanUnlock(reinterpret_cast<dbCommon *>(prec));
}

void exceptionCallback(asynUser *pasynUser, asynException exception)
{
    (void)exception;
    // The fields need the record lock, which the thread raising the exception need not hold, so it
    // only queues the refresh.
    requestRefresh(static_cast<State *>(pasynUser->userPvt));
}

void setValidity(State *ps)
{
    asynRecord *prec = ps->prec;
    // The casts are needed: update deduces one type from both arguments, and a bare bool would not
    // match the field.
    update(prec, prec->octetiv, (epicsInt32)(ps->octet != 0));
    update(prec, prec->optioniv, (epicsInt32)(ps->option != 0));
    update(prec, prec->gpibiv, (epicsInt32)0);
    update(prec, prec->i32iv, (epicsInt32)(ps->int32 != 0));
    update(prec, prec->ui32iv, (epicsInt32)(ps->uint32 != 0));
    update(prec, prec->f64iv, (epicsInt32)(ps->float64 != 0));
}

void findInterfaces(State *ps)
{
    asynUser *pasynUser = ps->pasynUser;
    // The last argument admits interposed interfaces, so a layer placed over the driver is found
    // before the driver itself.
    ps->common = pasynManager->findInterface(pasynUser, asynCommonType, 1);
    ps->drvUser = pasynManager->findInterface(pasynUser, asynDrvUserType, 1);
    ps->option = pasynManager->findInterface(pasynUser, asynOptionType, 1);
    ps->octet = pasynManager->findInterface(pasynUser, asynOctetType, 1);
    ps->int32 = pasynManager->findInterface(pasynUser, asynInt32Type, 1);
    ps->uint32 = pasynManager->findInterface(pasynUser, asynUInt32DigitalType, 1);
    ps->float64 = pasynManager->findInterface(pasynUser, asynFloat64Type, 1);
}

void clearInterfaces(State *ps)
{
    ps->common = ps->drvUser = ps->option = ps->octet = 0;
    ps->int32 = ps->uint32 = ps->float64 = 0;
}

/* REASON from DRVINFO, or 0 without one */
void resolveReason(State *ps)
{
    asynRecord *prec = ps->prec;
    // Cleared first, so that the reason of an earlier DRVINFO does not carry over to the new
    // binding. It is cleared again when create fails, in case the driver had set it.
    ps->pasynUser->reason = 0;
    if (prec->drvinfo[0] && ps->drvUser) {
        asynDrvUser *pdrvUser = static_cast<asynDrvUser *>(ps->drvUser->pinterface);
        if (pdrvUser->create(ps->drvUser->drvPvt, ps->pasynUser, prec->drvinfo, 0, 0)
                != asynSuccess) {
            setError(prec, "drvInfo \"%s\": %s", prec->drvinfo, ps->pasynUser->errorMessage);
            ps->pasynUser->reason = 0;
        }
    }
    update(prec, prec->reason, (epicsInt32)ps->pasynUser->reason);
}

} // namespace

// Must run before the first requestRefresh; initRecord calls it ahead of bind.
void prepareRefresh(State *ps)
{
    callbackSetCallback(refresh, &ps->refreshCallback);
    callbackSetPriority(priorityLow, &ps->refreshCallback);
    callbackSetUser(ps, &ps->refreshCallback);
}

void requestRefresh(State *ps)
{
    callbackRequest(&ps->refreshCallback);
}

// May be called while unbound; then it only clears the interfaces and the fields that depend on
// them.
void unbind(State *ps)
{
    asynRecord *prec = ps->prec;

    if (ps->bound) {
        cancelInterrupt(ps);
        int wasQueued = 0;
        pasynManager->cancelRequest(ps->pasynUserControl, &wasQueued);
        // This overwrites wasQueued, so the test below concerns the I/O request alone. No
        // processing waits for a control request.
        pasynManager->cancelRequest(ps->pasynUser, &wasQueued);
        if (wasQueued && prec->pact) {
            /* The processing that waited for it completes with an error */
            ps->ioStatus = asynError;
            ps->ioError = "request cancelled: the record was disconnected";
            callbackRequestProcessCallback(&ps->ioDone, prec->prio, prec);
        }
        {
            // The cancelled request no longer reaches controlCallback, which would have cleared
            // controlQueued. Left true, it would keep queueControl from queueing anything after
            // the next bind.
            epicsGuard<epicsMutex> guard(ps->lock);
            ps->pendingOps = 0;
            ps->controlQueued = false;
            ps->optionWrites.clear();
        }
        // Removed before the disconnect, which asynManager refuses while an exception callback is
        // registered.
        pasynManager->exceptionCallbackRemove(ps->pasynUser);
        pasynManager->disconnect(ps->pasynUser);
        pasynManager->disconnect(ps->pasynUserControl);
        pasynManager->freeAsynUser(ps->pasynUserControl);
        ps->pasynUserControl = 0;
        ps->bound = false;
    }
    clearInterfaces(ps);
    setValidity(ps);
    update(prec, prec->pcnct, (epicsEnum16)0);
}

void bind(State *ps)
{
    asynRecord *prec = ps->prec;

    unbind(ps);
    if (pasynManager->connectDevice(ps->pasynUser, prec->port, prec->addr) != asynSuccess) {
        /* The next processing raises the alarm */
        setError(prec, "%s", ps->pasynUser->errorMessage);
        return;
    }
    // An asynUser can have only one request queued at a time, so control work has its own and need
    // not wait for an I/O to leave the queue.
    ps->pasynUserControl = pasynManager->createAsynUser(controlCallback, controlTimeout);
    ps->pasynUserControl->userPvt = ps;
    pasynManager->connectDevice(ps->pasynUserControl, prec->port, prec->addr);
    // Without this reason a put of CNCT could not connect a disconnected port, because its request
    // would not be run.
    ps->pasynUserControl->reason = ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED;
    int yesNo = 0;
    pasynManager->canBlock(ps->pasynUser, &yesNo);
    ps->canBlock = yesNo != 0;
    findInterfaces(ps);
    setValidity(ps);
    resolveReason(ps);
    pasynManager->exceptionCallbackAdd(ps->pasynUser, exceptionCallback);
    // Set before the calls below, since registerInterrupt and queueControl do nothing useful while
    // bound is false.
    ps->bound = true;
    update(prec, prec->pcnct, (epicsEnum16)1);
    // Called directly, because binding need not raise an exception that would lead to a refresh.
    refreshConnectionFields(ps);
    refreshTraceFields(ps);
    registerInterrupt(ps);
    queueControl(ps, opReadBack);
}

} // namespace asynRec
