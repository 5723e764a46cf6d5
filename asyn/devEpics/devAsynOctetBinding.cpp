/* devAsynOctetBinding.cpp
 *
 * The I/O of octet device support. The port thread (or, on a port that
 * cannot block, the processing thread) works only on the binding's own
 * buffer; the record's fields are read before the request is queued and
 * written when it completes, so a failed read leaves the record's value as
 * it was and a reply longer than the record's buffer is cut, never written
 * past it.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>

#include <alarm.h>
#include <dbAccess.h>
#include <dbEvent.h>
#include <epicsString.h>
#include <recGbl.h>

#include "asynEpicsUtils.h"
#include "asynOctetSyncIO.h"
#include "devAsynOctet.h"

namespace devAsyn {

OctetBinding::OctetBinding(dbCommon *prec_, OctetKind kind_, const OctetBuffer &buffer_)
    : Binding(prec_, kind_ == octetWrite), kind(kind_), buffer(buffer_), poctet(0),
      interruptPvt(0), ioStatus(asynSuccess), requested(0), written(0), transferred(0),
      truncated(false), failedInWrite(false), deliveredMax(1), keepOnlyLatest(true),
      readbackTag(false)
{
    memset(&sourcePv, 0, sizeof sourcePv);
}

bool OctetBinding::prepareCommand()
{
    if (!drvInfo || !*drvInfo) {
        disable("asynOctetCmdResponse needs the command after the link's ')'");
        return false;
    }
    std::vector<char> raw(strlen(drvInfo) + 1);
    int len = epicsStrnRawFromEscaped(&raw[0], raw.size(), drvInfo, raw.size() - 1);
    command.assign(&raw[0], (size_t)len);
    return true;
}

bool OctetBinding::prepareSourcePv()
{
    if (!drvInfo || dbNameToAddr(drvInfo, &sourcePv) != 0) {
        char why[256];
        epicsSnprintf(why, sizeof why, "asynOctetWriteRead: PV \"%s\" not found",
                      drvInfo ? drvInfo : "");
        disable(why);
        return false;
    }
    return true;
}

bool OctetBinding::init(DBLINK *plink)
{
    /* CmdResponse and WriteRead use DRVINFO themselves; it is not a name the
     * driver knows */
    bool ownDrvInfo = kind == octetCmdResponse || kind == octetWriteRead;
    if (!connect(plink, linkAsyn, asynOctetType, ownDrvInfo ? drvInfoOwn : drvInfoToDriver))
        return false;
    poctet = static_cast<asynOctet *>(table());
    if (buffer.size < 1) {
        disable("the record's buffer has no room");
        return false;
    }
    io.resize(buffer.size);
    if (kind == octetCmdResponse && !prepareCommand())
        return false;
    if (kind == octetWriteRead && !prepareSourcePv())
        return false;
    int fifo = infoTagCount("asyn:FIFO", 0);
    keepOnlyLatest = fifo == 0;
    deliveredMax = fifo > 0 ? (size_t)fifo : 1;
    if (kind == octetWrite) {
        if (infoTagCount("asyn:INITIAL_READBACK", 0) != 0)
            readInitial();
        readbackTag = infoTagCount("asyn:READBACK", 0) != 0;
        if (readbackTag)
            registerInterrupts();
    }
    return true;
}

/* The driver's value at init; a failure leaves the record's own */
void OctetBinding::readInitial()
{
    size_t nread = 0;
    int eomReason = 0;
    asynStatus status = pasynOctetSyncIO->readOnce(port, addr, &io[0], io.size(),
                                                   pasynUser->timeout, &nread, &eomReason,
                                                   drvInfo);
    bool cut;
    nread = fitReply(nread, &cut);
    if (status == asynSuccess)
        storeReply(&io[0], nread, false);
}

/* A read is given the record's whole buffer, as a string parameter's length
 * counts its terminating NUL. A reply that fills it gives up its last byte
 * to the NUL; when that byte was a character, the reply is flagged as cut. */
size_t OctetBinding::fitReply(size_t nread, bool *cut) const
{
    *cut = false;
    if (nread < io.size())
        return nread;
    *cut = io[io.size() - 1] != 0;
    return io.size() - 1;
}

size_t OctetBinding::outputLength() const
{
    size_t limit = buffer.length ? *buffer.length : buffer.size;
    if (limit > buffer.size)
        limit = buffer.size;
    const void *nul = memchr(buffer.data, 0, limit);
    return nul ? (size_t)((const char *)nul - buffer.data) : limit;
}

/* The value of the WriteRead source PV, with its escapes translated. The
 * other record is read without taking its lock: taking a second lock set
 * while this record's is held could deadlock, and a string read at worst
 * sees a value being replaced. */
