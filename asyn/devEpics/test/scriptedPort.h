/* scriptedPort: a port driver whose values, statuses, alarms, bounds and arrays a test sets
 * directly, as if hardware had changed them, so that device support can be shown reacting to
 * each. Every interface the generic device support binds to is served, with interrupts;
 * scalars come from the parameter library, arrays are stored here. Two addresses. */
#ifndef scriptedPortH
#define scriptedPortH

#include <map>
#include <vector>

#include <asynPortDriver.h>

class scriptedPort : public asynPortDriver {
public:
    /* allInterfaces = false: a port with asynInt32 only (for wrong-interface links). */
    scriptedPort(const char *portName, bool canBlock, bool allInterfaces = true);

    /* Test controls; each takes the driver lock and publishes like a driver thread does. */
    void publishInt(int index, epicsInt32 value, asynStatus status = asynSuccess, int addr = 0);
    void publishBits(int index, epicsUInt32 value, epicsUInt32 mask);
    void publishDouble(int index, double value, asynStatus status = asynSuccess);
    void setAlarm(int index, int alarmStatus, int alarmSeverity);
    void setTime(epicsUInt32 secPastEpoch, epicsUInt32 nsec);
    void publishArray(int index, const std::vector<double> &values);
    epicsInt32 intValue(int index);
    epicsUInt32 bitsValue(int index);
    double doubleValue(int index);
    std::vector<double> arrayValue(int index);
    int writes(int index);   /* writes the port received for a parameter */

    asynStatus getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high);
    asynStatus writeInt32(asynUser *pasynUser, epicsInt32 value);
    asynStatus writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask);
    asynStatus writeFloat64(asynUser *pasynUser, epicsFloat64 value);
    asynStatus readInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t n, size_t *nIn);
    asynStatus writeInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t n);
    asynStatus readInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t n, size_t *nIn);
    asynStatus writeInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t n);
    asynStatus readInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t n, size_t *nIn);
    asynStatus writeInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t n);
    asynStatus readFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t n, size_t *nIn);
    asynStatus writeFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t n);
    asynStatus readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t n, size_t *nIn);
    asynStatus writeFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t n);

    /* Parameters, by drvInfo: INT, INT_OUT (Int32), REJECT (Int32, every write fails),
     * NEVER_SET (Int32, no value), BITS (UInt32Digital), FLOAT, FLOAT_OUT (Float64), and the
     * arrays I8, I16, I32, F32, F64. */
    int pInt, pIntOut, pReject, pNeverSet, pBits, pFloat, pFloatOut;
    int pI8, pI16, pI32, pF32, pF64;

private:
    template <typename T> asynStatus readArray(asynUser *pasynUser, T *value, size_t n, size_t *nIn);
    template <typename T> asynStatus writeArray(asynUser *pasynUser, T *value, size_t n);
    void doArrayCallbacks(int index, const std::vector<double> &values);
    void countWrite(int index);

    std::map<int, std::vector<double> > arrays;
    std::map<int, int> writeCounts;
};

/* Bounds of every asynInt32 parameter: 0..1000. */
#define SCRIPTED_LOW 0
#define SCRIPTED_HIGH 1000

#endif /* scriptedPortH */
