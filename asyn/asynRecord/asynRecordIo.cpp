/* asynRecordIo.cpp
 *
 * The I/O of one processing on the interface IFACE selects, as TMOD says. startIo takes what is to be written from the
 * fields and queues the request; ioCallback does the I/O on the record's
 * own buffers (in the port thread of a can-block port); finishIo stores the
 * results in the fields. I/O Intr is asynRecordIntr.cpp's.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>

#include <alarm.h>
#include <dbAccess.h>
#include <epicsStdio.h>
#include <epicsString.h>
#include <recGbl.h>

#include "asynRecord.h"
#include "asynOctet.h"
#include "asynInt32.h"
#include "asynUInt32Digital.h"
#include "asynFloat64.h"
#include "asynRecordPvt.h"

namespace asynRec {

// Turns an IFACE value into the asyn type string used in error messages. A value of 4 or more gets
// a fixed text instead of a read past the table; epicsEnum16 is unsigned, so no lower check is
// needed.
const char *interfaceName(epicsEnum16 iface)
{
    // Indexed by the IFACE menu value, so the order here must follow that menu.
    static const char *const names[] = {asynOctetType, asynInt32Type, asynUInt32DigitalType,
                                        asynFloat64Type};
    return iface < 4 ? names[iface] : "unknown interface";
}

namespace {

// Write_Read satisfies both this test and reads(); Flush satisfies neither, so octetIo then does
// nothing but the flush.
bool writes(epicsEnum16 tmod)
{
    return tmod == asynTMOD_Write_Read || tmod == asynTMOD_Write;
}

bool reads(epicsEnum16 tmod)
{
    return tmod == asynTMOD_Write_Read || tmod == asynTMOD_Read;
}

/* The bytes to write, from AOUT (ASCII), BOUT translated (Hybrid) or the
 * first NOWT bytes of BOUT (Binary) */
void takeOutput(State *ps)
{
    asynRecord *prec = ps->prec;
    size_t capacity = ps->outBuffer.size();
    if (prec->ofmt == asynFMT_Binary) {
        // A negative NOWT counts as 0, since the cast to size_t would otherwise make it a huge
        // length. With NOWT 200 and a buffer of 80, 80 bytes are sent.
        size_t n = prec->nowt < 0 ? 0 : (size_t)prec->nowt;
        ps->outLen = n < capacity ? n : capacity;
        memcpy(&ps->outBuffer[0], prec->optr, ps->outLen);
        return;
    }
    const char *text = prec->ofmt == asynFMT_ASCII ? prec->aout : prec->optr;
    // Bounds the search for the terminator, so text that fills its field without a NUL is not read
    // past its end.
    size_t limit = prec->ofmt == asynFMT_ASCII ? sizeof prec->aout : (size_t)prec->omax;
    // Escapes become single bytes: the three characters A\n give an outLen of 2. The length is
    // kept separately because the result may hold NUL bytes.
    ps->outLen = (size_t)epicsStrnRawFromEscaped(&ps->outBuffer[0], capacity, text,
                                                 strnlen(text, limit));
    if (ps->outLen > capacity) ps->outLen = capacity;
}

/* The most to read: AINP's room (ASCII) or IMAX, limited by NRRD */
size_t readSize(asynRecord *prec)
{
    // ASCII leaves one byte of AINP for the terminator. If AINP has 40 bytes, NRRD 100 gives 39,
    // NRRD 10 gives 10, and NRRD 0 or negative gives the full 39.
    size_t size = prec->ifmt == asynFMT_ASCII ? sizeof prec->ainp - 1 : (size_t)prec->imax;
    if (prec->nrrd > 0 && (size_t)prec->nrrd < size)
        size = (size_t)prec->nrrd;
    return size;
}

// Copies the driver's message at once, because restoring the EOS afterwards goes through the same
// asynUser and may overwrite errorMessage. The result is asynError whatever the driver returned.
asynStatus failIo(State *ps, bool inWrite)
{
    ps->failedInWrite = inWrite;
    ps->ioError = ps->pasynUser->errorMessage;
    return asynError;
}

/* Binary transfers bypass the EOS: it is taken away for the call and put back */
class EosSuspension {
public:
    EosSuspension(asynOctet *poctet, void *drvPvt, asynUser *pasynUser, bool output, bool active)
        : poctet(poctet), drvPvt(drvPvt), pasynUser(pasynUser), output(output), len(-1)
    {
        // While len stays -1 the destructor has nothing to restore, so an inactive object makes no
        // driver calls at all.
        if (!active) return;
        // If the EOS cannot be read, or is empty, it is left untouched: clearing one that was not
        // saved would lose it.
        if ((output ? poctet->getOutputEos : poctet->getInputEos)
                (drvPvt, pasynUser, eos, (int)sizeof eos, &len) != asynSuccess || len <= 0) {
            len = -1;
            return;
        }
        (output ? poctet->setOutputEos : poctet->setInputEos)(drvPvt, pasynUser, "", 0);
    }
    // Runs at the end of the enclosing block, early error returns included, so a failed transfer
    // also gets its EOS back.
    ~EosSuspension()
    {
        if (len > 0)
            (output ? poctet->setOutputEos : poctet->setInputEos)(drvPvt, pasynUser, eos, len);
    }
private:
    asynOctet *poctet;
    void *drvPvt;
    asynUser *pasynUser;
    bool output;
    char eos[stringSize];
    int len;
};

