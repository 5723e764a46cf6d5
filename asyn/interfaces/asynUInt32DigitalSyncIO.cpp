/* asynUInt32DigitalSyncIO: synchronous asynUInt32Digital I/O. */
#include "asynUInt32Digital.h"
#include "asynUInt32DigitalSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;
using asynSyncIO::argumentsMissing;
using asynSyncIO::invoke;
using asynSyncIO::locked;

namespace {

const char *const helper = asynUInt32DigitalSyncIOType;
const char *const interfaceType = asynUInt32DigitalType;

asynStatus connect(const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo)
{
    return asynSyncIO::connect(helper, interfaceType, port, addr, ppasynUser,
                               drvInfo);
}

asynStatus disconnect(asynUser *pasynUser)
{
    return asynSyncIO::disconnect(pasynUser);
}

asynStatus write(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask,
                 double timeout)
{
    return locked<asynUInt32Digital>(pasynUser, timeout,
        [&](asynUInt32Digital *pdigital, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "write",
                                   pdigital->write, value, mask);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                      "%s wrote: 0x%x mask 0x%x\n", helper, value, mask);
        return status;
    });
}

asynStatus read(asynUser *pasynUser, epicsUInt32 *pvalue, epicsUInt32 mask,
                double timeout)
{
    if (argumentsMissing(pasynUser, helper, "read", {pvalue}))
        return asynError;
    return locked<asynUInt32Digital>(pasynUser, timeout,
        [&](asynUInt32Digital *pdigital, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, "read",
                                   pdigital->read, pvalue, mask);
        if (status == asynSuccess)
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE,
                      "%s read: 0x%x mask 0x%x\n", helper, *pvalue, mask);
        return status;
    });
}

asynStatus setInterrupt(asynUser *pasynUser, epicsUInt32 mask,
                        interruptReason reason, double timeout)
{
    return locked<asynUInt32Digital>(pasynUser, timeout,
        [&](asynUInt32Digital *pdigital, Connection *pconnection) {
        return invoke(pasynUser, pconnection, "setInterrupt",
                      pdigital->setInterrupt, mask, reason);
    });
}

asynStatus clearInterrupt(asynUser *pasynUser, epicsUInt32 mask,
                          double timeout)
{
    return locked<asynUInt32Digital>(pasynUser, timeout,
        [&](asynUInt32Digital *pdigital, Connection *pconnection) {
        return invoke(pasynUser, pconnection, "clearInterrupt",
                      pdigital->clearInterrupt, mask);
    });
}

asynStatus getInterrupt(asynUser *pasynUser, epicsUInt32 *mask,
                        interruptReason reason, double timeout)
{
    if (argumentsMissing(pasynUser, helper, "getInterrupt", {mask}))
        return asynError;
    return locked<asynUInt32Digital>(pasynUser, timeout,
        [&](asynUInt32Digital *pdigital, Connection *pconnection) {
        return invoke(pasynUser, pconnection, "getInterrupt",
                      pdigital->getInterrupt, mask, reason);
    });
}

template <class Op>
asynStatus once(const char *port, int addr, const char *drvInfo,
                const char *operation, Op op)
{
    return asynSyncIO::once(helper, interfaceType, port, addr, drvInfo,
                            operation, op);
}

asynStatus writeOnce(const char *port, int addr, epicsUInt32 value,
                     epicsUInt32 mask, double timeout, const char *drvInfo)
{
    return once(port, addr, drvInfo, "write", [&](asynUser *pasynUser) {
        return write(pasynUser, value, mask, timeout);
    });
}

asynStatus readOnce(const char *port, int addr, epicsUInt32 *pvalue,
                    epicsUInt32 mask, double timeout, const char *drvInfo)
{
    return once(port, addr, drvInfo, "read", [&](asynUser *pasynUser) {
        return read(pasynUser, pvalue, mask, timeout);
    });
}

asynStatus setInterruptOnce(const char *port, int addr, epicsUInt32 mask,
                            interruptReason reason, double timeout,
                            const char *drvInfo)
{
    return once(port, addr, drvInfo, "setInterrupt", [&](asynUser *pasynUser) {
        return setInterrupt(pasynUser, mask, reason, timeout);
    });
}

asynStatus clearInterruptOnce(const char *port, int addr, epicsUInt32 mask,
                              double timeout, const char *drvInfo)
{
    return once(port, addr, drvInfo, "clearInterrupt", [&](asynUser *pasynUser) {
        return clearInterrupt(pasynUser, mask, timeout);
    });
}

asynStatus getInterruptOnce(const char *port, int addr, epicsUInt32 *mask,
                            interruptReason reason, double timeout,
                            const char *drvInfo)
{
    return once(port, addr, drvInfo, "getInterrupt", [&](asynUser *pasynUser) {
        return getInterrupt(pasynUser, mask, reason, timeout);
    });
}

asynUInt32DigitalSyncIO uInt32DigitalSyncIO = {
    connect, disconnect, write, read, setInterrupt, clearInterrupt,
    getInterrupt, writeOnce, readOnce, setInterruptOnce, clearInterruptOnce,
    getInterruptOnce
};

} // namespace

asynUInt32DigitalSyncIO *pasynUInt32DigitalSyncIO = &uInt32DigitalSyncIO;
