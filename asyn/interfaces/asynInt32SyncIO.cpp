/* asynInt32SyncIO: synchronous asynInt32 I/O. */
#include "asynInt32.h"
#include "asynInt32SyncIO.h"
#include "asynScalarSyncIO.h"

using asynSyncIO::argumentsMissing;

namespace {

// Builds the asynInt32SyncIO table: transfers come from the shared ScalarSyncIO template,
// configured by this struct, and the bounds queries are added here because they return two values.
struct Int32 {
    typedef asynInt32 Table;
    typedef epicsInt32 Value;
    static constexpr const char *helper = asynInt32SyncIOType;
    static constexpr const char *type = asynInt32Type;
    static constexpr const char *wroteFormat = "%s wrote: %d\n";
    static constexpr const char *readFormat = "%s read: %d\n";
};
typedef asynSyncIO::ScalarSyncIO<Int32> SyncIO;

/* Keeps the asynUser's own timeout */
asynStatus getBounds(asynUser *pasynUser, epicsInt32 *plow, epicsInt32 *phigh)
{
    // A missing argument ends the call with asynError before the driver is reached.
    if (argumentsMissing(pasynUser, Int32::helper, "getBounds", {plow, phigh}))
        return asynError;
    // The member pointer selects which entry of the driver's asynInt32 table is called.
    return asynSyncIO::callWithOwnTimeout(pasynUser, "getBounds",
                                          &asynInt32::getBounds, plow, phigh);
}

asynStatus getBoundsOnce(const char *port, int addr, epicsInt32 *plow,
                         epicsInt32 *phigh, const char *drvInfo)
{
    // The lambda goes through getBounds above, so the one-shot form applies the same argument
    // check and timeout rule.
    return SyncIO::once(port, addr, drvInfo, "getBounds",
                        [&](asynUser *pasynUser) {
        return getBounds(pasynUser, plow, phigh);
    });
}

// Initialization is positional, so the bounds entries must stay after read and after readOnce.
asynInt32SyncIO int32SyncIO = {
    SyncIO::connect, asynSyncIO::disconnect, SyncIO::write, SyncIO::read,
    getBounds, SyncIO::writeOnce, SyncIO::readOnce, getBoundsOnce
};

} // namespace

asynInt32SyncIO *pasynInt32SyncIO = &int32SyncIO;
