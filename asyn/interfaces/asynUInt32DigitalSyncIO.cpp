/* asynUInt32DigitalSyncIO: synchronous asynUInt32Digital I/O. */
#include "asynUInt32Digital.h"
#include "asynUInt32DigitalSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::argumentsMissing;
using asynSyncIO::call;
using asynSyncIO::callTraced;

namespace {

// Implements the asynUInt32DigitalSyncIO table on top of the shared SyncIO code. Each operation
// names a member of asynUInt32Digital and hands it, with its arguments, to call or callTraced; the
// Once variants run the same operations on an asynUser supplied by Helper::once. This struct gives
// Helper the two type strings it needs. Operations with an output pointer check it before anything
// else.
struct UInt32Digital {
    static constexpr const char *helper = asynUInt32DigitalSyncIOType;
    static constexpr const char *type = asynUInt32DigitalType;
};
typedef asynSyncIO::Helper<UInt32Digital> Helper;
const char *const helper = UInt32Digital::helper;

asynStatus write(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask,
                 double timeout)
{
    // The member pointer selects the driver function, the lambda prints the trace message, and
    // value and mask after it are the arguments for the driver.
    return callTraced(pasynUser, timeout, "write", &asynUInt32Digital::write, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                  "%s wrote: 0x%x mask 0x%x\n", helper, value, mask);
    }, value, mask);
}

asynStatus read(asynUser *pasynUser, epicsUInt32 *pvalue, epicsUInt32 mask,
                double timeout)
{
    // Both the driver and the trace lambda below go through pvalue, so a null pointer has to be
    // stopped before either is reached.
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    // The lambda holds a reference to pvalue and dereferences it only when it runs, so it prints
    // what is stored there at that moment, not what was there on entry.
    return callTraced(pasynUser, timeout, "read", &asynUInt32Digital::read, [&] {
        asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                  "%s read: 0x%x mask 0x%x\n", helper, *pvalue, mask);
    }, pvalue, mask);
}

asynStatus setInterrupt(asynUser *pasynUser, epicsUInt32 mask,
                        interruptReason reason, double timeout)
{
    // Interrupt control uses call, which takes no trace lambda, so no value is printed from here.
    return call(pasynUser, timeout, "setInterrupt",
                &asynUInt32Digital::setInterrupt, mask, reason);
}

asynStatus clearInterrupt(asynUser *pasynUser, epicsUInt32 mask,
                          double timeout)
{
    return call(pasynUser, timeout, "clearInterrupt",
                &asynUInt32Digital::clearInterrupt, mask);
}

asynStatus getInterrupt(asynUser *pasynUser, epicsUInt32 *mask,
                        interruptReason reason, double timeout)
{
    // Unlike in the other operations, mask is an output here, so it gets the null check that read
    // gives pvalue.
    if (argumentsMissing(pasynUser, helper, "getInterrupt", {mask}))
        return asynError;
    return call(pasynUser, timeout, "getInterrupt",
                &asynUInt32Digital::getInterrupt, mask, reason);
}

asynStatus writeOnce(const char *port, int addr, epicsUInt32 value,
                     epicsUInt32 mask, double timeout, const char *drvInfo)
{
    // The lambda forwards to write above, so the one-shot form has the same trace output and the
    // same result as the connected form.
    return Helper::once(port, addr, drvInfo, "write", [&](asynUser *pasynUser) {
        return write(pasynUser, value, mask, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsUInt32 *pvalue,
                    epicsUInt32 mask, double timeout, const char *drvInfo)
{
    // A null pvalue is not checked here; read refuses it when the lambda runs.
    return Helper::once(port, addr, drvInfo, "read", [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, mask, timeout);
    });
}

asynStatus setInterruptOnce(const char *port, int addr, epicsUInt32 mask,
                            interruptReason reason, double timeout,
                            const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "setInterrupt", [&](asynUser *pasynUser) {
        return setInterrupt(pasynUser, mask, reason, timeout);
    });
}

asynStatus clearInterruptOnce(const char *port, int addr, epicsUInt32 mask,
                              double timeout, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "clearInterrupt", [&](asynUser *pasynUser) {
        return clearInterrupt(pasynUser, mask, timeout);
    });
}

asynStatus getInterruptOnce(const char *port, int addr, epicsUInt32 *mask,
                            interruptReason reason, double timeout,
                            const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "getInterrupt", [&](asynUser *pasynUser) {
        return getInterrupt(pasynUser, mask, reason, timeout);
    });
}

// The entries are positional and must follow the member order of the struct in the header. All
// twelve signatures differ, so a misplaced entry fails to compile. connect depends on the traits
// and comes from Helper, while disconnect is a plain shared function.
asynUInt32DigitalSyncIO uInt32DigitalSyncIO = {
    Helper::connect, asynSyncIO::disconnect, write, read, setInterrupt, clearInterrupt,
    getInterrupt, writeOnce, readOnce, setInterruptOnce, clearInterruptOnce,
    getInterruptOnce
};

} // namespace

asynUInt32DigitalSyncIO *pasynUInt32DigitalSyncIO = &uInt32DigitalSyncIO;
