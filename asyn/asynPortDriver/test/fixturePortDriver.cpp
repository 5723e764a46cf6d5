/*
 * Creates nine parameters, one per interface type, and serves two of the array types from memory.
 * A write stores the array and then publishes it to the interrupt users of the address written; a
 * read copies back as much as fits. There is one stored array per type for the whole driver, so
 * its addresses share it.
 */
#include <string.h>
#include <asynPortDriver.h>

#include "fixturePortDriver.h"

static const char *driverName = "fixturePortDriver";

// The closing 1, 0, 0 ask for autoconnect and the default thread priority and stack size.
fixturePortDriver::fixturePortDriver(const char *portName, int maxAddr, int asynFlags, int interruptMask)
    : asynPortDriver(portName, maxAddr, FIXTURE_INTERFACES, interruptMask, asynFlags, 1, 0, 0)
{
    // The order of creation gives the indexes, from 0 for P_Int32 to 8 for P_Float64Array;
    // paramLibraryTest checks both ends.
    createParam(P_Int32String, asynParamInt32, &P_Int32);
    createParam(P_UInt32String, asynParamUInt32Digital, &P_UInt32);
    createParam(P_Float64String, asynParamFloat64, &P_Float64);
    createParam(P_OctetString, asynParamOctet, &P_Octet);
    createParam(P_Int8ArrayString, asynParamInt8Array, &P_Int8Array);
    createParam(P_Int16ArrayString, asynParamInt16Array, &P_Int16Array);
    createParam(P_Int32ArrayString, asynParamInt32Array, &P_Int32Array);
    createParam(P_Float32ArrayString, asynParamFloat32Array, &P_Float32Array);
    createParam(P_Float64ArrayString, asynParamFloat64Array, &P_Float64Array);
}

asynStatus fixturePortDriver::readInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements, size_t *nIn)
{
    *nIn = nElements < int8Data.size() ? nElements : int8Data.size();
    // An empty vector has no element 0 to take the address of. With 5 elements stored, a request
    // for 3 gets 3 and one for 10 gets 5.
    if (*nIn)
        memcpy(value, &int8Data[0], *nIn * sizeof *value);
    asynPrint(pasynUser, ASYN_TRACEIO_DRIVER, "%s:readInt8Array: %d elements\n", driverName, (int)*nIn);
    return asynSuccess;
}

asynStatus fixturePortDriver::writeInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements)
{
    int addr;
    // Resolved before anything is stored, so a write to a bad address leaves the old array in
    // place.
    asynStatus status = getAddress(pasynUser, &addr);
    if (status != asynSuccess)
        return status;
    int8Data.assign(value, value + nElements);
    return doCallbacksInt8Array(value, nElements, pasynUser->reason, addr);
}

asynStatus fixturePortDriver::readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements,
                                               size_t *nIn)
{
    *nIn = nElements < float64Data.size() ? nElements : float64Data.size();
    if (*nIn)
        memcpy(value, &float64Data[0], *nIn * sizeof *value);
    asynPrint(pasynUser, ASYN_TRACEIO_DRIVER, "%s:readFloat64Array: %d elements\n", driverName, (int)*nIn);
    return asynSuccess;
}

asynStatus fixturePortDriver::writeFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements)
{
    int addr;
    asynStatus status = getAddress(pasynUser, &addr);
    if (status != asynSuccess)
        return status;
    // assign() also sets the size, so a short write leaves no tail of a longer one behind.
    float64Data.assign(value, value + nElements);
    return doCallbacksFloat64Array(value, nElements, pasynUser->reason, addr);
}
