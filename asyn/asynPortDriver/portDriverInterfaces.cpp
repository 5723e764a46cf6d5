/*
 * Connects asyn's C interfaces to the virtual methods of asynPortDriver. Each table entry is a
 * plain function that turns drvPvt back into the driver and calls one method under the driver's
 * lock. The tables hold no driver state, so every port shares them and drvPvt alone tells the
 * drivers apart. selectPortDriverInterfaces() fills in a driver's interface structure from them by
 * mask, and isPortDriverCommon() later recognises such a port by its table's address.
 */
#include <stddef.h>

#include "asynPortDriver.h"
#include "portDriverInterfaces.h"

namespace {

/* One table entry: lock(), the operation, unlock(), its status. Lock order: a queued request
 * holds asynManager's port lock when it gets here, so the driver lock comes second; a driver
 * holding its own lock must not wait for the port lock. */
template <typename Method, Method method> struct locked;

// The argument types are taken from the method's own signature, not from a call, so call() has
// exactly the type the C table entry needs. It matches methods that return asynStatus and take an
// asynUser first.
template <typename... Args, asynStatus (asynPortDriver::*method)(asynUser *, Args...)>
struct locked<asynStatus (asynPortDriver::*)(asynUser *, Args...), method> {
    static asynStatus call(void *drvPvt, asynUser *pasynUser, Args... args)
    {
        // A cast from void * adjusts no address, so drvPvt must have been stored as an
        // asynPortDriver pointer, not as a pointer to a derived class.
        asynPortDriver *driver = static_cast<asynPortDriver *>(drvPvt);
        driver->lock();
        // The method pointer is to a virtual method, so a derived driver's override runs here,
        // with the lock already held.
        asynStatus status = (driver->*method)(pasynUser, args...);
        driver->unlock();
        return status;
    }
};

// Written by hand because report() takes no asynUser and so does not fit the template.
void lockedReport(void *drvPvt, FILE *fp, int details)
{
    asynPortDriver *driver = static_cast<asynPortDriver *>(drvPvt);
    driver->lock();
    driver->report(fp, details);
    driver->unlock();
}

// The method's name is used twice, for its type and for its value. A name overloaded in
// asynPortDriver would be ambiguous here.
#define LOCKED(method) (&locked<decltype(&asynPortDriver::method), &asynPortDriver::method>::call)

asynCommon commonTable = {
    lockedReport, LOCKED(connect), LOCKED(disconnect)
};
asynDrvUser drvUserTable = {
    LOCKED(drvUserCreate), LOCKED(drvUserGetType), LOCKED(drvUserDestroy)
};
asynOption optionTable = {
    LOCKED(writeOption), LOCKED(readOption)
};
/* Interrupt registration is left to each interface's Base */
asynInt32 int32Table = {
    LOCKED(writeInt32), LOCKED(readInt32), LOCKED(getBounds), NULL, NULL
};
asynUInt32Digital uInt32DigitalTable = {
    LOCKED(writeUInt32Digital), LOCKED(readUInt32Digital), LOCKED(setInterruptUInt32Digital),
    LOCKED(clearInterruptUInt32Digital), LOCKED(getInterruptUInt32Digital), NULL, NULL
};
asynFloat64 float64Table = {
    LOCKED(writeFloat64), LOCKED(readFloat64), NULL, NULL
};
// The interrupt slots lie in the middle of asynOctet, so the NULLs are needed to keep the
// end-of-string entries in their places.
asynOctet octetTable = {
    LOCKED(writeOctet), LOCKED(readOctet), LOCKED(flushOctet), NULL, NULL,
    LOCKED(setInputEosOctet), LOCKED(getInputEosOctet),
    LOCKED(setOutputEosOctet), LOCKED(getOutputEosOctet)
};
asynInt8Array int8ArrayTable = {
    LOCKED(writeInt8Array), LOCKED(readInt8Array), NULL, NULL
};
asynInt16Array int16ArrayTable = {
    LOCKED(writeInt16Array), LOCKED(readInt16Array), NULL, NULL
};
asynInt32Array int32ArrayTable = {
    LOCKED(writeInt32Array), LOCKED(readInt32Array), NULL, NULL
};
asynFloat32Array float32ArrayTable = {
    LOCKED(writeFloat32Array), LOCKED(readFloat32Array), NULL, NULL
};
asynFloat64Array float64ArrayTable = {
    LOCKED(writeFloat64Array), LOCKED(readFloat64Array), NULL, NULL
};

#undef LOCKED

/* Which interface a mask bit selects; canInterrupt is NULL for interfaces without interrupts */
struct interfaceChoice {
    int mask;
    // Pointers to members, so one constant table serves the interface structure of any driver.
    asynInterface asynStandardInterfaces::*interface;
    int asynStandardInterfaces::*canInterrupt;
    void *table;
};

const interfaceChoice choices[] = {
    {asynCommonMask, &asynStandardInterfaces::common, NULL, &commonTable},
    {asynDrvUserMask, &asynStandardInterfaces::drvUser, NULL, &drvUserTable},
    {asynOptionMask, &asynStandardInterfaces::option, NULL, &optionTable},
    {asynInt32Mask, &asynStandardInterfaces::int32,
        &asynStandardInterfaces::int32CanInterrupt, &int32Table},
    {asynUInt32DigitalMask, &asynStandardInterfaces::uInt32Digital,
        &asynStandardInterfaces::uInt32DigitalCanInterrupt, &uInt32DigitalTable},
    {asynFloat64Mask, &asynStandardInterfaces::float64,
        &asynStandardInterfaces::float64CanInterrupt, &float64Table},
    {asynOctetMask, &asynStandardInterfaces::octet,
        &asynStandardInterfaces::octetCanInterrupt, &octetTable},
    {asynInt8ArrayMask, &asynStandardInterfaces::int8Array,
        &asynStandardInterfaces::int8ArrayCanInterrupt, &int8ArrayTable},
    {asynInt16ArrayMask, &asynStandardInterfaces::int16Array,
        &asynStandardInterfaces::int16ArrayCanInterrupt, &int16ArrayTable},
    {asynInt32ArrayMask, &asynStandardInterfaces::int32Array,
        &asynStandardInterfaces::int32ArrayCanInterrupt, &int32ArrayTable},
    {asynFloat32ArrayMask, &asynStandardInterfaces::float32Array,
        &asynStandardInterfaces::float32ArrayCanInterrupt, &float32ArrayTable},
    {asynFloat64ArrayMask, &asynStandardInterfaces::float64Array,
        &asynStandardInterfaces::float64ArrayCanInterrupt, &float64ArrayTable},
};

} /* namespace */

void selectPortDriverInterfaces(asynStandardInterfaces *pInterfaces, int interfaceMask, int interruptMask)
{
    for (size_t i = 0; i < sizeof choices / sizeof choices[0]; i++) {
        const interfaceChoice &choice = choices[i];
        // An interrupt bit counts only together with its interface bit: with interfaceMask
        // asynInt32Mask and interruptMask asynInt32Mask | asynFloat64Mask, only int32CanInterrupt
        // is set. Fields not selected keep what the caller had in them.
        if (!(interfaceMask & choice.mask))
            continue;
        (pInterfaces->*choice.interface).pinterface = choice.table;
        if (choice.canInterrupt && (interruptMask & choice.mask))
            pInterfaces->*choice.canInterrupt = 1;
    }
}

bool isPortDriverCommon(const void *pinterface)
{
    return pinterface == &commonTable;
}
