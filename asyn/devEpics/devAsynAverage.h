/* devAsynAverage.h: the averaging ai supports (asynInt32Average, asynFloat64Average).
 * Every driver callback adds to a running sum; a periodic or passive processing takes the mean
 * of the values since the previous one. With SCAN "I/O Intr" the mean of every SVAL callbacks
 * (at least one) is queued and the record scanned. */
#ifndef devAsynAverageH
#define devAsynAverageH

#include <aiRecord.h>
#include <menuScan.h>

#include "devAsynScalar.h"

namespace devAsyn {

template <class Base>
class AverageBinding : public Base {
public:
    typedef typename Base::value_type value_type;
    typedef typename Base::SampleT SampleT;
    typedef typename Base::Guard Guard;

    AverageBinding(dbCommon *prec, bool isOutput)
        : Base(prec, isOutput), sum(0), good(0), callbacks(0), last(), failure()
    {
        clearStatus();
    }

    /* The interrupt user is registered for the life of the record, whatever its SCAN. */
    bool init(DBLINK *plink)
    {
        return Base::init(plink) && this->registerInterrupts();
    }

    long getIointInfo(int, IOSCANPVT *pscan)
    {
        *pscan = this->ioScan;
        return 0;
    }

    /* The mean to process: a queued one (I/O Intr) or that of the callbacks since the last
     * processing. False when there was no callback at all. */
    bool average(SampleT *out)
    {
        if (this->takeQueued(out)) return true;
        Guard g(this->guard);
        if (callbacks == 0) return false;
        *out = take();
        return true;
    }

protected:
    void deliver(const SampleT &s)
    {
        bool scan = false;
        {
            Guard g(this->guard);
            callbacks++;
            last = s;
            if (s.status == asynSuccess) {
                sum += (double)s.value;
                good++;
            } else {
                failure = s;
            }
            if (this->prec->scan == menuScanI_O_Intr && callbacks >= samplesPerAverage())
                scan = this->ring.push(take());
        }
        if (scan) scanIoRequest(this->ioScan);
    }

private:
    long samplesPerAverage() const
    {
        double n = reinterpret_cast<aiRecord *>(this->prec)->sval;
        return n >= 1 ? (long)n : 1;
    }

    /* Under guard: the mean so far, with the newest time stamp and any failure seen. */
    SampleT take()
    {
        SampleT s = last;
        if (failure.status != asynSuccess) s = failure;
        if (good) s.value = Base::iface_type::fromMean(sum / good);
        else if (s.status == asynSuccess) s.status = asynError;
        s.time = last.time;
        sum = 0;
        good = callbacks = 0;
        clearStatus();
        return s;
    }

    void clearStatus()
    {
        failure.status = asynSuccess;
        failure.alarmStatus = failure.alarmSeverity = 0;
    }

    double sum;
    long good;        /* callbacks with a value */
    long callbacks;   /* all callbacks, failed ones included */
    SampleT last;
    SampleT failure;
};

} // namespace devAsyn

#endif /* devAsynAverageH */
