/* devAsynScalar.h: the machinery shared by the scalar supports (asynInt32, asynUInt32Digital,
 * asynFloat64) for every record type: queued reads and writes, I/O Intr through a ring buffer,
 * the initial read of outputs, and outputs that follow driver callbacks (asyn:READBACK).
 *
 * Driver callbacks never wait for record processing: they only take this binding's own mutex to
 * queue the value, then ask EPICS to process the record (scanIoRequest for inputs, a callback
 * request for outputs), so the driver's thread is not held by the record lock. */
#ifndef devAsynScalarH
#define devAsynScalarH

#include <string.h>

#include <dbAccess.h>
#include <dbScan.h>
#include <callback.h>
#include <epicsGuard.h>
#include <menuScan.h>

#include "devAsynCallbackBinding.h"
#include "devAsynRing.h"

namespace devAsyn {

template <class Iface>
class ScalarBinding : public CallbackBinding {
public:
    typedef Iface iface_type;
    typedef typename Iface::value_type value_type;
    typedef Sample<value_type> SampleT;
    typedef epicsGuard<epicsMutex> Guard;

    ScalarBinding(dbCommon *prec, bool isOutput)
        : CallbackBinding(prec, isOutput), writeValue()
    {
        result = SampleT();
    }

    /* Connects, sizes the ring (asyn:FIFO, default 10) and, for outputs with asyn:READBACK,
     * starts following the driver's callbacks. */
    bool init(DBLINK *plink)
    {
        if (!connect(plink, Iface::linkForm, Iface::type())) return false;
        initCallbacks(10);
        return true;
    }

    /* The driver's current value, read at init with the link's timeout; false if unavailable. */
    bool readInitial(value_type *value)
    {
        if (!usable()) return false;
        asynStatus status = Iface::readOnce(portName(), address(), drvInfoName(), value, mask,
                                            pasynUser->timeout);
        if (status != asynSuccess) return false;
        *value = normalize(*value);
        return true;
    }

    /* Inputs. True with *out set when the processing completes now; false when the read goes on
     * in the port thread (PACT set; the record is processed again with the result). */
    bool input(SampleT *out)
    {
        if (prec->pact) {
            *out = result;
            return true;
        }
        if (takeQueued(out)) return true;
        return startIo(out);
    }

    /* Outputs: writes value, or hands over a driver value that the record is to take (readback
     * set to true). Same return convention as input. */
    bool output(value_type value, SampleT *out, bool *readback)
    {
        *readback = false;
        if (prec->pact) {
            *out = result;
            return true;
        }
        if (readbackPending) {
            readbackPending = false;
            if (takeQueued(out)) {
                *readback = true;
                return true;
            }
        }
        writeValue = value;
        return startIo(out);
    }

    /* Alarm and time stamp of a completed processing. */
    void finish(const SampleT &s, bool readback)
    {
        bool writing = isOutput && !readback;
        raiseAlarm(s.status, s.alarmStatus, s.alarmSeverity, writing);
        if (!writing) prec->time = s.time;
        if (isOutput && hasQueued()) requestReadback();
    }

    /* Applies the link's bit count (asynInt32); identity elsewhere. */
    virtual value_type normalize(value_type v) const { return v; }

protected:
    void performIo()
    {
        if (isOutput)
            result.status = Iface::write(table(), drvPvt(), pasynUser, writeValue, mask);
        else
            result.status = Iface::read(table(), drvPvt(), pasynUser, &result.value, mask);
        if (!isOutput && result.status == asynSuccess) result.value = normalize(result.value);
        traceIoStatus(result.status, isOutput ? "write failed" : "read failed");
        result.time = pasynUser->timestamp;
        result.alarmStatus = pasynUser->alarmStatus;
        result.alarmSeverity = pasynUser->alarmSeverity;
    }

    /* A value from the driver's interrupt callback. Inputs queue it and request an I/O Intr
     * scan; outputs queue it and have it processed as a readback. */
    virtual void deliver(const SampleT &s)
    {
        bool room;
        {
            Guard g(guard);
            room = ring.push(s);
        }
        if (isOutput) requestReadback();
        else if (room) scanIoRequest(ioScan);
    }

    bool takeQueued(SampleT *out)
    {
        unsigned long lost;
        bool got;
        {
            Guard g(guard);
            got = ring.pop(out);
            lost = ring.takeLost();
        }
        if (lost)
            asynPrint(pasynUser, ASYN_TRACE_WARNING, "%s: %lu driver callbacks lost (ring buffer of %lu full)\n",
                      prec->name, lost, (unsigned long)ring.capacity());
        return got;
    }

    asynStatus registerUser(void **pvt)
    {
        return Iface::registerUser(table(), drvPvt(), pasynUser, interruptCallback, this, mask, pvt);
    }

    void cancelUser(void *pvt) { Iface::cancelUser(table(), drvPvt(), pasynUser, pvt); }
    void resizeQueue(size_t capacity) { ring.resize(capacity); }

    bool hasQueued()
    {
        Guard g(guard);
        return !ring.empty();
    }

    void discardQueued()
    {
        SampleT s;
        Guard g(guard);
        ring.pop(&s);
    }

    Ring<SampleT> ring;  /* guarded by guard */
    SampleT result;      /* of the last queued I/O */

private:
    bool startIo(SampleT *out)
    {
        asynStatus status = queueIo();
        if (status != asynSuccess) {
            out->status = status;
            out->alarmStatus = out->alarmSeverity = 0;
            out->time = prec->time;
            return true;
        }
        if (canBlock) return false;
        *out = result;
        return true;
    }

    static void interruptCallback(void *userPvt, asynUser *pasynUser, value_type value)
    {
        ScalarBinding *self = static_cast<ScalarBinding *>(userPvt);
        if (!interruptAccept) return;
        SampleT s;
        s.value = self->normalize(value);
        s.status = (asynStatus)pasynUser->auxStatus;
        s.time = pasynUser->timestamp;
        s.alarmStatus = pasynUser->alarmStatus;
        s.alarmSeverity = pasynUser->alarmSeverity;
        self->deliver(s);
    }

    value_type writeValue;
};

} // namespace devAsyn

#endif /* devAsynScalarH */
