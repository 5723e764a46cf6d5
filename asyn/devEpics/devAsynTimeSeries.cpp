/* devAsynTimeSeries.cpp: waveforms that collect a scalar parameter's driver callbacks over time
 * (asynInt32TimeSeries, asynFloat64TimeSeries).
 * RARM = 1 erases and starts, 2 stops, 3 starts without erasing; RARM returns to 0. While
 * acquiring (BUSY) every callback appends one element; when NELM are collected acquisition
 * stops and the record is processed. Each processing shows the elements so far (NORD) and BUSY.
 * Callbacks append to the binding's own buffer under its mutex and request processing with
 * scanOnce, so the driver's thread never waits for the record. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>
#include <algorithm>
#include <vector>

#include <dbAccess.h>
#include <dbEvent.h>
#include <dbScan.h>
#include <epicsGuard.h>
#include <menuFtype.h>
#include <waveformRecord.h>
#include <epicsExport.h>

#include "devAsynScalarIface.h"
#include "devAsynBinding.h"

namespace devAsyn {

// The driver's thread appends through interruptCallback while the record's thread runs process(),
// and the two meet only under guard. process() alone applies RARM, copies the elements out and
// takes the pending failure. Two rules hold throughout: samples keeps the size NELM given by init,
// and acquiring is true only while count is below that size.
template <class Iface>
class TimeSeriesBinding : public Binding {
public:
    typedef typename Iface::value_type value_type;
    typedef epicsGuard<epicsMutex> Guard;

    explicit TimeSeriesBinding(dbCommon *prec)
        : Binding(prec, false), registrarPvt(0), count(0), acquiring(false)
    {
        failure = asynSuccess;
        last = Sample<value_type>();
    }

    // FTVL is checked before registration, so a record whose elements differ from value_type never
    // receives callbacks. That matters because process() copies raw bytes without converting them.
    // The two failures found here after connect go through disable with the reason as text.
    bool init(bool (*accepts)(epicsEnum16), const char *ftvlNames)
    {
        waveformRecord *pwf = wf();
        if (!connect(&pwf->inp, linkAsyn, Iface::type())) return false;
        if (!accepts(pwf->ftvl)) {
            char why[160];
            epicsSnprintf(why, sizeof why, "FTVL does not suit %s time series (it needs %s)",
                          Iface::type(), ftvlNames);
            disable(why);
            return false;
        }
        // Sized once to NELM and never resized afterwards, so count elements always fit in both
        // this buffer and the record's array.
        samples.assign(pwf->nelm, value_type());
        // The callback gets this object back as a void pointer and casts it to TimeSeriesBinding,
        // so exactly this pointer type must be registered.
        if (Iface::registerUser(table(), drvPvt(), pasynUser, interruptCallback, this, mask,
                                &registrarPvt) != asynSuccess) {
            char why[256];
            epicsSnprintf(why, sizeof why, "cannot register for callbacks: %s", pasynUser->errorMessage);
            disable(why);
            return false;
        }
        return true;
    }

    // The RARM command is applied before the copy, so the processing that arms with 1 already
    // shows NORD 0 and BUSY 1. Everything shared is copied to locals under guard; alarms and
    // monitors are handled after its release, which keeps the driver's callback from waiting on
    // them.
    long process()
    {
        waveformRecord *pwf = wf();
        epicsInt16 oldBusy = pwf->busy;
        // Remembered now because RARM is cleared below, and the change back to 0 must still be
        // posted.
        bool rearmed = pwf->rarm != 0;
        asynStatus status;
        Sample<value_type> newest;
        {
            Guard g(guard);
            rearm(pwf->rarm);
            pwf->rarm = 0;
            // The test for zero also protects &samples[0], which is not valid on an empty vector.
            // After an erase the old elements stay in BPTR, but NORD is 0.
            if (count) memcpy(pwf->bptr, &samples[0], count * sizeof(value_type));
            pwf->nord = (epicsUInt32)count;
            pwf->busy = acquiring;
            // Read and reset under one lock, so a failure is reported by one processing only. A
            // later good callback does not clear it, and of several failures the last one is
            // reported.
            status = failure;
            failure = asynSuccess;
            newest = last;
        }
        raiseAlarm(status, newest.alarmStatus, newest.alarmSeverity, false);
        // The time is that of the newest callback taken while acquiring, a failed one included,
        // not the moment of processing.
        prec->time = newest.time;
        pwf->udf = 0;
        if (rearmed) db_post_events(pwf, &pwf->rarm, DBE_VALUE | DBE_LOG);
        if (pwf->busy != oldBusy) db_post_events(pwf, &pwf->busy, DBE_VALUE | DBE_LOG);
        db_post_events(pwf, &pwf->nord, DBE_VALUE | DBE_LOG);
        return status == asynSuccess ? 0 : -1;
    }

protected:
    // Nothing to do here: the data come from callbacks, and process() never starts a transfer.
    void performIo() {}

private:
    waveformRecord *wf() const { return reinterpret_cast<waveformRecord *>(prec); }

    /* Under guard. */
    void rearm(epicsInt16 command)
    {
        // Stopping keeps count, so 3 continues at the next free element. With NELM 3 and three
        // elements collected, 3 leaves acquiring false, since another append would run past the
        // end. Other values, including the 0 of an ordinary processing, change nothing.
        switch (command) {
        case 1:
            count = 0;
            std::fill(samples.begin(), samples.end(), value_type());
            acquiring = !samples.empty();
            break;
        case 2:
            acquiring = false;
            break;
        case 3:
            acquiring = count < samples.size();
            break;
        default:
            break;
        }
    }

    // Runs in the thread that delivers the driver's callbacks and takes only the binding's guard,
    // never the record's lock.
    static void interruptCallback(void *userPvt, asynUser *pasynUser, value_type value)
    {
        TimeSeriesBinding *self = static_cast<TimeSeriesBinding *>(userPvt);
        // Until iocInit lets interrupts through, values are dropped, because records may not be
        // processed yet.
        if (!interruptAccept) return;
        bool full = false;
        {
            Guard g(self->guard);
            if (!self->acquiring) return;
            // Time and alarm are noted before the status is examined, so a failed callback updates
            // them too.
            self->last.time = pasynUser->timestamp;
            self->last.alarmStatus = pasynUser->alarmStatus;
            self->last.alarmSeverity = pasynUser->alarmSeverity;
            // A failed callback uses up no element; it is only remembered for the next processing.
            if (pasynUser->auxStatus != asynSuccess) {
                self->failure = (asynStatus)pasynUser->auxStatus;
                return;
            }
            // The index is in range because acquiring implies count < size. With NELM 3 the third
            // callback writes element 2, brings count to 3 and ends the acquisition.
            self->samples[self->count++] = value;
            if (self->count >= self->samples.size()) {
                self->acquiring = false;
                full = true;
            }
        }
        // Requested after the guard is released, and only for the callback that fills the buffer.
        // Partial data appear when something else processes the record.
        if (full) scanOnce(self->prec);
    }

    void *registrarPvt;
    std::vector<value_type> samples;   /* guarded by guard, as are the members below */
    size_t count;
    bool acquiring;
    asynStatus failure;                /* a failed callback since the last processing */
    Sample<value_type> last;           /* time and alarm of the newest callback */
};

