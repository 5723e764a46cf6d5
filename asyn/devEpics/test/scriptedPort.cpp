/* scriptedPort.cpp: the test port driver, and its shell command scriptedPortConfig. */
#include <string.h>

#include <iocsh.h>
#include <epicsExport.h>

#include "scriptedPort.h"

// Runs a port whose scalars live in the asynPortDriver parameter library and whose arrays live in
// a map of doubles keyed by parameter index. Publishing sets a value under the port lock and then
// runs the callbacks, so interrupt clients see the change as they would one from hardware. Writes
// from clients take the other path: they are counted per parameter, then stored by the base class
// or, for arrays, in the map. The value and count getters take the same lock, so they can be
// called from another thread while the port is serving requests.
#define ALL_INTERFACES (asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask | \
                        asynInt8ArrayMask | asynInt16ArrayMask | asynInt32ArrayMask | \
                        asynFloat32ArrayMask | asynFloat64ArrayMask)

// The interrupt mask omits asynDrvUser because that interface has no callbacks. The trailing
// arguments ask for autoconnect and the default priority and stack size.
scriptedPort::scriptedPort(const char *portName, bool canBlock, bool allInterfaces)
    : asynPortDriver(portName, 2,
                     (allInterfaces ? ALL_INTERFACES : asynInt32Mask) | asynDrvUserMask,
                     allInterfaces ? ALL_INTERFACES : asynInt32Mask,
                     ASYN_MULTIDEVICE | (canBlock ? ASYN_CANBLOCK : 0), 1, 0, 0)
{
    createParam("INT", asynParamInt32, &pInt);
    createParam("INT_OUT", asynParamInt32, &pIntOut);
    createParam("REJECT", asynParamInt32, &pReject);
    createParam("NEVER_SET", asynParamInt32, &pNeverSet);
    createParam("BITS", asynParamUInt32Digital, &pBits);
    createParam("FLOAT", asynParamFloat64, &pFloat);
    createParam("FLOAT_OUT", asynParamFloat64, &pFloatOut);
    createParam("I8", asynParamInt8Array, &pI8);
    createParam("I16", asynParamInt16Array, &pI16);
    createParam("I32", asynParamInt32Array, &pI32);
    createParam("F32", asynParamFloat32Array, &pF32);
    createParam("F64", asynParamFloat64Array, &pF64);
    // Each address has its own parameter list, so both need starting values. pNeverSet is left out
    // on purpose: reading it must report an undefined parameter.
    for (int addr = 0; addr < 2; addr++) {
        setIntegerParam(addr, pInt, 0);
        setIntegerParam(addr, pIntOut, 0);
        setIntegerParam(addr, pReject, 0);
        setUIntDigitalParam(addr, pBits, 0, 0xFFFFFFFF);
        setDoubleParam(addr, pFloat, 0.0);
        setDoubleParam(addr, pFloatOut, 0.0);
    }
}

// Value and status change under one lock, so no client can see the new value with the old status.
// callParamCallbacks reports only changed parameters, so publishing an equal value and status
// again calls nobody.
void scriptedPort::publishInt(int index, epicsInt32 value, asynStatus status, int addr)
{
    lock();
    setIntegerParam(addr, index, value);
    setParamStatus(addr, index, status);
    callParamCallbacks(addr, addr);
    unlock();
}

// Only the bits in mask change: with 0x0F stored, value 0xF0 and mask 0x30 give 0x3F.
void scriptedPort::publishBits(int index, epicsUInt32 value, epicsUInt32 mask)
{
    lock();
    setUIntDigitalParam(index, value, mask);
    callParamCallbacks();
    unlock();
}

void scriptedPort::publishDouble(int index, double value, asynStatus status)
{
    lock();
    setDoubleParam(index, value);
    setParamStatus(index, status);
    callParamCallbacks();
    unlock();
}

// Runs no callbacks itself; interrupt clients get the new alarm with a later publish.
void scriptedPort::setAlarm(int index, int alarmStatus, int alarmSeverity)
{
    lock();
    setParamAlarmStatus(index, alarmStatus);
    setParamAlarmSeverity(index, alarmSeverity);
    unlock();
}

// Seconds count from the EPICS epoch, 1990. Call this before the publish that should carry the
// time stamp.
void scriptedPort::setTime(epicsUInt32 secPastEpoch, epicsUInt32 nsec)
{
    epicsTimeStamp t;
    t.secPastEpoch = secPastEpoch;
    t.nsec = nsec;
    lock();
    setTimeStamp(&t);
    unlock();
}

// Storing and calling back under one lock keeps a read from returning an array other than the one
// just delivered.
void scriptedPort::publishArray(int index, const std::vector<double> &values)
{
    lock();
    arrays[index] = values;
    doArrayCallbacks(index, values);
    unlock();
}

// Conversion to an integer type drops the fraction, so 2.7 becomes 2. Values must lie within the
// range of T.
template <typename T>
static std::vector<T> converted(const std::vector<double> &values)
{
    return std::vector<T>(values.begin(), values.end());
}

