/* asynRecord.cpp
 *
 * Record support for the asyn record: its buffers, field access, special
 * handling of the control fields, and processing.
 */
/* The typed record support table, so that the entries are checked */
#define USE_TYPED_RSET
#include <stdarg.h>
#include <string.h>

#include <alarm.h>
#include <dbAccess.h>
#include <dbEvent.h>
#include <dbFldTypes.h>
#include <devSup.h>
#include <epicsStdio.h>
#include <errlog.h>
#include <cantProceed.h>
#include <recGbl.h>
#include <recSup.h>

#define GEN_SIZE_OFFSET
#include "asynRecord.h"
#undef GEN_SIZE_OFFSET
#include <epicsExport.h>

#include "asynRecordPvt.h"

namespace asynRec {

// Provides the record type's entry points and the helpers that the rest of the record support
// shares. Database access and scanning come in through the table asynRSET, and the work is kept in
// a State object that hangs on rpvt from the second init pass on. A put to a control field goes
// through special, which binds, queues or cancels. process starts an I/O, or takes data an
// interrupt delivered, and ends in complete; on a port that can block it is called twice for one
// I/O, with pact set in between.
State::State(asynRecord *prec_)
    : prec(prec_), pasynUser(0), pasynUserControl(0), bound(false), canBlock(false),
      common(0), option(0), octet(0), int32(0), uint32(0), float64(0), drvUser(0),
      ioScan(0), outLen(0), ioStatus(asynSuccess), failedInWrite(false), nWritten(0),
      nRead(0), eomReason(0), int32In(0), uint32In(0), float64In(0), pendingOps(0),
      controlQueued(false), connectRequest(0), gotInterrupt(false), interruptEom(0),
      interruptInt32(0), interruptUInt32(0), interruptFloat64(0), ioIntrWanted(false),
      interruptInterface(0), interruptPvt(0)
{
    memset(&refreshCallback, 0, sizeof refreshCallback);
    memset(&ioDone, 0, sizeof ioDone);
    readBack.valid = false;
    // The scan list has to exist before ioIntrInfo hands it out, whether or not the record is
    // bound to a port.
    scanIoInit(&ioScan);
}

// Null until the second init pass has stored rpvt, so callers that can run earlier test the
// result.
State *stateOf(asynRecord *prec)
{
    return static_cast<State *>(prec->rpvt);
}

// pfield must be the address cvtDbaddr gives to clients. For the array fields that is the buffer,
// as in prec->errptr, not the address of the pointer member.
void postField(asynRecord *prec, void *pfield)
{
    db_post_events(prec, pfield, DBE_VALUE | DBE_LOG);
}

/* ERRS: the last error, also traced */
void setError(asynRecord *prec, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    epicsVsnprintf(prec->errptr, errorSize, format, args);
    va_end(args);
    State *ps = stateOf(prec);
    // Before the second init pass there is no asynUser to trace through; the text still reaches
    // ERRS.
    if (ps && ps->pasynUser)
        asynPrint(ps->pasynUser, ASYN_TRACE_ERROR, "%s: %s\n", prec->name, prec->errptr);
    postField(prec, prec->errptr);
}

// Null when the port lacks the interface, when IFACE is none of the four cases, and while the
// record is unbound, since clearInterfaces zeroes the pointers. registerInterrupt tests for it.
asynInterface *selectedInterface(State *ps)
{
    switch (ps->prec->iface) {
    case asynINTERFACE_OCTET:   return ps->octet;
    case asynINTERFACE_INT32:   return ps->int32;
    case asynINTERFACE_UINT32:  return ps->uint32;
    case asynINTERFACE_FLOAT64: return ps->float64;
    }
    return 0;
}

} // namespace asynRec

using namespace asynRec;

