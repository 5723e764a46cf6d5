/* asynInt32SyncIO: synchronous asynInt32 I/O. */
#include "asynInt32.h"
#include "asynInt32SyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;
using asynSyncIO::invoke;
using asynSyncIO::locked;
using asynSyncIO::argumentsMissing;

namespace {

const char *const helper = asynInt32SyncIOType;

asynStatus connect(const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo)
{
    return asynSyncIO::connect(helper, asynInt32Type, port, addr, ppasynUser,
                               drvInfo);
}

asynStatus disconnect(asynUser *pasynUser)
{
    return asynSyncIO::disconnect(pasynUser);
}

asynStatus write(asynUser *pasynUser, epicsInt32 value, double timeout)
{
    return locked<asynInt32>(pasynUser, timeout,
                             [&](asynInt32 *pint32, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "write",
                                   pint32->write, value);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s wrote: %d\n",
                      helper, value);
        return status;
    });
}

asynStatus read(asynUser *pasynUser, epicsInt32 *pvalue, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    return locked<asynInt32>(pasynUser, timeout,
                             [&](asynInt32 *pint32, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "read",
                                   pint32->read, pvalue);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s read: %d\n",
                      helper, *pvalue);
        return status;
    });
}

asynStatus getBounds(asynUser *pasynUser, epicsInt32 *plow, epicsInt32 *phigh)
{
    if (argumentsMissing(pasynUser, helper, "getBounds",
                                     {plow, phigh}))
        return asynError;
    return locked<asynInt32>(pasynUser,
                             [&](asynInt32 *pint32, Connection *pconnection) {
        return invoke(pasynUser, pconnection, "getBounds", pint32->getBounds,
                      plow, phigh);
    });
}

asynStatus writeOnce(const char *port, int addr, epicsInt32 value,
                     double timeout, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynInt32Type, port, addr, drvInfo, "write",
                            [&](asynUser *pasynUser) {
        return write(pasynUser, value, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsInt32 *pvalue,
                    double timeout, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynInt32Type, port, addr, drvInfo, "read",
                            [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, timeout);
    });
}

asynStatus getBoundsOnce(const char *port, int addr, epicsInt32 *plow,
                         epicsInt32 *phigh, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynInt32Type, port, addr, drvInfo,
                            "getBounds", [&](asynUser *pasynUser) {
        return getBounds(pasynUser, plow, phigh);
    });
}

asynInt32SyncIO int32SyncIO = {
    connect, disconnect, write, read, getBounds,
    writeOnce, readOnce, getBoundsOnce
};

} // namespace

asynInt32SyncIO *pasynInt32SyncIO = &int32SyncIO;
