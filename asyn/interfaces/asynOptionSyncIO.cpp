/* asynOptionSyncIO: synchronous asynOption access. */
#include "asynOption.h"
#include "asynOptionSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;
using asynSyncIO::argumentsMissing;
using asynSyncIO::invoke;
using asynSyncIO::locked;

namespace {

const char *const helper = asynOptionSyncIOType;

asynStatus connect(const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo)
{
    return asynSyncIO::connect(helper, asynOptionType, port, addr, ppasynUser,
                               drvInfo);
}

asynStatus disconnect(asynUser *pasynUser)
{
    return asynSyncIO::disconnect(pasynUser);
}

asynStatus setOption(asynUser *pasynUser, const char *key, const char *val,
                     double timeout)
{
    if (argumentsMissing(pasynUser, helper, "setOption", {key, val}))
        return asynError;
    return locked<asynOption>(pasynUser, timeout,
                              [&](asynOption *poption, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "setOption",
                                   poption->setOption, key, val);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s set option %s=%s\n",
                      helper, key, val);
        return status;
    });
}

asynStatus getOption(asynUser *pasynUser, const char *key, char *val,
                     int sizeval, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "getOption", {key, val}))
        return asynError;
    return locked<asynOption>(pasynUser, timeout,
                              [&](asynOption *poption, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "getOption",
                                   poption->getOption, key, val, sizeval);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s got option %s=%s\n",
                      helper, key, sizeval > 0 ? val : "");
        return status;
    });
}

asynStatus setOptionOnce(const char *port, int addr, const char *key,
                         const char *val, double timeout, const char *drvInfo)
{
    return asynSyncIO::once(helper, asynOptionType, port, addr, drvInfo,
                            "setOption", [&](asynUser *pasynUser) {
        return setOption(pasynUser, key, val, timeout);
    });
}

asynStatus getOptionOnce(const char *port, int addr, const char *key,
                         char *val, int sizeval, double timeout,
                         const char *drvInfo)
{
    return asynSyncIO::once(helper, asynOptionType, port, addr, drvInfo,
                            "getOption", [&](asynUser *pasynUser) {
        return getOption(pasynUser, key, val, sizeval, timeout);
    });
}

asynOptionSyncIO optionSyncIO = {
    connect, disconnect, setOption, getOption, setOptionOnce, getOptionOnce
};

} // namespace

asynOptionSyncIO *pasynOptionSyncIO = &optionSyncIO;