asynStatus octetIo(State *ps)
{
    asynRecord *prec = ps->prec;
    asynUser *pasynUser = ps->pasynUser;
    asynOctet *poctet = static_cast<asynOctet *>(ps->octet->pinterface);
    void *drvPvt = ps->octet->drvPvt;
    asynStatus status = asynSuccess;

    // Input left over from earlier traffic is discarded before the write, so that the read that
    // follows does not take it for the reply.
    if (prec->tmod == asynTMOD_Flush || prec->tmod == asynTMOD_Write_Read)
        poctet->flush(drvPvt, pasynUser);
    if (writes(prec->tmod)) {
        // Lives until the write block ends, so the output EOS is back before the read starts.
        EosSuspension noEos(poctet, drvPvt, pasynUser, true, prec->ofmt == asynFMT_Binary);
        status = poctet->write(drvPvt, pasynUser, &ps->outBuffer[0], ps->outLen, &ps->nWritten);
        if (status != asynSuccess) return failIo(ps, true);
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, &ps->outBuffer[0], ps->nWritten,
                    "%s: wrote\n", prec->name);
    }
    if (reads(prec->tmod)) {
        EosSuspension noEos(poctet, drvPvt, pasynUser, false, prec->ifmt == asynFMT_Binary);
        size_t size = readSize(prec);
        // inBuffer must hold at least the number of bytes readSize returns.
        status = poctet->read(drvPvt, pasynUser, &ps->inBuffer[0], size, &ps->nRead,
                              &ps->eomReason);
        // Keeps a driver's count within the bytes asked for, since the trace below and storeInput
        // both trust nRead as a length.
        if (ps->nRead > size) ps->nRead = size;
        if (status != asynSuccess) return failIo(ps, false);
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, &ps->inBuffer[0], ps->nRead,
                    "%s: read\n", prec->name);
    }
    return asynSuccess;
}

// The counterpart of octetIo for the scalar interfaces. startIo queues nothing when
// selectedInterface finds no interface, and pif is used here on that condition. A failed write
// returns before the read.
asynStatus registerIo(State *ps)
{
    asynRecord *prec = ps->prec;
    asynUser *pasynUser = ps->pasynUser;
    asynInterface *pif = selectedInterface(ps);
    asynStatus status = asynSuccess;

    if (writes(prec->tmod)) {
        switch (prec->iface) {
        case asynINTERFACE_INT32:
            status = static_cast<asynInt32 *>(pif->pinterface)->write(pif->drvPvt, pasynUser,
                                                                      prec->i32out);
            break;
        case asynINTERFACE_UINT32:
            status = static_cast<asynUInt32Digital *>(pif->pinterface)->write(
                pif->drvPvt, pasynUser, prec->ui32out, prec->ui32mask);
            break;
        case asynINTERFACE_FLOAT64:
            status = static_cast<asynFloat64 *>(pif->pinterface)->write(pif->drvPvt, pasynUser,
                                                                        prec->f64out);
            break;
        }
        if (status != asynSuccess) return failIo(ps, true);
    }
    if (reads(prec->tmod)) {
        switch (prec->iface) {
        case asynINTERFACE_INT32:
            // The value goes to State, not to the field; finishIo copies it once the status is
            // known to be good.
            status = static_cast<asynInt32 *>(pif->pinterface)->read(pif->drvPvt, pasynUser,
                                                                     &ps->int32In);
            break;
        case asynINTERFACE_UINT32:
            status = static_cast<asynUInt32Digital *>(pif->pinterface)->read(
                pif->drvPvt, pasynUser, &ps->uint32In, prec->ui32mask);
            break;
        case asynINTERFACE_FLOAT64:
            status = static_cast<asynFloat64 *>(pif->pinterface)->read(pif->drvPvt, pasynUser,
                                                                       &ps->float64In);
            break;
        }
        if (status != asynSuccess) return failIo(ps, false);
    }
    return asynSuccess;
}

// Copies what fits and terminates it: for a 40 byte field, 50 bytes of data leave 39 and a NUL at
// index 39. size must not be 0.
void setString(char *field, size_t size, const char *data, size_t len)
{
    if (len >= size) len = size - 1;
    memcpy(field, data, len);
    field[len] = 0;
}

} // namespace