bool OctetBinding::fetchSourcePv()
{
    char value[MAX_STRING_SIZE + 1];
    long options = 0, nRequest = 1;

    memset(value, 0, sizeof value);
    if (dbGet(&sourcePv, DBR_STRING, value, &options, &nRequest, 0) != 0) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s: cannot read PV %s\n", prec->name, drvInfo);
        return false;
    }
    char raw[MAX_STRING_SIZE + 1];
    int len = epicsStrnRawFromEscaped(raw, sizeof raw, value, strlen(value));
    command.assign(raw, (size_t)len);
    return true;
}

asynStatus OctetBinding::writeBytes(const char *data, size_t len)
{
    size_t nwritten = 0;

    requested = len;
    asynStatus status = poctet->write(drvPvt(), pasynUser, data, len, &nwritten);
    written = nwritten;
    if (status != asynSuccess)
        failedInWrite = true;
    else
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, data, nwritten, "%s: wrote\n", prec->name);
    return status;
}

/* Reads into the record's buffer; see fitReply. */
asynStatus OctetBinding::readReply()
{
    size_t nread = 0;
    int eomReason = 0;

    asynStatus status = poctet->read(drvPvt(), pasynUser, &io[0], io.size(), &nread, &eomReason);
    nread = fitReply(nread, &truncated);
    io[nread] = 0;
    transferred = nread;
    if (status == asynSuccess)
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, &io[0], nread,
                    "%s: read %lu bytes, eomReason 0x%x\n", prec->name,
                    (unsigned long)nread, eomReason);
    return status;
}

void OctetBinding::performIo()
{
    failedInWrite = false;
    truncated = false;
    written = 0;
    transferred = 0;
    switch (kind) {
    case octetCmdResponse:
    case octetWriteRead:
        ioStatus = writeBytes(command.data(), command.size());
        if (ioStatus == asynSuccess)
            ioStatus = readReply();
        break;
    case octetRead:
        ioStatus = readReply();
        break;
    case octetWrite:
        ioStatus = writeBytes(&io[0], requested);
        break;
    }
    traceIoStatus(ioStatus, failedInWrite ? "write failed" : "read failed");
}

void OctetBinding::setDeviceTime(const epicsTimeStamp &time)
{
    if (prec->tse == epicsTimeEventDeviceTime)
        prec->time = time;
}

/* Copies a reply into the record; len < buffer.size */
void OctetBinding::storeReply(const char *data, size_t len, bool cut)
{
    memcpy(buffer.data, data, len);
    buffer.data[len] = 0;
    if (buffer.length)
        *buffer.length = (epicsUInt32)len;
    if (cut) {
        asynPrint(pasynUser, ASYN_TRACE_WARNING,
                  "%s: reply longer than the record's %lu bytes, truncated\n",
                  prec->name, (unsigned long)buffer.size);
        recGblSetSevr(prec, READ_ALARM, MINOR_ALARM);
    }
    prec->udf = 0;
}

long OctetBinding::complete()
{
    if (ioStatus != asynSuccess) {
        raiseAlarm(ioStatus, pasynUser->alarmStatus, pasynUser->alarmSeverity,
                   isOutput || failedInWrite);
        return -1;
    }
    if (kind != octetRead && written < requested) {
        asynPrint(pasynUser, ASYN_TRACE_WARNING, "%s: wrote %lu of %lu bytes\n", prec->name,
                  (unsigned long)written, (unsigned long)requested);
        recGblSetSevr(prec, WRITE_ALARM, MINOR_ALARM);
    }
    if (kind != octetWrite) {
        storeReply(&io[0], transferred, truncated);
        setDeviceTime(pasynUser->timestamp);
    }
    raiseAlarm(asynSuccess, pasynUser->alarmStatus, pasynUser->alarmSeverity, isOutput);
    /* Driver values that came during the write are taken now */
    if (readbackTag && hasQueued())
        requestReadback();
    return 0;
}

long OctetBinding::process()
{
    if (!usable())
        return -1;
    if (prec->pact)
        return complete();
    if (readbackPending) {
        readbackPending = false;
        if (hasQueued())
            return takeDelivered();
    }
    if (kind == octetRead && hasQueued())
        return takeDelivered();
    if (kind == octetWriteRead && !fetchSourcePv()) {
        recGblSetSevr(prec, LINK_ALARM, INVALID_ALARM);
        return -1;
    }
    if (kind == octetWrite) {
        requested = outputLength();
        memcpy(&io[0], buffer.data, requested);
    }
    asynStatus status = queueIo(asynQueuePriorityMedium);
    if (status != asynSuccess) {
        raiseAlarm(status, 0, 0, isOutput);
        return -1;
    }
    return canBlock ? 0 : complete();
}

} // namespace devAsyn
