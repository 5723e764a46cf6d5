/* devAsynUInt32Digital.cpp: the asynUInt32Digital supports (bi, bo, longin, longout, mbbi, mbbo,
 * mbbiDirect, mbboDirect). The link is @asynMask(port,addr,mask,timeout)drvInfo; the mask goes
 * with every read, write and interrupt registration, becomes the record's MASK, and for the
 * multi-bit records SHFT is the position of its lowest set bit. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <biRecord.h>
#include <boRecord.h>
#include <mbbiRecord.h>
#include <mbboRecord.h>
#include <mbbiDirectRecord.h>
#include <mbboDirectRecord.h>
#include <longinRecord.h>
#include <longoutRecord.h>
#include <epicsExport.h>

#include "devAsynScalarIface.h"
#include "devAsynScalarRecords.h"

namespace devAsyn {

typedef ScalarBinding<UInt32DigitalIface> DigitalBinding;

// Each record type starts with the dbCommon fields, which makes this cast work. Nothing checks R,
// so it must be the type the device support was registered for.
template <class R>
R *as(dbCommon *prec)
{
    return reinterpret_cast<R *>(prec);
}

// For mask 0x30 the loop shifts four times, to 3, and returns 4. Zero is answered first, because
// the loop would never find a set bit in it.
static epicsUInt16 lowestSetBit(epicsUInt32 mask)
{
    epicsUInt16 shift = 0;
    if (!mask) return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

/* Records with MASK only (bi, bo). */
template <class R>
struct MaskedRecord {
    // For bo the mask is also the value written: record support turns a nonzero VAL into RVAL =
    // MASK and a zero VAL into 0.
    static void setUp(dbCommon *p, DigitalBinding &b) { as<R>(p)->mask = b.linkMask(); }
};

/* Records with MASK and SHFT (mbbi, mbbo, mbbiDirect, mbboDirect). */
template <class R>
struct ShiftedRecord {
    static void setUp(dbCommon *p, DigitalBinding &b)
    {
        // MASK stays at its position in the driver's word and SHFT brings the bits down. With mask
        // 0x30, the word 0xABCDEF34 gives RVAL 0x30 and state value 3.
        as<R>(p)->mask = b.linkMask();
        as<R>(p)->shft = lowestSetBit(b.linkMask());
    }
};

// Setup is a base class so that one input body serves records with and without SHFT. Only RVAL is
// stored; the status 0 leaves the conversion to VAL to record support.
template <class R, class Setup>
struct DigitalIn : Setup {
    static DBLINK *link(dbCommon *p) { return &as<R>(p)->inp; }
    static long store(dbCommon *p, DigitalBinding &b, epicsUInt32 v)
    {
        as<R>(p)->rval = v & b.linkMask();
        return 0;
    }
};

/* Outputs written from RVAL (bo, mbbo, mbboDirect); takeRaw takes a driver value. */
template <class R, class Setup, void (*takeRaw)(dbCommon *, epicsUInt32)>
struct DigitalOut : Setup {
    // For these record types an initialization status of 2 means that VAL must not be derived from
    // RVAL, whereas 0 asks for that conversion.
    static const long noInitial = 2;
    static DBLINK *link(dbCommon *p) { return &as<R>(p)->out; }
    // RVAL is passed on unmasked, unlike the longout value below, since record support has already
    // built it from MASK or SHFT.
    static epicsUInt32 value(dbCommon *p, DigitalBinding &) { return as<R>(p)->rval; }
    // Sets RVAL only and returns 0, so record support derives VAL during its own initialization.
    static long initial(dbCommon *p, DigitalBinding &b, epicsUInt32 v)
    {
        as<R>(p)->rval = v & b.linkMask();
        return 0;
    }
    // No initialization step follows a readback, so the conversion is left to takeRaw, which
    // differs for each record type.
    static void readback(dbCommon *p, DigitalBinding &b, epicsUInt32 v) { takeRaw(p, v & b.linkMask()); }
};

typedef DigitalOut<boRecord, MaskedRecord<boRecord>, boTakeRaw> BoDigital;
typedef DigitalOut<mbboRecord, ShiftedRecord<mbboRecord>, mbboTakeRaw> MbboDigital;

