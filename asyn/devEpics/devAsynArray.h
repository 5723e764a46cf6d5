/* devAsynArray.h: waveform support for the five array interfaces, written once.
 * In (asynXXXArrayIn): reads up to NELM elements into the record, NORD = elements read.
 * Out (asynXXXArrayOut): writes NORD elements. Both use INP and need the FTVL of the interface.
 * SCAN "I/O Intr" takes the driver's callbacks; asyn:FIFO (default 0) sizes their queue, 0
 * keeping only the latest. asyn:READBACK on an Out record makes it follow the callbacks.
 * Callbacks copy the data into the binding's queue under its own mutex and then request the
 * scan, so the driver's thread never waits for the record. Data longer than NELM are cut to
 * NELM and the record goes into HW_LIMIT / INVALID alarm (said once in the error log). */
#ifndef devAsynArrayH
#define devAsynArrayH

#include <string.h>
#include <vector>

#include <dbAccess.h>
#include <dbScan.h>
#include <errlog.h>
#include <recGbl.h>
#include <epicsGuard.h>
#include <menuFtype.h>
#include <waveformRecord.h>

#include "devAsynCallbackBinding.h"
#include "devAsynRing.h"

namespace devAsyn {

template <class Iface>
class ArrayBinding : public CallbackBinding {
public:
    typedef typename Iface::value_type value_type;
    typedef epicsGuard<epicsMutex> Guard;

    ArrayBinding(dbCommon *prec, bool isOutput)
        : CallbackBinding(prec, isOutput), truncationSaid(false)
    {
        io = Outcome();
    }

    bool init()
    {
        waveformRecord *pwf = wf();
        if (!connect(&pwf->inp, linkAsyn, Iface::type())) return false;
        if (!Iface::accepts(pwf->ftvl)) {
            char why[160];
            epicsSnprintf(why, sizeof why, "FTVL does not suit %s (it needs %s)", Iface::type(),
                          Iface::ftvlNames());
            disable(why);
            return false;
        }
        initCallbacks(0);
        return true;
    }

    long process()
    {
        bool writing = isOutput;
        if (!prec->pact) {
            bool taken = false;
            if (isOutput && readbackPending) {
                readbackPending = false;
                taken = takeQueued();
                writing = !taken;
            } else if (!isOutput) {
                taken = takeQueued();
            }
            if (!taken) {
                asynStatus status = queueIo();
                if (status == asynSuccess && canBlock) return 0;
                if (status != asynSuccess) io = failed(status);
            }
        }
        return complete(writing);
    }

protected:
    /* The result of a read, write or queued callback. */
    struct Outcome {
        asynStatus status;
        size_t received;     /* elements the driver offered */
        epicsTimeStamp time;
        int alarmStatus;
        int alarmSeverity;
    };

    struct Entry {
        std::vector<value_type> data;   /* at most NELM elements */
        Outcome outcome;
    };

    void performIo()
    {
        waveformRecord *pwf = wf();
        typename Iface::table_type *pif = iface();
        value_type *buffer = static_cast<value_type *>(pwf->bptr);
        size_t nIn = 0;
        if (isOutput) {
            io.status = pif->write(drvPvt(), pasynUser, buffer, pwf->nord);
            nIn = pwf->nord;
        } else {
            io.status = pif->read(drvPvt(), pasynUser, buffer, pwf->nelm, &nIn);
        }
        traceIoStatus(io.status, isOutput ? "write failed" : "read failed");
        io.received = nIn;
        io.time = pasynUser->timestamp;
        io.alarmStatus = pasynUser->alarmStatus;
        io.alarmSeverity = pasynUser->alarmSeverity;
    }

    bool hasQueued()
    {
        Guard g(guard);
        return ring.front() != 0;
    }

    void discardQueued()
    {
        Guard g(guard);
        ring.popFront();
    }

private:
    waveformRecord *wf() const { return reinterpret_cast<waveformRecord *>(prec); }

    Outcome failed(asynStatus status) const
    {
        Outcome o = Outcome();
        o.status = status;
        o.time = prec->time;
        return o;
    }

