/* devAsynInt32.cpp: the asynInt32 supports (ai, ao, bi, bo, mbbi, mbbo, longin, longout and
 * the averaging ai).
 * With @asynMask(port,addr,NBITS,timeout) the third number is a bit count: NBITS > 0 is a
 * unipolar device range 0..2^NBITS-1, NBITS < 0 a bipolar one whose values are sign-extended. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <aiRecord.h>
#include <aoRecord.h>
#include <biRecord.h>
#include <boRecord.h>
#include <mbbiRecord.h>
#include <mbboRecord.h>
#include <longinRecord.h>
#include <longoutRecord.h>
#include <menuConvert.h>
#include <cvtTable.h>
#include <epicsMath.h>
#include <epicsExport.h>

#include "devAsynScalarIface.h"
#include "devAsynScalarRecords.h"

namespace devAsyn {

// Adapts asynInt32 values to eight record types. Int32Binding adds a device range and sign
// extension to the scalar binding, and one small struct per record type moves the raw value to and
// from that record's fields; the dset tables come from the shared templates instantiated with the
// two. For ai and ao, setUp must call fetchRange before linconv, because ESLO and EOFF are
// computed from the range. A bit count in the link takes precedence over the driver's bounds.
class Int32Binding : public ScalarBinding<Int32Iface> {
public:
    // Equal low and high mean that no range is known, and linconv then does nothing.
    Int32Binding(dbCommon *prec, bool isOutput)
        : ScalarBinding<Int32Iface>(prec, isOutput), bitMask(0), signBit(0), low(0), high(0) {}

    bool init(DBLINK *plink)
    {
        if (!ScalarBinding<Int32Iface>::init(plink)) return false;
        // The mask is kept unsigned, so a count of -12 is held as 0xFFFFFFF4 and the cast makes it
        // -12 again.
        if (hasMask) useBitCount((epicsInt32)mask);
        return true;
    }

    // With NBITS -12, 0x800 has the sign bit set and becomes -2048, while 0x7FF stays 2047. With
    // NBITS 12 signBit is 0, so the value is just cut to 12 bits and -1 becomes 4095. Without a
    // bit count the value passes unchanged.
    epicsInt32 normalize(epicsInt32 v) const
    {
        if (!bitMask) return v;
        epicsUInt32 u = (epicsUInt32)v & bitMask;
        if (u & signBit) u |= ~bitMask;
        return (epicsInt32)u;
    }

    /* ai / ao: the device range, from the bit count or else from the driver's getBounds. */
    void fetchRange()
    {
        if (bitMask || !usable()) return;
        epicsInt32 lo = 0, hi = 0;
        if (Int32Iface::boundsOnce(portName(), address(), drvInfoName(), &lo, &hi) == asynSuccess) {
            low = lo;
            high = hi;
        }
    }

    /* ESLO / EOFF from EGUL..EGUF over the device range (none when the range is empty). */
    template <class R>
    void linconv(R *prec) const
    {
        // Also prevents a division by zero; ESLO and EOFF keep the values they had.
        if (high == low) return;
        // For -2048..2047 and EGUL -10, EGUF 10, ESLO is 20/4095 and EOFF is 10/4095, so raw -2048
        // converts to -10 and raw 2047 to 10.
        prec->eslo = (prec->eguf - prec->egul) / (high - low);
        prec->eoff = (high * prec->egul - low * prec->eguf) / (high - low);
    }

private:
    void useBitCount(epicsInt32 nbits)
    {
        int n = nbits < 0 ? -nbits : nbits;
        if (n == 0) return;
        // Shifting a 32-bit value by 32 is undefined in C++, so a full-width mask is written out.
        bitMask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
        if (nbits > 0) {
            low = 0;
            high = bitMask;
        } else {
            // For 12 bits the mask is 4095, which gives sign bit 2048, low -2048 and high 2047.
            // The cast to double comes before the minus, as negating an unsigned number would
            // wrap.
            signBit = (bitMask >> 1) + 1;
            low = -((double)(bitMask / 2) + 1);
            high = bitMask / 2;
        }
    }

    epicsUInt32 bitMask;
    epicsUInt32 signBit;
    // Doubles, because the span of a full 32-bit range does not fit in epicsInt32.
    double low, high;
};

typedef AverageBinding<Int32Binding> Int32AverageBinding;

template <class R>
R *as(dbCommon *prec)
{
    // Works because every record structure begins with the dbCommon fields; R must be the type the
    // dset is registered for.
    return reinterpret_cast<R *>(prec);
}

