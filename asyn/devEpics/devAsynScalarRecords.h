/* devAsynScalarRecords.h: the device-support entry points of the scalar supports, written once
 * for all record types. A record type is described by a small policy:
 *   link(prec)                       the INP or OUT link
 *   setUp(prec, binding)             record fields set at init (MASK, SHFT, conversion)
 * inputs:
 *   store(prec, binding, value)      puts a read value into the record; returns the read
 *                                    routine's result (0: record converts RVAL, 2: VAL set)
 * outputs:
 *   value(prec, binding)             the value to write
 *   initial(prec, binding, value)    takes the driver's value at init; returns init's result
 *   noInitial                        init's result when there is no driver value
 *   readback(prec, binding, value)   takes a driver value during processing */
#ifndef devAsynScalarRecordsH
#define devAsynScalarRecordsH

#include <recGbl.h>

#include "devAsynScalar.h"
#include "devAsynAverage.h"

namespace devAsyn {

template <class B, class Rec>
struct ScalarInput : CallbackSupport<B> {
    static long initRecord(dbCommon *prec)
    {
        B *b = CallbackSupport<B>::attach(prec, false);
        if (b->init(Rec::link(prec))) Rec::setUp(prec, *b);
        return 0;
    }

    static long read(dbCommon *prec)
    {
        B *b = bindingOf<B>(prec);
        typename B::SampleT s = typename B::SampleT();
        if (!b->input(&s)) return 0;
        b->finish(s, false);
        if (s.status != asynSuccess) return -1;
        return Rec::store(prec, *b, s.value);
    }

    static Dset5 dset5()
    {
        Dset5 d = {5, 0, 0, initRecord, CallbackSupport<B>::getIointInfo, read};
        return d;
    }
};

template <class B, class Rec>
struct ScalarOutput : CallbackSupport<B> {
    static long initRecord(dbCommon *prec)
    {
        B *b = CallbackSupport<B>::attach(prec, true);
        if (!b->init(Rec::link(prec))) return Rec::noInitial;
        Rec::setUp(prec, *b);
        typename B::value_type v;
        if (!b->readInitial(&v)) return Rec::noInitial;
        return Rec::initial(prec, *b, v);
    }

    static long write(dbCommon *prec)
    {
        B *b = bindingOf<B>(prec);
        typename B::SampleT s = typename B::SampleT();
        bool readback;
        if (!b->output(Rec::value(prec, *b), &s, &readback)) return 0;
        b->finish(s, readback);
        if (s.status != asynSuccess) return -1;
        if (readback) Rec::readback(prec, *b, s.value);
        return 0;
    }

    static Dset5 dset5()
    {
        Dset5 d = {5, 0, 0, initRecord, CallbackSupport<B>::getIointInfo, write};
        return d;
    }
};

/* ai with an averaging binding: a processing without any callback since the previous one
 * leaves VAL alone, with UDF set and UDF_ALARM / INVALID_ALARM. */
template <class B, class Rec>
struct AverageInput {
    static long read(dbCommon *prec)
    {
        B *b = bindingOf<B>(prec);
        typename B::SampleT s = typename B::SampleT();
        if (!b->average(&s)) {
            prec->udf = 1;
            recGblSetSevr(prec, UDF_ALARM, INVALID_ALARM);
            return -2;
        }
        b->finish(s, false);
        if (s.status != asynSuccess) return -1;
        return Rec::store(prec, *b, s.value);
    }
};

/* Record helpers shared by the Int32 and UInt32Digital multi-bit supports. */

/* SHFT is client-writable: a shift by 32 or more moves every bit out (0) on every path. */
epicsUInt32 shiftedDown(epicsUInt32 value, unsigned shift);
epicsUInt32 shiftedUp(epicsUInt32 value, unsigned shift);

/* mbbo: VAL from a raw value (already masked), as the record would convert it. */
void mbboTakeRaw(dbCommon *prec, epicsUInt32 rval);
/* mbboDirect: VAL and B0..BF from a raw value (already masked). */
void mbboDirectTakeRaw(dbCommon *prec, epicsUInt32 rval);
/* bo: RVAL and VAL from a raw value. */
void boTakeRaw(dbCommon *prec, epicsUInt32 rval);

} // namespace devAsyn

#endif /* devAsynScalarRecordsH */
