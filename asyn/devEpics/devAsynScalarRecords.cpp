/* devAsynScalarRecords.cpp: record conversions shared by the Int32 and UInt32Digital outputs
 * when they take a value from the driver. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <boRecord.h>
#include <mbboRecord.h>
#include <mbboDirectRecord.h>

#include "devAsynScalarRecords.h"

namespace devAsyn {

epicsUInt32 shiftedDown(epicsUInt32 value, unsigned shift)
{
    return shift < 32 ? value >> shift : 0;
}

epicsUInt32 shiftedUp(epicsUInt32 value, unsigned shift)
{
    return shift < 32 ? value << shift : 0;
}

void boTakeRaw(dbCommon *prec, epicsUInt32 rval)
{
    boRecord *pbo = reinterpret_cast<boRecord *>(prec);
    pbo->rval = rval;
    pbo->val = rval != 0;
    pbo->udf = 0;
}

/* The state whose value matches (after SHFT), or the shifted value when no states are
 * defined; 65535 (undefined state) when defined states do not match. */
void mbboTakeRaw(dbCommon *prec, epicsUInt32 rval)
{
    mbboRecord *pmbbo = reinterpret_cast<mbboRecord *>(prec);
    epicsUInt32 value = shiftedDown(rval, pmbbo->shft);
    pmbbo->rval = rval;
    pmbbo->udf = 0;
    if (!pmbbo->sdef) {
        pmbbo->val = (epicsEnum16)value;
        return;
    }
    const epicsUInt32 *states = &pmbbo->zrvl;
    for (int i = 0; i < 16; i++) {
        if (states[i] == value) {
            pmbbo->val = (epicsEnum16)i;
            return;
        }
    }
    pmbbo->val = 65535;
    pmbbo->udf = 1;
}

void mbboDirectTakeRaw(dbCommon *prec, epicsUInt32 rval)
{
    mbboDirectRecord *pmbbo = reinterpret_cast<mbboDirectRecord *>(prec);
    epicsUInt32 value = shiftedDown(rval, pmbbo->shft);
    pmbbo->rval = rval;
    pmbbo->val = (epicsInt32)value;
    pmbbo->udf = 0;
    epicsUInt8 *bits = &pmbbo->b0;   /* B0..B1F are consecutive */
    for (int i = 0; i < 32; i++) bits[i] = (value >> i) & 1;
}

} // namespace devAsyn
