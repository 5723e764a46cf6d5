/* devAsynScalarIface.cpp: init-time reads of the scalar interfaces through their SyncIO helpers. */
#include <math.h>

#include "devAsynScalarIface.h"

namespace devAsyn {

asynStatus Int32Iface::readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                                epicsUInt32, double timeout)
{
    // The unnamed mask is dropped, as this interface takes none. Capturing by reference works
    // because syncReadOnce runs the lambda before it returns.
    return syncReadOnce(pasynInt32SyncIO, port, addr, drvInfo,
                        [&](asynUser *u) { return pasynInt32SyncIO->read(u, v, timeout); });
}

asynStatus Int32Iface::boundsOnce(const char *port, int addr, const char *drvInfo,
                                  epicsInt32 *low, epicsInt32 *high)
{
    // Same connect and disconnect path as a value read, but getBounds takes no timeout, so none is
    // passed in.
    return syncReadOnce(pasynInt32SyncIO, port, addr, drvInfo,
                        [&](asynUser *u) { return pasynInt32SyncIO->getBounds(u, low, high); });
}

/* Rounds half away from zero, within the range of epicsInt32. */
epicsInt32 Int32Iface::fromMean(double mean)
{
    // The half is added away from zero before truncating: 2.5 gives floor(3.0) = 3 and -2.5 gives
    // ceil(-3.0) = -3.
    double r = mean < 0 ? ceil(mean - 0.5) : floor(mean + 0.5);
    // Clamped while still a double, since casting an out-of-range double to an integer is
    // undefined.
    if (r > 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 itself does not fit a 32-bit int.
    if (r < -2147483648.0) return -2147483647 - 1;
    return (epicsInt32)r;
}

asynStatus UInt32DigitalIface::readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                                        epicsUInt32 mask, double timeout)
{
    return syncReadOnce(pasynUInt32DigitalSyncIO, port, addr, drvInfo,
                        [&](asynUser *u) { return pasynUInt32DigitalSyncIO->read(u, v, mask, timeout); });
}

asynStatus Float64Iface::readOnce(const char *port, int addr, const char *drvInfo, value_type *v,
                                  epicsUInt32, double timeout)
{
    return syncReadOnce(pasynFloat64SyncIO, port, addr, drvInfo,
                        [&](asynUser *u) { return pasynFloat64SyncIO->read(u, v, timeout); });
}

} // namespace devAsyn
