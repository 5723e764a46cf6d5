/* devAsynFloat64.cpp: the asynFloat64 supports (ai, ao and the averaging ai). VAL is set
 * directly: ai VAL = value * ASLO + AOFF (when ASLO is not 0) with SMOO smoothing; ao writes
 * (OVAL - AOFF) / ASLO. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <aiRecord.h>
#include <aoRecord.h>
#include <epicsMath.h>
#include <epicsExport.h>

#include "devAsynScalarIface.h"
#include "devAsynScalarRecords.h"

namespace devAsyn {

// Adapts asynFloat64 values to ai and ao records. AiFloat64 and AoFloat64 hold the steps that
// depend on the record type, and the shared scalar templates are instantiated with them to fill
// the three dset tables. Input and readback go through adjusted, while an ao write applies its
// inverse, so a written value reads back as the same OVAL apart from rounding.
typedef ScalarBinding<Float64Iface> Float64Binding;
typedef AverageBinding<Float64Binding> Float64AverageBinding;

// With ASLO 2 and AOFF 1, 10 becomes 21; with ASLO 0 it stays 10, since AOFF is skipped as well.
static double adjusted(double value, double aslo, double aoff)
{
    return aslo != 0.0 ? value * aslo + aoff : value;
}

struct AiFloat64 {
    static DBLINK *link(dbCommon *p) { return &reinterpret_cast<aiRecord *>(p)->inp; }
    static void setUp(dbCommon *, Float64Binding &) {}
    /* Returns 2: VAL is set here, the record does no conversion. */
    static long store(dbCommon *p, Float64Binding &, epicsFloat64 v)
    {
        aiRecord *pai = reinterpret_cast<aiRecord *>(p);
        double value = adjusted(v, pai->aslo, pai->aoff);
        // With SMOO 0.75, an old VAL of 10 and a new value of 20 give 12.5. An undefined, NaN or
        // infinite VAL is replaced outright, as smoothing would carry it into every later result.
        if (pai->smoo != 0.0 && !pai->udf && isfinite(pai->val))
            pai->val = value * (1.0 - pai->smoo) + pai->val * pai->smoo;
        else
            pai->val = value;
        pai->udf = isnan(pai->val);
        return 2;
    }
};

struct AoFloat64 {
    // Tells ao not to compute VAL from RVAL at init.
    static const long noInitial = 2;
    static DBLINK *link(dbCommon *p) { return &reinterpret_cast<aoRecord *>(p)->out; }
    static void setUp(dbCommon *, Float64Binding &) {}
    static epicsFloat64 value(dbCommon *p, Float64Binding &)
    {
        aoRecord *pao = reinterpret_cast<aoRecord *>(p);
        // Undoes adjusted: OVAL 21 with ASLO 2 and AOFF 1 sends 10.
        return pao->aslo != 0.0 ? (pao->oval - pao->aoff) / pao->aslo : pao->oval;
    }
    static long initial(dbCommon *p, Float64Binding &b, epicsFloat64 v)
    {
        readback(p, b, v);
        return 2;
    }
    static void readback(dbCommon *p, Float64Binding &, epicsFloat64 v)
    {
        aoRecord *pao = reinterpret_cast<aoRecord *>(p);
        // OVAL has to follow VAL, because value() sends OVAL.
        pao->val = pao->oval = adjusted(v, pao->aslo, pao->aoff);
        pao->udf = isnan(pao->val);
    }
};

} // namespace devAsyn

using namespace devAsyn;

static Dset6 asynAiFloat64 = {
    6, 0, 0,
    ScalarInput<Float64Binding, AiFloat64>::initRecord,
    ScalarInput<Float64Binding, AiFloat64>::getIointInfo,
    ScalarInput<Float64Binding, AiFloat64>::read,
    0
};
// Differs from the plain ai table in the binding type and in read.
static Dset6 asynAiFloat64Average = {
    6, 0, 0,
    ScalarInput<Float64AverageBinding, AiFloat64>::initRecord,
    ScalarInput<Float64AverageBinding, AiFloat64>::getIointInfo,
    AverageInput<Float64AverageBinding, AiFloat64>::read,
    0
};
static Dset6 asynAoFloat64 = {
    6, 0, 0,
    ScalarOutput<Float64Binding, AoFloat64>::initRecord,
    ScalarOutput<Float64Binding, AoFloat64>::getIointInfo,
    ScalarOutput<Float64Binding, AoFloat64>::write,
    0
};

extern "C" {
epicsExportAddress(dset, asynAiFloat64);
epicsExportAddress(dset, asynAiFloat64Average);
epicsExportAddress(dset, asynAoFloat64);
}