/* AINP or BINP, and TINP, from octet input */
void storeInput(asynRecord *prec, const char *data, size_t len)
{
    if (prec->ifmt == asynFMT_ASCII) {
        setString(prec->ainp, sizeof prec->ainp, data, len);
    } else {
        if (len > (size_t)prec->imax) len = (size_t)prec->imax;
        memcpy(prec->iptr, data, len);
        // With a full input this NUL lands at index IMAX, so the buffer needs IMAX + 1 bytes.
        prec->iptr[len] = 0;
    }
    prec->nord = (epicsInt32)len;
    // TINP shows the input with unprintable bytes escaped, whatever IFMT is, and cut to fit the
    // field.
    epicsStrnEscapedFromRaw(prec->tinp, sizeof prec->tinp, data, len);
    prec->tinp[sizeof prec->tinp - 1] = 0;
}

/* Queues this processing's I/O; a failure is shown in the fields */
asynStatus startIo(State *ps)
{
    asynRecord *prec = ps->prec;

    if (!ps->bound) {
        setError(prec, "not connected to a port");
        recGblSetSevr(prec, COMM_ALARM, MAJOR_ALARM);
        return asynError;
    }
    if (prec->ucmd || prec->acmd) {
        // Cleared as the command is refused, so that the next processing is not refused for the
        // same command.
        prec->ucmd = prec->acmd = 0;
        setError(prec, "port %s has no asynGpib interface", prec->port);
        recGblSetSevr(prec, COMM_ALARM, MAJOR_ALARM);
        return asynError;
    }
    if (!selectedInterface(ps)) {
        setError(prec, "port %s has no %s interface", prec->port, interfaceName(prec->iface));
        recGblSetSevr(prec, COMM_ALARM, MAJOR_ALARM);
        return asynError;
    }
    // The bytes are captured here, before queueing, so the port thread sends outBuffer and not a
    // field that may change meanwhile.
    if (prec->iface == asynINTERFACE_OCTET && writes(prec->tmod))
        takeOutput(ps);
    // Results must be reset before queueRequest: on a port that cannot block, ioCallback has
    // already run when that call returns, and a later reset would wipe its results.
    ps->ioStatus = asynSuccess;
    ps->ioError.clear();
    ps->failedInWrite = false;
    ps->nWritten = ps->nRead = 0;
    ps->eomReason = 0;
    // TMOT limits the driver's I/O, while queueTimeout limits the wait in the port's queue.
    ps->pasynUser->timeout = prec->tmot;
    ps->pasynUser->reason = prec->reason;
    asynStatus status = pasynManager->queueRequest(ps->pasynUser, asynQueuePriorityLow,
                                                   queueTimeout);
    if (status != asynSuccess) {
        setError(prec, "queueRequest failed: %s", ps->pasynUser->errorMessage);
        recGblSetSevr(prec, STATE_ALARM, MINOR_ALARM);
    }
    return status;
}

// Needs userPvt to be the State. A port that can block has the record processed again through the
// callback task; otherwise the caller of startIo still has control and finds the results ready.
void ioCallback(asynUser *pasynUser)
{
    State *ps = static_cast<State *>(pasynUser->userPvt);
    ps->ioStatus = ps->prec->iface == asynINTERFACE_OCTET ? octetIo(ps) : registerIo(ps);
    if (ps->canBlock)
        callbackRequestProcessCallback(&ps->ioDone, ps->prec->prio, ps->prec);
}

// Runs in place of ioCallback, so no I/O was done and the counts stay at the 0 startIo gave them.
// The record is still processed, or it would wait forever for completion.
void ioTimeout(asynUser *pasynUser)
{
    State *ps = static_cast<State *>(pasynUser->userPvt);
    ps->ioStatus = asynTimeout;
    ps->ioError = "request timed out in the port's queue";
    if (ps->canBlock)
        callbackRequestProcessCallback(&ps->ioDone, ps->prec->prio, ps->prec);
}

/* With the record locked, after the I/O */
void finishIo(State *ps)
{
    asynRecord *prec = ps->prec;

    if (prec->iface == asynINTERFACE_OCTET) {
        // Set on failure too, so NAWT shows how much of a broken-off write the driver reported.
        // Input fields change after a successful read and otherwise keep their old values.
        if (writes(prec->tmod)) prec->nawt = (epicsInt32)ps->nWritten;
        if (reads(prec->tmod) && ps->ioStatus == asynSuccess) {
            storeInput(prec, &ps->inBuffer[0], ps->nRead);
            // Keeps the low three bits: a reason of 10 is stored as 2.
            prec->eomr = (epicsEnum16)(ps->eomReason & 7);
        }
    } else if (reads(prec->tmod) && ps->ioStatus == asynSuccess) {
        prec->i32inp = ps->int32In;
        prec->ui32inp = ps->uint32In;
        prec->f64inp = ps->float64In;
    }
    if (ps->ioStatus != asynSuccess) {
        // The driver's text is passed as an argument, not as the format, because it may contain
        // percent signs.
        setError(prec, "%s", ps->ioError.c_str());
        recGblSetSevr(prec, ps->failedInWrite ? WRITE_ALARM : READ_ALARM, MAJOR_ALARM);
    }
}

} // namespace asynRec
