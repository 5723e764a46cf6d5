/* The SyncIO helpers of the five array interfaces, from one implementation. */
#include "asynInt8Array.h"
#include "asynInt16Array.h"
#include "asynInt32Array.h"
#include "asynFloat32Array.h"
#include "asynFloat64Array.h"
#include "asynInt8ArraySyncIO.h"
#include "asynInt16ArraySyncIO.h"
#include "asynInt32ArraySyncIO.h"
#include "asynFloat32ArraySyncIO.h"
#include "asynFloat64ArraySyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::argumentsMissing;
using asynSyncIO::callTraced;

namespace {

/* Traits: Table, Element, type (interface) and helper (type string of the
 * SyncIO helper) */
template <class Traits>
struct ArraySyncIO : asynSyncIO::Helper<Traits> {
    typedef typename Traits::Table Table;
    typedef typename Traits::Element T;
    // The base class depends on Traits, so an unqualified once would not be looked up in it. This
    // alias gives the functions below a short way to qualify the call.
    typedef asynSyncIO::Helper<Traits> Helper;

    static asynStatus write(asynUser *pasynUser, T *pvalue, size_t nelem,
                            double timeout)
    {
        // Only the pointer is checked: nelem is passed on as it is, so a count of 0 is left to the
        // driver.
        if (argumentsMissing(pasynUser, Traits::helper, "write", {pvalue}))
            return asynError;
        return callTraced(pasynUser, timeout, "write", &Table::write, [&] {
            // The width of size_t differs between platforms, so the count is cast to match %lu.
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                      "%s wrote %lu elements\n", Traits::helper,
                      (unsigned long)nelem);
        }, pvalue, nelem);
    }

    static asynStatus read(asynUser *pasynUser, T *pvalue, size_t nelem,
                           size_t *nIn, double timeout)
    {
        // nIn is checked along with pvalue because the trace lambda below dereferences it.
        if (argumentsMissing(pasynUser, Traits::helper, "read", {pvalue, nIn}))
            return asynError;
        return callTraced(pasynUser, timeout, "read", &Table::read, [&] {
            // This reports the count the driver stored, not the size of the buffer: a request for
            // 100 elements that yields 7 prints 7.
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                      "%s read %lu elements\n", Traits::helper,
                      (unsigned long)*nIn);
        }, pvalue, nelem, nIn);
    }

    static asynStatus writeOnce(const char *port, int addr, T *pvalue,
                                size_t nelem, double timeout,
                                const char *drvInfo)
    {
        // Forwarding to write keeps the null check and the trace in one place for both forms.
        return Helper::once(port, addr, drvInfo, "write",
                            [&](asynUser *pasynUser) {
            return write(pasynUser, pvalue, nelem, timeout);
        });
    }

    static asynStatus readOnce(const char *port, int addr, T *pvalue,
                               size_t nelem, size_t *nIn, double timeout,
                               const char *drvInfo)
    {
        // The null checks on pvalue and nIn happen inside read, when the lambda runs.
        return Helper::once(port, addr, drvInfo, "read",
                            [&](asynUser *pasynUser) {
            return read(pasynUser, pvalue, nelem, nIn, timeout);
        });
    }
};

} // namespace

// Generates the traits, the table and the public pointer for one element type. T is passed
// separately because it cannot be formed from the pasted name alone without assuming a prefix. The
// table entries are positional and must follow the member order of the matching SyncIO struct. The
// pointer stands outside the unnamed namespace so that other source files can link to it.
#define ASYN_ARRAY_SYNCIO_TABLE(Name, T) \
    namespace { \
    struct Name##Array { \
        typedef asyn##Name##Array Table; \
        typedef T Element; \
        static constexpr const char *type = asyn##Name##ArrayType; \
        static constexpr const char *helper = asyn##Name##ArraySyncIOType; \
    }; \
    typedef ArraySyncIO<Name##Array> Name##ArrayHelper; \
    asyn##Name##ArraySyncIO Name##ArraySyncIO = { \
        Name##ArrayHelper::connect, asynSyncIO::disconnect, \
        Name##ArrayHelper::write, Name##ArrayHelper::read, \
        Name##ArrayHelper::writeOnce, Name##ArrayHelper::readOnce \
    }; \
    } \
    asyn##Name##ArraySyncIO *pasyn##Name##ArraySyncIO = &Name##ArraySyncIO;

ASYN_ARRAY_SYNCIO_TABLE(Int8, epicsInt8)
ASYN_ARRAY_SYNCIO_TABLE(Int16, epicsInt16)
ASYN_ARRAY_SYNCIO_TABLE(Int32, epicsInt32)
ASYN_ARRAY_SYNCIO_TABLE(Float32, epicsFloat32)
ASYN_ARRAY_SYNCIO_TABLE(Float64, epicsFloat64)