namespace {

/* A buffer of *psize bytes (plus one for a NUL); a size that cannot be had
 * falls back to the default */
char *allocBuffer(asynRecord *prec, epicsInt32 *psize, const char *field)
{
    const epicsInt32 fallback = 80;
    // The corrected size goes back through psize, so that OMAX or IMAX tells the real capacity. A
    // size of -5 becomes 1, and two bytes are allocated.
    if (*psize < 1) *psize = 1;
    char *buffer = static_cast<char *>(calloc((size_t)*psize + 1, 1));
    if (!buffer) {
        errlogPrintf("%s: no memory for %s = %d, using %d\n", prec->name, field, *psize, fallback);
        *psize = fallback;
        buffer = static_cast<char *>(callocMustSucceed((size_t)fallback + 1, 1, prec->name));
    }
    return buffer;
}

// Pass 0 makes only the buffers whose addresses cvtDbaddr hands out. The second pass builds State
// and may bind to the port.
long initRecord(dbCommon *pcommon, int pass)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(pcommon);
    if (pass == 0) {
        prec->optr = allocBuffer(prec, &prec->omax, "OMAX");
        prec->iptr = allocBuffer(prec, &prec->imax, "IMAX");
        prec->errptr = static_cast<char *>(callocMustSucceed(errorSize, 1, prec->name));
        // getArrayInfo reports NOWT as the length of BOUT, so it must not exceed the buffer: NOWT
        // 200 with OMAX 80 becomes 80.
        if (prec->nowt > prec->omax) prec->nowt = prec->omax;
        return 0;
    }
    State *ps = new State(prec);
    prepareRefresh(ps);
    // Set before bind, because setError finds the asynUser to trace through by way of rpvt.
    prec->rpvt = ps;
    ps->pasynUser = pasynManager->createAsynUser(ioCallback, ioTimeout);
    // exceptionCallback is given only the asynUser and gets back to State through userPvt.
    ps->pasynUser->userPvt = ps;
    ps->outBuffer.resize((size_t)prec->omax);
    ps->inBuffer.resize((size_t)prec->imax + 1);
    if (prec->port[0])
        bind(ps);
    return 0;
}

// Presents the three buffers as char arrays in place of the pointer fields. no_elements is the
// capacity here; the length in use comes from getArrayInfo.
long cvtDbaddr(DBADDR *paddr)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(paddr->precord);
    switch (dbGetFieldIndex(paddr)) {
    case asynRecordBOUT:
        paddr->pfield = prec->optr;
        paddr->no_elements = prec->omax;
        break;
    case asynRecordBINP:
        paddr->pfield = prec->iptr;
        paddr->no_elements = prec->imax;
        break;
    case asynRecordERRS:
        paddr->pfield = prec->errptr;
        paddr->no_elements = (long)errorSize;
        break;
    default:
        return -1;
    }
    paddr->field_type = DBF_CHAR;
    paddr->field_size = 1;
    paddr->dbr_field_type = DBR_CHAR;
    return 0;
}

// Gives the length in use. For ERRS the terminating NUL counts too: an empty text gives 1 element,
// "abc" gives 4, and the limit passed to strnlen keeps the result within errorSize.
long getArrayInfo(DBADDR *paddr, long *no_elements, long *offset)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(paddr->precord);
    *offset = 0;
    switch (dbGetFieldIndex(paddr)) {
    case asynRecordBOUT: *no_elements = prec->nowt; break;
    case asynRecordBINP: *no_elements = prec->nord; break;
    case asynRecordERRS: *no_elements = (long)strnlen(prec->errptr, errorSize - 1) + 1; break;
    default: *no_elements = paddr->no_elements;
    }
    return 0;
}

long putArrayInfo(DBADDR *paddr, long nNew)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(paddr->precord);
    if (dbGetFieldIndex(paddr) == asynRecordBOUT)
        prec->nowt = nNew;
    return 0;
}