    /* Moves the oldest queued callback into the record (record locked). */
    bool takeQueued()
    {
        waveformRecord *pwf = wf();
        unsigned long lost;
        {
            Guard g(guard);
            Entry *e = ring.front();
            if (!e) return false;
            if (!e->data.empty())
                memcpy(pwf->bptr, &e->data[0], e->data.size() * sizeof(value_type));
            io = e->outcome;
            ring.popFront();
            lost = ring.takeLost();
        }
        if (lost)
            asynPrint(pasynUser, ASYN_TRACE_WARNING,
                      "%s: %lu array callbacks replaced before the record processed (asyn:FIFO %lu)\n",
                      prec->name, lost, (unsigned long)ring.capacity());
        return true;
    }

    long complete(bool writing)
    {
        waveformRecord *pwf = wf();
        raiseAlarm(io.status, io.alarmStatus, io.alarmSeverity, writing);
        if (!writing) prec->time = io.time;
        if (isOutput && hasQueued()) requestReadback();
        if (io.status != asynSuccess) return -1;
        if (writing) return 0;
        size_t n = io.received;
        if (n > pwf->nelm) {
            n = pwf->nelm;
            reportTruncation(io.received);
        }
        pwf->nord = (epicsUInt32)n;
        pwf->udf = 0;
        return 0;
    }

    void reportTruncation(size_t received)
    {
        recGblSetSevr(prec, HW_LIMIT_ALARM, INVALID_ALARM);
        if (truncationSaid) return;
        truncationSaid = true;
        errlogPrintf("%s: the driver delivered %lu elements, NELM is %lu; the rest are dropped\n",
                     prec->name, (unsigned long)received, (unsigned long)wf()->nelm);
    }

    typename Iface::table_type *iface() const
    {
        return static_cast<typename Iface::table_type *>(table());
    }

    asynStatus registerUser(void **pvt)
    {
        return iface()->registerInterruptUser(drvPvt(), pasynUser, interruptCallback, this, pvt);
    }

    void cancelUser(void *pvt) { iface()->cancelInterruptUser(drvPvt(), pasynUser, pvt); }
    void resizeQueue(size_t capacity) { ring.resize(capacity); }

    static void interruptCallback(void *userPvt, asynUser *pasynUser, value_type *value, size_t n)
    {
        ArrayBinding *self = static_cast<ArrayBinding *>(userPvt);
        if (!interruptAccept) return;
        bool room;
        {
            Guard g(self->guard);
            Entry &e = self->ring.pushSlot(&room);
            size_t keep = n < self->wf()->nelm ? n : self->wf()->nelm;
            e.data.assign(value, value + keep);
            e.outcome.status = (asynStatus)pasynUser->auxStatus;
            e.outcome.received = n;
            e.outcome.time = pasynUser->timestamp;
            e.outcome.alarmStatus = pasynUser->alarmStatus;
            e.outcome.alarmSeverity = pasynUser->alarmSeverity;
        }
        if (self->isOutput) self->requestReadback();
        else if (room) scanIoRequest(self->ioScan);
    }

    bool truncationSaid;
    Outcome io;           /* of the last I/O or taken callback */
    Ring<Entry> ring;     /* guarded by guard */
};

template <class Iface>
struct ArraySupport : CallbackSupport<ArrayBinding<Iface> > {
    typedef ArrayBinding<Iface> B;

    static long initIn(dbCommon *prec) { return initRecord(prec, false); }
    static long initOut(dbCommon *prec) { return initRecord(prec, true); }

    static long process(dbCommon *prec) { return bindingOf<B>(prec)->process(); }

    static Dset5 in()
    {
        Dset5 d = {5, 0, 0, initIn, CallbackSupport<B>::getIointInfo, process};
        return d;
    }
    static Dset5 out()
    {
        Dset5 d = {5, 0, 0, initOut, CallbackSupport<B>::getIointInfo, process};
        return d;
    }

private:
    static long initRecord(dbCommon *prec, bool isOutput)
    {
        CallbackSupport<B>::attach(prec, isOutput)->init();
        return 0;
    }
};

} // namespace devAsyn

#endif /* devAsynArrayH */
