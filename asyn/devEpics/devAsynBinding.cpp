/* devAsynBinding.cpp: linking a record to an asyn port, queued I/O and alarms. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <stdlib.h>
#include <string.h>

#include <dbAccess.h>
#include <dbStaticLib.h>
#include <errlog.h>
#include <recGbl.h>
#include <epicsString.h>
#include <epicsGuard.h>

#include "asynDrvUser.h"
#include "asynEpicsUtils.h"
#include "devAsynBinding.h"

namespace devAsyn {

// Ties one record to one asyn port address and carries its I/O there and back. connect parses the
// link, connects, gives drvInfo to the driver and finds the interface; a failure at any step ends
// in disable. queueIo hands the asynUser to the port, where processCallback finds the binding
// again through userPvt and runs the subclass's performIo. On a can-block port the completion
// callback then processes the record a second time. Values pushed by the driver come in
// separately: requestReadback schedules readbackCallback, which processes the record under its
// lock.
Binding::Binding(dbCommon *prec_, bool isOutput_)
    : prec(prec_), isOutput(isOutput_), pasynUser(0), pinterface(0), port(0), drvInfo(0),
      addr(0), hasMask(false), mask(0), canBlock(false), connected(false), ioScan(0),
      readbackPending(false), readbackQueued(false), lastQueueStatus(asynSuccess),
      lastIoStatus(asynSuccess)
{
    // Only readbackRequest gets its function and user here; completion is filled in at each use by
    // callbackRequestProcessCallback.
    memset(&completion, 0, sizeof completion);
    memset(&readbackRequest, 0, sizeof readbackRequest);
    callbackSetCallback(readbackCallback, &readbackRequest);
    callbackSetUser(this, &readbackRequest);
    // PRIO is read once for readbacks, whereas processCallback reads it afresh for each
    // completion.
    callbackSetPriority(prec->prio, &readbackRequest);
    scanIoInit(&ioScan);
    pasynUser = pasynManager->createAsynUser(processCallback, 0);
    pasynUser->userPvt = this;
    pasynUser->timeout = 1.0;
    pasynUser->alarmStatus = 0;
    pasynUser->alarmSeverity = 0;
}

Binding::~Binding()
{
    // The link parser allocated port and drvInfo, so its own routine releases them; it takes the
    // asynUser, which therefore goes last.
    pasynEpicsUtils->parseLinkFree(pasynUser, &port, &drvInfo);
    pasynManager->freeAsynUser(pasynUser);
}

void Binding::disable(const char *why)
{
    errlogPrintf("%s: %s\n", prec->name, why);
    connected = false;
    prec->pact = 1;
    /* The record never processes, so the alarm is made visible directly. */
    recGblSetSevr(prec, LINK_ALARM, INVALID_ALARM);
    // recGblSetSevr sets just NSTA and NSEV; the move to STAT and SEVR normally happens at the end
    // of processing.
    prec->stat = prec->nsta;
    prec->sevr = prec->nsev;
}

/* Which of the two link forms to parse: asynInt32 accepts both, told apart by the text. */
static LinkForm formOf(DBLINK *plink, LinkForm form)
{
    if (form != linkAsynOrMask) return form;
    // The link value is a union, so its string is read only for INST_IO; other link types fall
    // through to the plain form.
    const char *text = plink->type == INST_IO ? plink->value.instio.string : 0;
    return text && strstr(text, "asynMask(") ? linkAsynMask : linkAsyn;
}

bool Binding::connectPort(DBLINK *plink, LinkForm form)
{
    asynStatus status;
    if (formOf(plink, form) == linkAsynMask) {
        status = pasynEpicsUtils->parseLinkMask(pasynUser, plink, &port, &addr, &mask, &drvInfo);
        // Stays false for the plain form, which is how Int32Binding::init knows that there is no
        // bit count to use.
        hasMask = status == asynSuccess;
    } else {
        status = pasynEpicsUtils->parseLink(pasynUser, plink, &port, &addr, &drvInfo);
    }
    if (status != asynSuccess) {
        char why[256];
        epicsSnprintf(why, sizeof why, "bad link: %s", pasynUser->errorMessage);
        disable(why);
        return false;
    }
    status = pasynManager->connectDevice(pasynUser, port, addr);
    if (status != asynSuccess) {
        char why[256];
        epicsSnprintf(why, sizeof why, "cannot connect to port \"%s\" address %d: %s",
                      port, addr, pasynUser->errorMessage);
        disable(why);
        return false;
    }
    int yesNo = 0;
    pasynManager->canBlock(pasynUser, &yesNo);
    canBlock = yesNo != 0;
    return true;
}

/* drvInfo names the driver's parameter; without asynDrvUser (or drvInfo) the reason stays 0. */
bool Binding::resolveDrvInfo()
{
    asynInterface *pdrvUser = pasynManager->findInterface(pasynUser, asynDrvUserType, 1);
    if (!pdrvUser || !drvInfo) return true;
    asynDrvUser *pif = static_cast<asynDrvUser *>(pdrvUser->pinterface);
    // The driver stores its parameter number in pasynUser->reason, which later calls with this
    // asynUser carry, so this has to come before any I/O.
    asynStatus status = pif->create(pdrvUser->drvPvt, pasynUser, drvInfo, 0, 0);
    if (status == asynSuccess) return true;
    char why[256];
    epicsSnprintf(why, sizeof why, "port \"%s\" address %d rejects drvInfo \"%s\": %s",
                  port, addr, drvInfo, pasynUser->errorMessage);
    disable(why);
    return false;
}

