/* asynRecordTrace.cpp
 *
 * The trace fields: each mask as a number (TMSK, TIOM, TINM) and as one
 * menu per bit (TB0.., TIB0.., TINB0..), the truncate size and the trace
 * file. A write changes the trace of the record's port/address at once;
 * the port's exception then refreshes every field.
 */
/* "<stdout>" and "<stderr>" name the process's own streams */
#define epicsStdioStdStreams
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <stdio.h>
#include <string.h>
#include <errno.h>

#include <dbAccess.h>
#include <epicsStdio.h>

#include "asynRecord.h"
#include "asynRecordPvt.h"

namespace asynRec {

namespace {

/* One mask: its number field and its bit fields, in bit order */
struct MaskFields {
    int maskIndex;
    epicsInt32 asynRecord::*mask;
    int firstBitIndex;
    int nBits;
    epicsEnum16 asynRecord::*bits[6];
    asynStatus (*set)(asynUser *pasynUser, int mask);
    int (*get)(asynUser *pasynUser);
};

asynStatus setTraceMask(asynUser *u, int m) { return pasynTrace->setTraceMask(u, m); }
int getTraceMask(asynUser *u) { return pasynTrace->getTraceMask(u); }
asynStatus setTraceIOMask(asynUser *u, int m) { return pasynTrace->setTraceIOMask(u, m); }
int getTraceIOMask(asynUser *u) { return pasynTrace->getTraceIOMask(u); }
asynStatus setTraceInfoMask(asynUser *u, int m) { return pasynTrace->setTraceInfoMask(u, m); }
int getTraceInfoMask(asynUser *u) { return pasynTrace->getTraceInfoMask(u); }

const MaskFields masks[] = {
    {asynRecordTMSK, &asynRecord::tmsk, asynRecordTB0, 6,
     {&asynRecord::tb0, &asynRecord::tb1, &asynRecord::tb2, &asynRecord::tb3,
      &asynRecord::tb4, &asynRecord::tb5}, setTraceMask, getTraceMask},
    {asynRecordTIOM, &asynRecord::tiom, asynRecordTIB0, 3,
     {&asynRecord::tib0, &asynRecord::tib1, &asynRecord::tib2}, setTraceIOMask, getTraceIOMask},
    {asynRecordTINM, &asynRecord::tinm, asynRecordTINB0, 4,
     {&asynRecord::tinb0, &asynRecord::tinb1, &asynRecord::tinb2, &asynRecord::tinb3},
     setTraceInfoMask, getTraceInfoMask},
};
const int nMasks = (int)(sizeof(masks) / sizeof(masks[0]));

/* Shows mask value in the number field and the bit fields */
void showMask(asynRecord *prec, const MaskFields &m, int value)
{
    if (prec->*m.mask != value) {
        prec->*m.mask = value;
        postField(prec, &(prec->*m.mask));
    }
    for (int bit = 0; bit < m.nBits; bit++) {
        epicsEnum16 on = (value >> bit) & 1;
        epicsEnum16 &field = prec->*m.bits[bit];
        if (field != on) {
            field = on;
            postField(prec, &field);
        }
    }
}

int maskFromBits(asynRecord *prec, const MaskFields &m)
{
    int value = prec->*m.mask;
    for (int bit = 0; bit < m.nBits; bit++) {
        if (prec->*m.bits[bit]) value |= 1 << bit;
        else value &= ~(1 << bit);
    }
    return value;
}

bool writeMask(State *ps, int fieldIndex)
{
    asynRecord *prec = ps->prec;
    for (int i = 0; i < nMasks; i++) {
        const MaskFields &m = masks[i];
        bool isMask = fieldIndex == m.maskIndex;
        bool isBit = fieldIndex >= m.firstBitIndex && fieldIndex < m.firstBitIndex + m.nBits;
        if (!isMask && !isBit)
            continue;
        int value = isMask ? prec->*m.mask : maskFromBits(prec, m);
        if (m.set(ps->pasynUser, value) != asynSuccess)
            setError(prec, "%s", ps->pasynUser->errorMessage);
        showMask(prec, m, m.get(ps->pasynUser));
        return true;
    }
    return false;
}

FILE *openTraceFile(asynRecord *prec, bool *pok)
{
    const char *name = prec->tfil;
    *pok = true;
    if (!name[0] || strcmp(name, "<stdout>") == 0) return stdout;
    if (strcmp(name, "<stderr>") == 0) return stderr;
    if (strcmp(name, "<errlog>") == 0) return NULL;
    FILE *fp = fopen(name, "a");
    if (!fp) {
        *pok = false;
        setError(prec, "cannot open trace file %s: %s", name, strerror(errno));
    }
    return fp;
}

} // namespace

bool isTraceField(int fieldIndex)
{
    bool isTrace = fieldIndex == asynRecordTSIZ || fieldIndex == asynRecordTFIL;
    for (int i = 0; i < nMasks && !isTrace; i++)
        isTrace = fieldIndex == masks[i].maskIndex ||
                  (fieldIndex >= masks[i].firstBitIndex &&
                   fieldIndex < masks[i].firstBitIndex + masks[i].nBits);
    return isTrace;
}

/* Only for a record bound to a port: unbound, its asynUser would change the
 * global trace instead */
void writeTraceField(State *ps, int fieldIndex)
{
    asynRecord *prec = ps->prec;
    if (writeMask(ps, fieldIndex))
        return;
    if (fieldIndex == asynRecordTSIZ) {
        if (prec->tsiz < 0 ||
            pasynTrace->setTraceIOTruncateSize(ps->pasynUser, (size_t)prec->tsiz) != asynSuccess)
            setError(prec, "bad truncate size %d", prec->tsiz);
    } else {
        bool ok;
        FILE *fp = openTraceFile(prec, &ok);
        if (ok && pasynTrace->setTraceFile(ps->pasynUser, fp) != asynSuccess) {
            setError(prec, "%s", ps->pasynUser->errorMessage);
            if (fp && fp != stdout && fp != stderr) fclose(fp);
        }
    }
    refreshTraceFields(ps);
}

void refreshTraceFields(State *ps)
{
    asynRecord *prec = ps->prec;
    for (int i = 0; i < nMasks; i++)
        showMask(prec, masks[i], masks[i].get(ps->pasynUser));
    epicsInt32 size = (epicsInt32)pasynTrace->getTraceIOTruncateSize(ps->pasynUser);
    if (prec->tsiz != size) {
        prec->tsiz = size;
        postField(prec, &prec->tsiz);
    }
}

} // namespace asynRec