// Needs the port lock held. The index selects the element type, and an index that is not an array
// parameter calls nobody. Clients get a pointer into a local vector, valid only during the
// callback; an empty array is passed as a null pointer with count 0.
void scriptedPort::doArrayCallbacks(int index, const std::vector<double> &values)
{
    if (index == pI8) {
        std::vector<epicsInt8> v = converted<epicsInt8>(values);
        doCallbacksInt8Array(v.empty() ? 0 : &v[0], v.size(), index, 0);
    } else if (index == pI16) {
        std::vector<epicsInt16> v = converted<epicsInt16>(values);
        doCallbacksInt16Array(v.empty() ? 0 : &v[0], v.size(), index, 0);
    } else if (index == pI32) {
        std::vector<epicsInt32> v = converted<epicsInt32>(values);
        doCallbacksInt32Array(v.empty() ? 0 : &v[0], v.size(), index, 0);
    } else if (index == pF32) {
        std::vector<epicsFloat32> v = converted<epicsFloat32>(values);
        doCallbacksFloat32Array(v.empty() ? 0 : &v[0], v.size(), index, 0);
    } else if (index == pF64) {
        std::vector<epicsFloat64> v(values);
        doCallbacksFloat64Array(v.empty() ? 0 : &v[0], v.size(), index, 0);
    }
}

// The status is dropped, so a parameter without a value reads as 0.
epicsInt32 scriptedPort::intValue(int index)
{
    epicsInt32 v = 0;
    lock();
    getIntegerParam(index, &v);
    unlock();
    return v;
}

epicsUInt32 scriptedPort::bitsValue(int index)
{
    epicsUInt32 v = 0;
    lock();
    getUIntDigitalParam(index, &v, 0xFFFFFFFF);
    unlock();
    return v;
}

double scriptedPort::doubleValue(int index)
{
    double v = 0;
    lock();
    getDoubleParam(index, &v);
    unlock();
    return v;
}

// Looking up an unknown index inserts an empty array, so even this read changes the map and needs
// the lock. The caller gets a copy.
std::vector<double> scriptedPort::arrayValue(int index)
{
    lock();
    std::vector<double> v = arrays[index];
    unlock();
    return v;
}

int scriptedPort::writes(int index)
{
    lock();
    int n = writeCounts[index];
    unlock();
    return n;
}

// Takes no lock: the write methods that call it already run with the port locked. A first write
// creates the entry at 0 and raises it to 1.
void scriptedPort::countWrite(int index)
{
    writeCounts[index]++;
}

asynStatus scriptedPort::getBounds(asynUser *, epicsInt32 *low, epicsInt32 *high)
{
    *low = SCRIPTED_LOW;
    *high = SCRIPTED_HIGH;
    return asynSuccess;
}

// The write is counted before the rejection, so writes(pReject) rises although the stored value
// stays as it was.
asynStatus scriptedPort::writeInt32(asynUser *pasynUser, epicsInt32 value)
{
    countWrite(pasynUser->reason);
    if (pasynUser->reason == pReject) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "write rejected");
        return asynError;
    }
    return asynPortDriver::writeInt32(pasynUser, value);
}

asynStatus scriptedPort::writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask)
{
    countWrite(pasynUser->reason);
    return asynPortDriver::writeUInt32Digital(pasynUser, value, mask);
}

asynStatus scriptedPort::writeFloat64(asynUser *pasynUser, epicsFloat64 value)
{
    countWrite(pasynUser->reason);
    return asynPortDriver::writeFloat64(pasynUser, value);
}

// Copies at most n elements: with 5 stored and n = 3, the caller gets 3 and success. A parameter
// with no array gives 0 elements, also with success.
template <typename T>
asynStatus scriptedPort::readArray(asynUser *pasynUser, T *value, size_t n, size_t *nIn)
{
    const std::vector<double> &stored = arrays[pasynUser->reason];
    size_t count = stored.size() < n ? stored.size() : n;
    for (size_t i = 0; i < count; i++) value[i] = (T)stored[i];
    *nIn = count;
    return asynSuccess;
}

// Replaces the whole array, so its length becomes n. No callbacks run here; the new contents are
// seen by reading.
template <typename T>
asynStatus scriptedPort::writeArray(asynUser *pasynUser, T *value, size_t n)
{
    countWrite(pasynUser->reason);
    arrays[pasynUser->reason].assign(value, value + n);
    return asynSuccess;
}

// The base class declares one virtual method per element type, and a template cannot override a
// virtual, so each pair forwards to the shared templates.
#define ARRAY_METHODS(Name, T) \
asynStatus scriptedPort::read##Name##Array(asynUser *u, T *v, size_t n, size_t *nIn) \
{ return readArray(u, v, n, nIn); } \
asynStatus scriptedPort::write##Name##Array(asynUser *u, T *v, size_t n) \
{ return writeArray(u, v, n); }

ARRAY_METHODS(Int8, epicsInt8)
ARRAY_METHODS(Int16, epicsInt16)
ARRAY_METHODS(Int32, epicsInt32)
ARRAY_METHODS(Float32, epicsFloat32)
ARRAY_METHODS(Float64, epicsFloat64)

/* scriptedPortConfig(portName, canBlock) */
static const iocshArg configArg0 = {"portName", iocshArgString};
static const iocshArg configArg1 = {"canBlock", iocshArgInt};
static const iocshArg *const configArgs[] = {&configArg0, &configArg1};
static const iocshFuncDef configDef = {"scriptedPortConfig", 2, configArgs};

static void configCall(const iocshArgBuf *args)
{
    if (!args[0].sval || !*args[0].sval) {
        printf("scriptedPortConfig: a port name is required\n");
        return;
    }
    // The pointer is not kept because the port lives until the process ends. allInterfaces takes
    // its default, true.
    new scriptedPort(args[0].sval, args[1].ival != 0);
}

static void scriptedPortRegister(void)
{
    iocshRegister(&configDef, configCall);
}

extern "C" {
epicsExportRegistrar(scriptedPortRegister);
}