// The order is fixed: drvInfo and the interface are both looked up on the port that connectPort
// attached to the asynUser. connected turns true only once pinterface is set, so callers must
// check usable() before drvPvt() or table(), which dereference it.
bool Binding::connect(DBLINK *plink, LinkForm form, const char *interfaceType, DrvInfoUse drvInfoUse)
{
    if (!connectPort(plink, form)) return false;
    if (drvInfoUse == drvInfoToDriver && !resolveDrvInfo()) return false;
    pinterface = pasynManager->findInterface(pasynUser, interfaceType, 1);
    if (!pinterface) {
        char why[256];
        epicsSnprintf(why, sizeof why, "port \"%s\" does not provide interface %s",
                      port, interfaceType);
        disable(why);
        return false;
    }
    connected = true;
    return true;
}

const char *Binding::infoTag(const char *name) const
{
    DBENTRY entry;
    const char *value = 0;
    dbInitEntry(pdbbase, &entry);
    if (dbFindRecord(&entry, prec->name) == 0 && dbFindInfo(&entry, name) == 0)
        value = dbGetInfoString(&entry);
    // The string belongs to the loaded database, not to the entry, so the returned pointer
    // outlives this call.
    dbFinishEntry(&entry);
    return value;
}

int Binding::infoTagCount(const char *name, int dflt) const
{
    const char *text = infoTag(name);
    if (!text) return dflt;
    char *end;
    // Base 0 also takes hexadecimal, so "0x10" gives 16. Zero is accepted because asyn:READBACK
    // uses it for off, and the upper limit keeps the cast to int from overflowing.
    long count = strtol(text, &end, 0);
    if (end == text || count < 0 || count > 1000000) {
        errlogPrintf("%s: info(%s, \"%s\") is not a count; using %d\n", prec->name, name, text, dflt);
        return dflt;
    }
    return (int)count;
}

void Binding::raiseAlarm(asynStatus status, int alarmStatus, int alarmSeverity,
                         bool writeDirection) const
{
    epicsAlarmCondition stat = (epicsAlarmCondition)alarmStatus;
    epicsAlarmSeverity sevr = (epicsAlarmSeverity)alarmSeverity;
    pasynEpicsUtils->asynStatusToEpicsAlarm(status, writeDirection ? epicsAlarmWrite : epicsAlarmRead,
                                            &stat, epicsSevInvalid, &sevr);
    // recGblSetSevr keeps the highest severity of this processing, so a milder alarm raised here
    // cannot replace a worse one.
    if (sevr != epicsSevNone) recGblSetSevr(prec, stat, sevr);
}

void Binding::processCallback(asynUser *pasynUser)
{
    Binding *self = static_cast<Binding *>(pasynUser->userPvt);
    // The driver reports alarms through these two fields; without the reset, an alarm from the
    // previous I/O would be taken for a new one.
    pasynUser->alarmStatus = 0;
    pasynUser->alarmSeverity = 0;
    self->performIo();
    // On a port that cannot block this runs inside queueRequest, and the record finishes in the
    // same pass without a callback.
    if (self->canBlock)
        callbackRequestProcessCallback(&self->completion, self->prec->prio, self->prec);
}

asynStatus Binding::queueIo(asynQueuePriority priority)
{
    if (canBlock) prec->pact = 1;
    // Zero sets no limit on the wait in the queue, which fits an asynUser created without a
    // timeout callback.
    asynStatus status = pasynManager->queueRequest(pasynUser, priority, 0.0);
    if (status != asynSuccess) {
        // No completion follows a refused request, so a PACT left set would keep the record busy
        // for good.
        prec->pact = 0;
        /* Said once per change of the failure, not at every processing. */
        if (status != lastQueueStatus)
            asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s: queueRequest failed: %s\n",
                      prec->name, pasynUser->errorMessage);
    }
    lastQueueStatus = status;
    return status;
}

// Merges bursts: three values queued before the callback thread runs make one request, and
// readbackCallback drains all three. The request is made after guard is released, because
// callbackRequest takes locks of its own.
void Binding::requestReadback()
{
    {
        epicsGuard<epicsMutex> g(guard);
        if (readbackQueued) return;
        readbackQueued = true;
    }
    callbackRequest(&readbackRequest);
}

void Binding::readbackCallback(CALLBACK *pcb)
{
    void *user;
    callbackGetUser(user, pcb);
    Binding *self = static_cast<Binding *>(user);
    dbCommon *prec = self->prec;
    dbScanLock(prec);
    {
        epicsGuard<epicsMutex> g(self->guard);
        // Cleared before the queue is drained, so a value arriving during the loop makes a new
        // request. Cleared afterwards, a value that came just after the last hasQueued would be
        // left without a callback.
        self->readbackQueued = false;
    }
    // PACT is set while a write is in progress, and in a disabled record, so the loop then leaves
    // the queue alone.
    while (!prec->pact && self->hasQueued()) {
        self->readbackPending = true;
        dbProcess(prec);
        if (self->readbackPending) {   /* the record did not process (disabled): drop it */
            self->readbackPending = false;
            // Values left in the queue would keep hasQueued true and the loop running with the
            // record lock held.
            self->discardQueued();
        }
    }
    dbScanUnlock(prec);
}

void Binding::traceError(const char *what) const
{
    asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s: %s: %s\n", prec->name, what, pasynUser->errorMessage);
}

void Binding::traceIoStatus(asynStatus status, const char *what)
{
    // For timeout, timeout, error, success, timeout, the first, third and fifth are printed:
    // success is remembered too, so a failure after it counts as new.
    if (status != asynSuccess && status != lastIoStatus) traceError(what);
    lastIoStatus = status;
}

} // namespace devAsyn