template <class Iface>
struct TimeSeriesSupport {
    typedef TimeSeriesBinding<Iface> B;

    static long initRecord(dbCommon *prec, bool (*accepts)(epicsEnum16), const char *ftvlNames)
    {
        // The pointer is stored as a Binding because DPVT is a void pointer and must be read back
        // as the type that was put in. The result of init is not returned to the record; the
        // checks made there disable the record instead.
        B *b = new B(prec);
        prec->dpvt = static_cast<Binding *>(b);
        b->init(accepts, ftvlNames);
        return 0;
    }

    /* Processing follows the acquisition, not the driver's callbacks; I/O Intr adds nothing. */
    static long getIointInfo(int, dbCommon *prec, IOSCANPVT *pscan)
    {
        B *b = bindingOf<B>(prec);
        if (!b) return -1;
        *pscan = b->scanList();
        return 0;
    }

    static long process(dbCommon *prec) { return bindingOf<B>(prec)->process(); }
};

// Both types are 32 bits wide, so the raw copy in process() fits either one.
static bool int32Ftvl(epicsEnum16 ftvl) { return ftvl == menuFtypeLONG || ftvl == menuFtypeULONG; }
static bool float64Ftvl(epicsEnum16 ftvl) { return ftvl == menuFtypeDOUBLE; }

static long initInt32(dbCommon *prec)
{
    return TimeSeriesSupport<Int32Iface>::initRecord(prec, int32Ftvl, "LONG or ULONG");
}

static long initFloat64(dbCommon *prec)
{
    return TimeSeriesSupport<Float64Iface>::initRecord(prec, float64Ftvl, "DOUBLE");
}

} // namespace devAsyn

using namespace devAsyn;

// The 5 counts the entries that follow it; the two zeros leave out the report and init routines.
static Dset5 asynInt32TimeSeries = {
    5, 0, 0, initInt32, TimeSeriesSupport<Int32Iface>::getIointInfo, TimeSeriesSupport<Int32Iface>::process
};
static Dset5 asynFloat64TimeSeries = {
    5, 0, 0, initFloat64, TimeSeriesSupport<Float64Iface>::getIointInfo,
    TimeSeriesSupport<Float64Iface>::process
};

extern "C" {
epicsExportAddress(dset, asynInt32TimeSeries);
epicsExportAddress(dset, asynFloat64TimeSeries);
}
