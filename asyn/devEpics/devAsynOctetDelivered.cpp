/* devAsynOctetDelivered.cpp
 *
 * Values the driver's octet callbacks deliver: an I/O Intr read record is
 * scanned for each, and a Write record with asyn:READBACK takes each instead
 * of writing. The callback queues a copy (the latest only, or up to
 * asyn:FIFO of them); the processing that follows takes it.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>

#include <alarm.h>
#include <dbAccess.h>
#include <recGbl.h>

#include "devAsynOctet.h"

namespace devAsyn {

long OctetBinding::takeDelivered()
{
    Delivered entry;
    {
        epicsGuard<epicsMutex> guard(deliveredLock);
        entry = delivered.front();
        delivered.pop_front();
    }
    if (entry.status != asynSuccess) {
        raiseAlarm(entry.status, entry.alarmStatus, entry.alarmSeverity, false);
        return -1;
    }
    storeReply(entry.data.empty() ? "" : &entry.data[0], entry.data.size(), entry.truncated);
    setDeviceTime(entry.time);
    raiseAlarm(asynSuccess, entry.alarmStatus, entry.alarmSeverity, false);
    return 0;
}

void OctetBinding::interruptCallback(void *userPvt, asynUser *pasynUser, char *data,
                                     size_t numchars, int eomReason)
{
    OctetBinding *self = static_cast<OctetBinding *>(userPvt);
    (void)eomReason;

    if (!interruptAccept)
        return;
    /* Kept as delivered, up to the room left for the record's NUL, so that
     * NORD counts a string parameter's NUL as a read of it does; only
     * characters that do not fit make it truncated */
    size_t room = self->buffer.size - 1;
    size_t text = numchars > 0 && data[numchars - 1] == 0 ? numchars - 1 : numchars;
    Delivered entry;
    entry.truncated = text > room;
    entry.data.assign(data, data + (numchars < room ? numchars : room));
    entry.status = (asynStatus)pasynUser->auxStatus;
    entry.time = pasynUser->timestamp;
    entry.alarmStatus = pasynUser->alarmStatus;
    entry.alarmSeverity = pasynUser->alarmSeverity;
    /* One scan per waiting entry: an entry that replaces an unscanned one
     * (or pushes out the oldest) rides on the scan already requested. */
    bool needScan;
    {
        epicsGuard<epicsMutex> guard(self->deliveredLock);
        needScan = self->keepOnlyLatest ? self->delivered.empty()
                                        : self->delivered.size() < self->deliveredMax;
        if (self->keepOnlyLatest)
            self->delivered.clear();
        else if (!needScan)
            self->delivered.pop_front();
        self->delivered.push_back(entry);
    }
    if (self->readbackTag)
        self->requestReadback();
    else if (needScan)
        scanIoRequest(self->ioScan);
}

bool OctetBinding::hasQueued()
{
    epicsGuard<epicsMutex> guard(deliveredLock);
    return !delivered.empty();
}

void OctetBinding::discardQueued()
{
    epicsGuard<epicsMutex> guard(deliveredLock);
    if (!delivered.empty())
        delivered.pop_front();
}

bool OctetBinding::registerInterrupts()
{
    if (interruptPvt)
        return true;
    if (poctet->registerInterruptUser(drvPvt(), pasynUser, interruptCallback, this,
                                      &interruptPvt) != asynSuccess) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s: cannot register for interrupts: %s\n",
                  prec->name, pasynUser->errorMessage);
        interruptPvt = 0;
        return false;
    }
    return true;
}

long OctetBinding::ioIntrInfo(int cmd, IOSCANPVT *ppvt)
{
    *ppvt = ioScan;
    if (!usable())
        return 0;
    if (cmd == 0)
        return registerInterrupts() ? 0 : -1;
    if (interruptPvt) {
        poctet->cancelInterruptUser(drvPvt(), pasynUser, interruptPvt);
        interruptPvt = 0;
    }
    return 0;
}

} // namespace devAsyn
