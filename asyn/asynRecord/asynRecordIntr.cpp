/* asynRecordIntr.cpp
 *
 * I/O Intr scanning of the asyn record: an interrupt user on the interface
 * IFACE selects keeps the latest value it delivers and requests a scan; the
 * processing that follows takes the value instead of doing I/O.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <string.h>

#include <dbAccess.h>
#include <epicsStdio.h>

#include "asynRecord.h"
#include "asynOctet.h"
#include "asynInt32.h"
#include "asynUInt32Digital.h"
#include "asynFloat64.h"
#include "asynRecordPvt.h"

namespace asynRec {

/* I/O Intr: the data an interrupt delivered, if any, goes into the fields */
bool takeInterrupt(State *ps)
{
    asynRecord *prec = ps->prec;
    epicsGuard<epicsMutex> guard(ps->lock);
    if (!ps->gotInterrupt)
        return false;
    ps->gotInterrupt = false;
    switch (prec->iface) {
    case asynINTERFACE_OCTET:
        storeInput(prec, ps->interruptData.empty() ? "" : &ps->interruptData[0],
                   ps->interruptData.size());
        prec->eomr = (epicsEnum16)(ps->interruptEom & 7);
        break;
    case asynINTERFACE_INT32: prec->i32inp = ps->interruptInt32; break;
    case asynINTERFACE_UINT32: prec->ui32inp = ps->interruptUInt32; break;
    case asynINTERFACE_FLOAT64: prec->f64inp = ps->interruptFloat64; break;
    }
    return true;
}

namespace {

/* The interrupt callbacks keep the latest value; one scan takes it */
void delivered(State *ps)
{
    scanIoRequest(ps->ioScan);
}

void octetInterrupt(void *userPvt, asynUser *, char *data, size_t numchars, int eomReason)
{
    State *ps = static_cast<State *>(userPvt);
    if (!interruptAccept) return;
    /* A string parameter's length may count its terminating NUL */
    if (numchars > 0 && data[numchars - 1] == 0)
        numchars--;
    {
        epicsGuard<epicsMutex> guard(ps->lock);
        ps->interruptData.assign(data, data + numchars);
        ps->interruptEom = eomReason;
        ps->gotInterrupt = true;
    }
    delivered(ps);
}

/* A scalar the driver delivered, kept in its member of State */
template <typename T, T State::*member>
void scalarInterrupt(void *userPvt, asynUser *, T value)
{
    State *ps = static_cast<State *>(userPvt);
    if (!interruptAccept) return;
    {
        epicsGuard<epicsMutex> guard(ps->lock);
        ps->*member = value;
        ps->gotInterrupt = true;
    }
    delivered(ps);
}

} // namespace

void registerInterrupt(State *ps)
{
    asynRecord *prec = ps->prec;
    asynInterface *pif = selectedInterface(ps);
    asynStatus status = asynError;

    if (!ps->ioIntrWanted || !ps->bound || ps->interruptInterface)
        return;
    if (!pif) {
        setError(prec, "port %s has no %s interface", prec->port, interfaceName(prec->iface));
        return;
    }
    switch (prec->iface) {
    case asynINTERFACE_OCTET:
        status = static_cast<asynOctet *>(pif->pinterface)->registerInterruptUser(
            pif->drvPvt, ps->pasynUser, octetInterrupt, ps, &ps->interruptPvt);
        break;
    case asynINTERFACE_INT32:
        status = static_cast<asynInt32 *>(pif->pinterface)->registerInterruptUser(
            pif->drvPvt, ps->pasynUser, scalarInterrupt<epicsInt32, &State::interruptInt32>, ps,
            &ps->interruptPvt);
        break;
    case asynINTERFACE_UINT32:
        status = static_cast<asynUInt32Digital *>(pif->pinterface)->registerInterruptUser(
            pif->drvPvt, ps->pasynUser, scalarInterrupt<epicsUInt32, &State::interruptUInt32>, ps,
            prec->ui32mask, &ps->interruptPvt);
        break;
    case asynINTERFACE_FLOAT64:
        status = static_cast<asynFloat64 *>(pif->pinterface)->registerInterruptUser(
            pif->drvPvt, ps->pasynUser, scalarInterrupt<epicsFloat64, &State::interruptFloat64>, ps,
            &ps->interruptPvt);
        break;
    }
    if (status != asynSuccess) {
        setError(prec, "cannot register for %s interrupts: %s", interfaceName(prec->iface),
                 ps->pasynUser->errorMessage);
        return;
    }
    ps->interruptInterface = pif;
}

void cancelInterrupt(State *ps)
{
    asynInterface *pif = ps->interruptInterface;
    if (!pif)
        return;
    /* Every interface table has cancelInterruptUser(drvPvt, pasynUser, pvt);
     * which table it is follows from the interface type registered */
    const char *type = pif->interfaceType;
    if (strcmp(type, asynOctetType) == 0)
        static_cast<asynOctet *>(pif->pinterface)->cancelInterruptUser(
            pif->drvPvt, ps->pasynUser, ps->interruptPvt);
    else if (strcmp(type, asynInt32Type) == 0)
        static_cast<asynInt32 *>(pif->pinterface)->cancelInterruptUser(
            pif->drvPvt, ps->pasynUser, ps->interruptPvt);
    else if (strcmp(type, asynUInt32DigitalType) == 0)
        static_cast<asynUInt32Digital *>(pif->pinterface)->cancelInterruptUser(
            pif->drvPvt, ps->pasynUser, ps->interruptPvt);
    else if (strcmp(type, asynFloat64Type) == 0)
        static_cast<asynFloat64 *>(pif->pinterface)->cancelInterruptUser(
            pif->drvPvt, ps->pasynUser, ps->interruptPvt);
    ps->interruptInterface = 0;
    ps->interruptPvt = 0;
    epicsGuard<epicsMutex> guard(ps->lock);
    ps->gotInterrupt = false;
}

long ioIntrInfo(State *ps, int cmd, IOSCANPVT *ppvt)
{
    *ppvt = ps->ioScan;
    ps->ioIntrWanted = cmd == 0;
    if (cmd == 0)
        registerInterrupt(ps);
    else
        cancelInterrupt(ps);
    return 0;
}

} // namespace asynRec
