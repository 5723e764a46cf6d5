/* devAsynScalarIface.h: the three scalar asyn interfaces seen through one shape, so that the
 * scalar machinery is written once. The mask is the link's mask for asynUInt32Digital and is
 * ignored by the others. */
#ifndef devAsynScalarIfaceH
#define devAsynScalarIfaceH

#include "asynInt32.h"
#include "asynUInt32Digital.h"
#include "asynFloat64.h"
#include "asynInt32SyncIO.h"
#include "asynUInt32DigitalSyncIO.h"
#include "asynFloat64SyncIO.h"

#include "devAsynBinding.h"

namespace devAsyn {

/* Reads once through a SyncIO table (connect, read, disconnect). */
template <class SyncIO, typename ReadFn>
asynStatus syncReadOnce(SyncIO *sync, const char *port, int addr, const char *drvInfo, ReadFn read)
{
    // Starts null so that the test before disconnect can tell whether connect produced a user.
    asynUser *pasynUser = 0;
    asynStatus status = sync->connect(port, addr, &pasynUser, drvInfo);
    // A failed connect skips the read, and its status is returned in place of the read's.
    if (status == asynSuccess) status = read(pasynUser);
    // Runs after a failed read too, so the temporary user does not outlive the call. The result of
    // disconnect is ignored and cannot hide the read's status.
    if (pasynUser) sync->disconnect(pasynUser);
    return status;
}

/* What the three tables share: their types and the cancel call. */
template <class Table, typename Value, typename Callback>
struct ScalarTable {
    typedef Value value_type;
    typedef Table table_type;
    typedef Callback callback_type;

    // The table arrives as void * because the binding stores it untyped; the cast holds only if it
    // was looked up under the same interface's type(). registrarPvt must be the handle that
    // registerUser filled in.
    static asynStatus cancelUser(void *t, void *drvPvt, asynUser *u, void *registrarPvt)
    {
        return static_cast<table_type *>(t)->cancelInterruptUser(drvPvt, u, registrarPvt);
    }
};

/* The calls of a table that takes no mask (asynInt32, asynFloat64): the mask is dropped. */
template <class Table, typename Value, typename Callback>
struct UnmaskedScalarTable : ScalarTable<Table, Value, Callback> {
    // The unnamed mask keeps the signature equal to the masked interface's, so
    // ScalarBinding::performIo can make one call for all three.
    static asynStatus read(void *t, void *drvPvt, asynUser *u, Value *v, epicsUInt32)
    {
        return static_cast<Table *>(t)->read(drvPvt, u, v);
    }
    static asynStatus write(void *t, void *drvPvt, asynUser *u, Value v, epicsUInt32)
    {
        return static_cast<Table *>(t)->write(drvPvt, u, v);
    }
    // pvt comes back to the callback as its userPvt, which ScalarBinding casts to itself;
    // registrarPvt receives the handle needed to cancel.
    static asynStatus registerUser(void *t, void *drvPvt, asynUser *u, Callback cb, void *pvt,
                                   epicsUInt32, void **registrarPvt)
    {
        return static_cast<Table *>(t)->registerInterruptUser(drvPvt, u, cb, pvt, registrarPvt);
    }
};

// Read, write and registration are inherited without a mask. A bit count from the link is not
// applied here but by the binding's normalize, after the value is read or delivered.
struct Int32Iface : UnmaskedScalarTable<asynInt32, epicsInt32, interruptCallbackInt32> {
    static const LinkForm linkForm = linkAsynOrMask;
    static const char *type() { return asynInt32Type; }

    static asynStatus readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                               epicsUInt32, double timeout);
    static asynStatus boundsOnce(const char *port, int addr, const char *drvInfo,
                                 epicsInt32 *low, epicsInt32 *high);
    // Turns a mean back into the interface's value type; here that means rounding and clamping, so
    // 2.5 becomes 3.
    static value_type fromMean(double mean);
};

// Derives from ScalarTable directly and supplies its own calls, because each of them must pass the
// link's mask on to the driver.
struct UInt32DigitalIface : ScalarTable<asynUInt32Digital, epicsUInt32, interruptCallbackUInt32Digital> {
    static const LinkForm linkForm = linkAsynMask;
    static const char *type() { return asynUInt32DigitalType; }

    static asynStatus read(void *t, void *drvPvt, asynUser *u, value_type *v, epicsUInt32 mask)
    {
        return static_cast<table_type *>(t)->read(drvPvt, u, v, mask);
    }
    static asynStatus write(void *t, void *drvPvt, asynUser *u, value_type v, epicsUInt32 mask)
    {
        return static_cast<table_type *>(t)->write(drvPvt, u, v, mask);
    }
    // The mask is given at registration as well as on reads and writes, so callbacks concern the
    // same bits. In the table's call it comes before registrarPvt.
    static asynStatus registerUser(void *t, void *drvPvt, asynUser *u, callback_type cb, void *pvt,
                                   epicsUInt32 mask, void **registrarPvt)
    {
        return static_cast<table_type *>(t)->registerInterruptUser(drvPvt, u, cb, pvt, mask, registrarPvt);
    }
    static asynStatus readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                               epicsUInt32 mask, double timeout);
};

struct Float64Iface : UnmaskedScalarTable<asynFloat64, epicsFloat64, interruptCallbackFloat64> {
    static const LinkForm linkForm = linkAsyn;
    static const char *type() { return asynFloat64Type; }

    static asynStatus readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                               epicsUInt32, double timeout);
    // No rounding or clamping is needed, as the mean already has the value type.
    static value_type fromMean(double mean) { return mean; }
};

} // namespace devAsyn

#endif /* devAsynScalarIfaceH */
