/* asynOptionSyncIO: synchronous asynOption access. */
#include "asynOption.h"
#include "asynOptionSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::argumentsMissing;
using asynSyncIO::callTraced;

namespace {

// Runs a driver's option calls synchronously. Each operation checks its pointers, then callTraced
// sets the timeout, locks the port, calls the driver's member and traces a success before
// unlocking. The Once forms wrap the same two functions in a temporary connection made by
// Helper::once. Option supplies the names that Helper connects with, and pasynOptionSyncIO
// publishes the finished table.
struct Option {
    static constexpr const char *helper = asynOptionSyncIOType;
    static constexpr const char *type = asynOptionType;
};
typedef asynSyncIO::Helper<Option> Helper;
const char *const helper = Option::helper;

asynStatus setOption(asynUser *pasynUser, const char *key, const char *val,
                     double timeout)
{
    // A NULL key or val is refused before the port is locked; both are also printed with %s in the
    // trace below.
    if (argumentsMissing(pasynUser, helper, "setOption", {key, val}))
        return asynError;
    return callTraced(pasynUser, timeout, "setOption", &asynOption::setOption, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s set option %s=%s\n",
                  helper, key, val);
    }, key, val);
}

asynStatus getOption(asynUser *pasynUser, const char *key, char *val,
                     int sizeval, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "getOption", {key, val}))
        return asynError;
    return callTraced(pasynUser, timeout, "getOption", &asynOption::getOption, [&] {
        // With sizeval of 0 or less the driver has no room even for a terminator, so val may hold
        // no string and "" is printed instead.
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, "%s got option %s=%s\n",
                  helper, key, sizeval > 0 ? val : "");
    }, key, val, sizeval);
}

asynStatus setOptionOnce(const char *port, int addr, const char *key,
                         const char *val, double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "setOption",
                        [&](asynUser *pasynUser) {
        return setOption(pasynUser, key, val, timeout);
    });
}

asynStatus getOptionOnce(const char *port, int addr, const char *key,
                         char *val, int sizeval, double timeout,
                         const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "getOption",
                        [&](asynUser *pasynUser) {
        return getOption(pasynUser, key, val, sizeval, timeout);
    });
}

asynOptionSyncIO optionSyncIO = {
    Helper::connect, asynSyncIO::disconnect, setOption, getOption, setOptionOnce, getOptionOnce
};

} // namespace

asynOptionSyncIO *pasynOptionSyncIO = &optionSyncIO;