/* Writes of the control fields take effect at once */
long special(DBADDR *paddr, int after)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(paddr->precord);
    State *ps = stateOf(prec);
    int fieldIndex = dbGetFieldIndex(paddr);

    if (!ps)
        return 0;
    // Database access calls this before and after it stores the value. A refusal in the first call
    // leaves the field's old value in place.
    if (!after) {
        /* Unbound, the record's asynUser would act on the global trace or on
         * nothing: the write is refused */
        bool needsPort = isTraceField(fieldIndex) || fieldIndex == asynRecordENBL ||
                         fieldIndex == asynRecordAUCT;
        if (needsPort && !ps->bound) {
            setError(prec, "not connected to a port");
            return S_db_noMod;
        }
        return 0;
    }
    switch (fieldIndex) {
    case asynRecordPORT:
    case asynRecordADDR:
    case asynRecordDRVINFO:
        // This binds even if PCNCT was 0. bind begins with unbind, so the old connection is
        // dropped first.
        bind(ps);
        return 0;
    case asynRecordPCNCT:
        // If bind fails, PCNCT goes back to 0: unbind clears it and only a successful bind sets it
        // to 1.
        if (prec->pcnct) bind(ps); else unbind(ps);
        return 0;
    case asynRecordREASON:
        if (ps->pasynUser) ps->pasynUser->reason = prec->reason;
        return 0;
    case asynRecordIFACE:
    case asynRecordUI32MASK:
        /* An I/O Intr record follows the new interface or mask */
        cancelInterrupt(ps);
        // The cancel has to come first, since registerInterrupt returns at once while
        // interruptInterface is still set.
        registerInterrupt(ps);
        return 0;
    case asynRecordIEOS:
        writeEos(ps, false);
        return 0;
    case asynRecordOEOS:
        writeEos(ps, true);
        return 0;
    case asynRecordAQR:
        if (prec->pact && ps->bound) {
            int wasQueued = 0;
            pasynManager->cancelRequest(ps->pasynUser, &wasQueued);
            // If the request has already left the queue, wasQueued is 0 and the I/O ends in its
            // own way. A cancelled request gets no callback, so the second process call is
            // requested here; without it pact would stay TRUE.
            if (wasQueued) {
                ps->ioStatus = asynError;
                ps->ioError = "request aborted";
                callbackRequestProcessCallback(&ps->ioDone, prec->prio, prec);
            }
        }
        return 0;
    case asynRecordCNCT: {
        // controlCallback may read connectRequest in the port thread, hence the lock.
        epicsGuard<epicsMutex> guard(ps->lock);
        ps->connectRequest = prec->cnct;
    }
        queueControl(ps, opConnect);
        return 0;
    case asynRecordENBL:
    case asynRecordAUCT:
        if ((fieldIndex == asynRecordENBL
                 ? pasynManager->enable(ps->pasynUser, prec->enbl)
                 : pasynManager->autoConnect(ps->pasynUser, prec->auct)) != asynSuccess)
            setError(prec, "%s", ps->pasynUser->errorMessage);
        // Requested after a failure too, so that a field whose put did not take effect returns to
        // the port's actual state.
        requestRefresh(ps);
        return 0;
    }
    if (isTraceField(fieldIndex)) {
        writeTraceField(ps, fieldIndex);
        return 0;
    }
    // The remaining indexes are tried as option fields; writeOption ignores one it does not know.
    writeOption(ps, fieldIndex);
    return 0;
}

void postResults(asynRecord *prec)
{
    postField(prec, &prec->nawt);
    postField(prec, &prec->nord);
    postField(prec, &prec->eomr);
    postField(prec, prec->ainp);
    postField(prec, prec->tinp);
    postField(prec, prec->iptr);
    postField(prec, &prec->i32inp);
    postField(prec, &prec->ui32inp);
    postField(prec, &prec->f64inp);
    postField(prec, prec->errptr);
}

// Alarms are settled before the events go out, so monitors see the new severity. After a deferred
// I/O pact stays TRUE through the forward link, and a chain of links leading back here does not
// start another I/O.
void complete(asynRecord *prec)
{
    recGblGetTimeStamp(prec);
    unsigned short alarms = recGblResetAlarms(prec);
    postField(prec, &prec->val);
    if (alarms) {
        db_post_events(prec, &prec->stat, DBE_VALUE | DBE_ALARM);
        db_post_events(prec, &prec->sevr, DBE_VALUE | DBE_ALARM);
    }
    postResults(prec);
    recGblFwdLink(prec);
    prec->pact = FALSE;
}

long process(dbCommon *pcommon)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(pcommon);
    State *ps = stateOf(prec);

    if (!ps)
        return -1;
    // pact set means that this is the second call for an I/O that has ended or was cancelled.
    if (prec->pact) {
        finishIo(ps);
        complete(prec);
        return 0;
    }
    if (takeInterrupt(ps)) {
        complete(prec);
        return 0;
    }
    // Cleared before the start, so that an old error does not outlive a successful I/O.
    prec->errptr[0] = 0;
    asynStatus status = startIo(ps);
    if (status != asynSuccess) {
        complete(prec);
        return 0;
    }
    if (ps->canBlock) {
        // Setting pact after startIo is early enough: the second process call needs the record
        // lock, which is held until this one returns.
        prec->pact = TRUE;
        return 0;
    }
    finishIo(ps);
    complete(prec);
    return 0;
}

long report(void *precord)
{
    asynRecord *prec = static_cast<asynRecord *>(precord);
    // "connected" is PCNCT here, the binding to the port. Whether the device itself is connected
    // is in CNCT.
    printf("%s: port \"%s\" addr %d %s, interface %d, trace mask 0x%x\n", prec->name,
           prec->port, prec->addr, prec->pcnct ? "connected" : "not connected",
           prec->iface, prec->tmsk);
    return 0;
}

rset asynRSET = {
    RSETNUMBER,
    report,
    NULL,               /* init */
    initRecord,
    process,
    special,
    NULL,               /* get_value */
    cvtDbaddr,
    getArrayInfo,
    putArrayInfo,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
};

} // namespace

extern "C" {
epicsExportAddress(rset, asynRSET);
}
