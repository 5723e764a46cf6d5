/* asynFloat64SyncIO: synchronous asynFloat64 I/O. */
#include "asynFloat64.h"
#include "asynFloat64SyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::argumentsMissing;
using asynSyncIO::callTraced;

namespace {

struct Float64 {
    static constexpr const char *helper = asynFloat64SyncIOType;
    static constexpr const char *type = asynFloat64Type;
};
typedef asynSyncIO::Helper<Float64> Helper;
const char *const helper = Float64::helper;

asynStatus write(asynUser *pasynUser, epicsFloat64 value, double timeout)
{
    return callTraced(pasynUser, timeout, "write", &asynFloat64::write, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s wrote: %g\n",
                  helper, value);
    }, value);
}

asynStatus read(asynUser *pasynUser, epicsFloat64 *pvalue, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    return callTraced(pasynUser, timeout, "read", &asynFloat64::read, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s read: %g\n",
                  helper, *pvalue);
    }, pvalue);
}

asynStatus writeOnce(const char *port, int addr, epicsFloat64 value,
                     double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "write", [&](asynUser *pasynUser) {
        return write(pasynUser, value, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsFloat64 *pvalue,
                    double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "read", [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, timeout);
    });
}

asynFloat64SyncIO float64SyncIO = {
    Helper::connect, asynSyncIO::disconnect, write, read, writeOnce, readOnce
};

} // namespace

asynFloat64SyncIO *pasynFloat64SyncIO = &float64SyncIO;
