/* asynFloat64SyncIO: synchronous asynFloat64 I/O. */
#include "asynFloat64.h"
#include "asynFloat64SyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;
using asynSyncIO::argumentsMissing;
using asynSyncIO::invoke;
using asynSyncIO::locked;

namespace {

const char *const helper = asynFloat64SyncIOType;

asynStatus connect(const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo)
{
    return asynSyncIO::connect(helper, asynFloat64Type, port, addr,
                               ppasynUser, drvInfo);
}

asynStatus disconnect(asynUser *pasynUser)
{
    return asynSyncIO::disconnect(pasynUser);
}

asynStatus write(asynUser *pasynUser, epicsFloat64 value, double timeout)
{
    return locked<asynFloat64>(pasynUser, timeout,
                               [&](asynFloat64 *pfloat64, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "write",
                                   pfloat64->write, value);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s wrote: %g\n",
                      helper, value);
        return status;
    });
}

asynStatus read(asynUser *pasynUser, epicsFloat64 *pvalue, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    return locked<asynFloat64>(pasynUser, timeout,
                               [&](asynFloat64 *pfloat64, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "read",
                                   pfloat64->read, pvalue);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s read: %g\n",
                      helper, *pvalue);
        return status;
    });
}

asynStatus writeOnce(const char *port, int addr, epicsFloat64 value,
                     double timeout, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynFloat64Type, port, addr, drvInfo,
                            "write", [&](asynUser *pasynUser) {
        return write(pasynUser, value, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsFloat64 *pvalue,
                    double timeout, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynFloat64Type, port, addr, drvInfo,
                            "read", [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, timeout);
    });
}

asynFloat64SyncIO float64SyncIO = {
    connect, disconnect, write, read, writeOnce, readOnce
};

} // namespace

asynFloat64SyncIO *pasynFloat64SyncIO = &float64SyncIO;