/* mbbi / mbbo: NOBT bits (all 32 when NOBT is 0) shifted left by SHFT. */
template <class R>
void setMultiBitMask(R *prec)
{
    // NOBT 4 with SHFT 8 gives 0xF here and 0xF00 in MASK.
    epicsUInt32 m = (prec->nobt == 0 || prec->nobt >= 32) ? 0xFFFFFFFFu : ((1u << prec->nobt) - 1);
    prec->mask = shiftedUp(m, prec->shft);
}

struct AiInt32 {
    static DBLINK *link(dbCommon *p) { return &as<aiRecord>(p)->inp; }
    static void setUp(dbCommon *p, Int32Binding &b)
    {
        b.fetchRange();
        b.linconv(as<aiRecord>(p));
    }
    static long store(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<aiRecord>(p)->rval = v;
        // Returning 0 lets the record convert RVAL to VAL itself.
        return 0;
    }
    static long linconv(dbCommon *p, int after)
    {
        Int32Binding *b = bindingOf<Int32Binding>(p);
        // The record calls this before and after a field change; only the second call sees the new
        // settings. b is NULL if init_record never ran.
        if (after && b && b->usable()) b->linconv(as<aiRecord>(p));
        return 0;
    }
};

/* ao: VAL from RVAL the way the record converts a raw value at init. */
static void aoTakeRaw(aoRecord *prec, epicsInt32 rval)
{
    // The order is ROFF, ASLO, AOFF, then ESLO and EOFF. With LINR SLOPE, raw 100, ROFF 0, ASLO 2,
    // AOFF 5, ESLO 0.1 and EOFF 1 give 205 and then 21.5. An ASLO of 0 skips the multiplication
    // but not AOFF.
    double value = (double)rval + prec->roff;
    if (prec->aslo != 0.0) value *= prec->aslo;
    value += prec->aoff;
    if (prec->linr == menuConvertLINEAR || prec->linr == menuConvertSLOPE)
        value = value * prec->eslo + prec->eoff;
    else if (prec->linr != menuConvertNO_CONVERSION &&
             cvtRawToEngBpt(&value, prec->linr, prec->init, &prec->pbrk, &prec->lbrk) != 0)
        return;
    // Reached only when the conversion worked, so a failing breakpoint table leaves RVAL, VAL,
    // OVAL and UDF as they were.
    prec->rval = rval;
    prec->val = prec->oval = value;
    prec->udf = isnan(value);
}

struct AoInt32 {
    // 2 keeps ao from converting an RVAL that was never read; initial returns 0 instead, so that
    // the record derives VAL from the value just stored.
    static const long noInitial = 2;
    static DBLINK *link(dbCommon *p) { return &as<aoRecord>(p)->out; }
    static void setUp(dbCommon *p, Int32Binding &b)
    {
        b.fetchRange();
        b.linconv(as<aoRecord>(p));
    }
    static epicsInt32 value(dbCommon *p, Int32Binding &) { return as<aoRecord>(p)->rval; }
    static long initial(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<aoRecord>(p)->rval = v;
        return 0;
    }
    static void readback(dbCommon *p, Int32Binding &, epicsInt32 v) { aoTakeRaw(as<aoRecord>(p), v); }
    static long linconv(dbCommon *p, int after)
    {
        Int32Binding *b = bindingOf<Int32Binding>(p);
        if (after && b && b->usable()) b->linconv(as<aoRecord>(p));
        return 0;
    }
};

struct BiInt32 {
    static DBLINK *link(dbCommon *p) { return &as<biRecord>(p)->inp; }
    static void setUp(dbCommon *, Int32Binding &) {}
    static long store(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<biRecord>(p)->rval = (epicsUInt32)v;
        return 0;
    }
};

struct BoInt32 {
    static const long noInitial = 2;
    static DBLINK *link(dbCommon *p) { return &as<boRecord>(p)->out; }
    static void setUp(dbCommon *, Int32Binding &) {}
    static epicsInt32 value(dbCommon *p, Int32Binding &) { return (epicsInt32)as<boRecord>(p)->rval; }
    static long initial(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<boRecord>(p)->rval = (epicsUInt32)v;
        return 0;
    }
    static void readback(dbCommon *p, Int32Binding &, epicsInt32 v) { boTakeRaw(p, (epicsUInt32)v); }
};