// This initial hides the one inherited from DigitalOut, so the first value and later readbacks
// both go through mbboDirectTakeRaw. With mask 0xF00, a driver word of 0x734 gives 0x700 here and
// VAL 7.
struct MbboDirectDigital
    : DigitalOut<mbboDirectRecord, ShiftedRecord<mbboDirectRecord>, mbboDirectTakeRaw> {
    /* VAL and the bits are set here, so the record must not convert RVAL (2). */
    static long initial(dbCommon *p, DigitalBinding &b, epicsUInt32 v)
    {
        mbboDirectTakeRaw(p, v & b.linkMask());
        return 2;
    }
};

// longin has neither MASK nor SHFT, so setUp is empty and the masked bits keep their position:
// mask 0xF000 turns 0x3000 into 0x3000, not 3.
struct LiDigital {
    static DBLINK *link(dbCommon *p) { return &as<longinRecord>(p)->inp; }
    static void setUp(dbCommon *, DigitalBinding &) {}
    static long store(dbCommon *p, DigitalBinding &b, epicsUInt32 v)
    {
        // VAL is signed, so a mask that includes bit 31 can give a negative number with the same
        // bits.
        as<longinRecord>(p)->val = (epicsInt32)(v & b.linkMask());
        // There is no RVAL to convert, so VAL is final at this point and UDF is cleared along with
        // it.
        p->udf = 0;
        return 0;
    }
};

struct LoDigital {
    // 0 rather than 2, because longout has no RVAL and hence no conversion to suppress.
    static const long noInitial = 0;
    static DBLINK *link(dbCommon *p) { return &as<longoutRecord>(p)->out; }
    static void setUp(dbCommon *, DigitalBinding &) {}
    // VAL is taken as a bit pattern and cut to the mask: 0x123456 with mask 0xFF0000 gives
    // 0x120000, and -1 with mask 0xFF gives 0xFF.
    static epicsUInt32 value(dbCommon *p, DigitalBinding &b)
    {
        return (epicsUInt32)as<longoutRecord>(p)->val & b.linkMask();
    }
    static long initial(dbCommon *p, DigitalBinding &b, epicsUInt32 v)
    {
        as<longoutRecord>(p)->val = (epicsInt32)(v & b.linkMask());
        p->udf = 0;
        return 0;
    }
    // First value and readback need the same steps here, so initial is reused and its status
    // ignored.
    static void readback(dbCommon *p, DigitalBinding &b, epicsUInt32 v) { initial(p, b, v); }
};

} // namespace devAsyn

using namespace devAsyn;

// The second template argument adapts the common input or output code to one record type: link and
// setUp for both kinds, store for inputs, and value, initial and readback for outputs.
static Dset5 asynBiUInt32Digital = ScalarInput<DigitalBinding, DigitalIn<biRecord, MaskedRecord<biRecord> > >::dset5();
static Dset5 asynBoUInt32Digital = ScalarOutput<DigitalBinding, BoDigital>::dset5();
static Dset5 asynLiUInt32Digital = ScalarInput<DigitalBinding, LiDigital>::dset5();
static Dset5 asynLoUInt32Digital = ScalarOutput<DigitalBinding, LoDigital>::dset5();
static Dset5 asynMbbiUInt32Digital = ScalarInput<DigitalBinding, DigitalIn<mbbiRecord, ShiftedRecord<mbbiRecord> > >::dset5();
static Dset5 asynMbboUInt32Digital = ScalarOutput<DigitalBinding, MbboDigital>::dset5();
static Dset5 asynMbbiDirectUInt32Digital = ScalarInput<DigitalBinding, DigitalIn<mbbiDirectRecord, ShiftedRecord<mbbiDirectRecord> > >::dset5();
static Dset5 asynMbboDirectUInt32Digital = ScalarOutput<DigitalBinding, MbboDirectDigital>::dset5();

extern "C" {
// The exported names must match the device entries of the database definition, which finds these
// tables by symbol name.
epicsExportAddress(dset, asynBiUInt32Digital);
epicsExportAddress(dset, asynBoUInt32Digital);
epicsExportAddress(dset, asynLiUInt32Digital);
epicsExportAddress(dset, asynLoUInt32Digital);
epicsExportAddress(dset, asynMbbiUInt32Digital);
epicsExportAddress(dset, asynMbboUInt32Digital);
epicsExportAddress(dset, asynMbbiDirectUInt32Digital);
epicsExportAddress(dset, asynMbboDirectUInt32Digital);
}
