/* asynInt32SyncIO: synchronous asynInt32 I/O. */
#include "asynInt32.h"
#include "asynInt32SyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::argumentsMissing;
using asynSyncIO::callTraced;
using asynSyncIO::locked;

namespace {

struct Int32 {
    static constexpr const char *helper = asynInt32SyncIOType;
    static constexpr const char *type = asynInt32Type;
};
typedef asynSyncIO::Helper<Int32> Helper;
const char *const helper = Int32::helper;

asynStatus write(asynUser *pasynUser, epicsInt32 value, double timeout)
{
    return callTraced(pasynUser, timeout, "write", &asynInt32::write, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s wrote: %d\n",
                  helper, value);
    }, value);
}

asynStatus read(asynUser *pasynUser, epicsInt32 *pvalue, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    return callTraced(pasynUser, timeout, "read", &asynInt32::read, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s read: %d\n",
                  helper, *pvalue);
    }, pvalue);
}

/* Keeps the asynUser's own timeout */
asynStatus getBounds(asynUser *pasynUser, epicsInt32 *plow, epicsInt32 *phigh)
{
    if (argumentsMissing(pasynUser, helper, "getBounds",
                                     {plow, phigh}))
        return asynError;
    return locked<asynInt32>(pasynUser,
                             [&](asynInt32 *pint32, asynSyncIO::Connection *pconnection) {
        return asynSyncIO::invoke(pasynUser, pconnection, "getBounds",
                                  pint32->getBounds, plow, phigh);
    });
}

asynStatus writeOnce(const char *port, int addr, epicsInt32 value,
                     double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "write", [&](asynUser *pasynUser) {
        return write(pasynUser, value, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsInt32 *pvalue,
                    double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "read", [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, timeout);
    });
}

asynStatus getBoundsOnce(const char *port, int addr, epicsInt32 *plow,
                         epicsInt32 *phigh, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "getBounds",
                        [&](asynUser *pasynUser) {
        return getBounds(pasynUser, plow, phigh);
    });
}

asynInt32SyncIO int32SyncIO = {
    Helper::connect, asynSyncIO::disconnect, write, read, getBounds,
    writeOnce, readOnce, getBoundsOnce
};

} // namespace

asynInt32SyncIO *pasynInt32SyncIO = &int32SyncIO;