struct MbbiInt32 {
    static DBLINK *link(dbCommon *p) { return &as<mbbiRecord>(p)->inp; }
    static void setUp(dbCommon *p, Int32Binding &) { setMultiBitMask(as<mbbiRecord>(p)); }
    static long store(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        mbbiRecord *pr = as<mbbiRecord>(p);
        // The bits are masked but left in place, since the record shifts RVAL down by SHFT: with
        // MASK 0xF00, 0x1234 is stored as 0x200.
        pr->rval = (epicsUInt32)v & pr->mask;
        return 0;
    }
};

struct MbboInt32 {
    static const long noInitial = 2;
    static DBLINK *link(dbCommon *p) { return &as<mbboRecord>(p)->out; }
    static void setUp(dbCommon *p, Int32Binding &) { setMultiBitMask(as<mbboRecord>(p)); }
    static epicsInt32 value(dbCommon *p, Int32Binding &) { return (epicsInt32)as<mbboRecord>(p)->rval; }
    static long initial(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        mbboRecord *pr = as<mbboRecord>(p);
        pr->rval = (epicsUInt32)v & pr->mask;
        return 0;
    }
    static void readback(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        // Uses the same mask as initial, so bits outside the record's field cannot affect the
        // state.
        mbboTakeRaw(p, (epicsUInt32)v & as<mbboRecord>(p)->mask);
    }
};

struct LiInt32 {
    static DBLINK *link(dbCommon *p) { return &as<longinRecord>(p)->inp; }
    static void setUp(dbCommon *, Int32Binding &) {}
    static long store(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<longinRecord>(p)->val = v;
        // VAL is set directly and an integer cannot be NaN, so the record is defined from here on.
        p->udf = 0;
        return 0;
    }
};

struct LoInt32 {
    // Zero rather than 2, as longout has no raw value whose conversion would need suppressing.
    static const long noInitial = 0;
    static DBLINK *link(dbCommon *p) { return &as<longoutRecord>(p)->out; }
    static void setUp(dbCommon *, Int32Binding &) {}
    static epicsInt32 value(dbCommon *p, Int32Binding &) { return as<longoutRecord>(p)->val; }
    static long initial(dbCommon *p, Int32Binding &, epicsInt32 v)
    {
        as<longoutRecord>(p)->val = v;
        p->udf = 0;
        return 0;
    }
    static void readback(dbCommon *p, Int32Binding &b, epicsInt32 v) { initial(p, b, v); }
};

// dset5() has no slot for special_linconv, so its entries are copied into the longer table and
// Rec::linconv is added; Support and Rec must serve the same record type.
template <class Support, class Rec>
Dset6 withLinconv()
{
    Dset5 d = Support::dset5();
    Dset6 d6 = {6, d.report, d.init, d.init_record, d.get_ioint_info, d.io, Rec::linconv};
    return d6;
}

} // namespace devAsyn

using namespace devAsyn;

static Dset6 asynAiInt32 = withLinconv<ScalarInput<Int32Binding, AiInt32>, AiInt32>();
static Dset6 asynAoInt32 = withLinconv<ScalarOutput<Int32Binding, AoInt32>, AoInt32>();
static Dset5 asynBiInt32 = ScalarInput<Int32Binding, BiInt32>::dset5();
static Dset5 asynBoInt32 = ScalarOutput<Int32Binding, BoInt32>::dset5();
static Dset5 asynMbbiInt32 = ScalarInput<Int32Binding, MbbiInt32>::dset5();
static Dset5 asynMbboInt32 = ScalarOutput<Int32Binding, MbboInt32>::dset5();
static Dset5 asynLiInt32 = ScalarInput<Int32Binding, LiInt32>::dset5();
static Dset5 asynLoInt32 = ScalarOutput<Int32Binding, LoInt32>::dset5();
// Written out because read comes from AverageInput, while withLinconv would copy all its entries
// from a single support.
static Dset6 asynAiInt32Average = {
    6, 0, 0,
    ScalarInput<Int32AverageBinding, AiInt32>::initRecord,
    ScalarInput<Int32AverageBinding, AiInt32>::getIointInfo,
    AverageInput<Int32AverageBinding, AiInt32>::read,
    AiInt32::linconv
};

extern "C" {
// The device() entries of the database definition refer to these names, so renaming a table means
// changing them too.
epicsExportAddress(dset, asynAiInt32);
epicsExportAddress(dset, asynAiInt32Average);
epicsExportAddress(dset, asynAoInt32);
epicsExportAddress(dset, asynBiInt32);
epicsExportAddress(dset, asynBoInt32);
epicsExportAddress(dset, asynMbbiInt32);
epicsExportAddress(dset, asynMbboInt32);
epicsExportAddress(dset, asynLiInt32);
epicsExportAddress(dset, asynLoInt32);
}
