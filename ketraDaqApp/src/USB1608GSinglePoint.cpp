/* USB1608GSinglePoint.cpp - single-point I/O: analog readings on demand, the raw
 * bounds of the analog values, and the digital direction and output words. */
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

/* The range of a channel whose range code no record has written yet: the widest one */
static const int defaultInputRange = CBW_RANGE_BIP10V;

asynStatus USB1608G::readInt32(asynUser *pasynUser, epicsInt32 *value)
{
    static const char *functionName = "readInt32";
    int reason = pasynUser->reason;
    int address;
    if (getAddress(pasynUser, &address) != asynSuccess)
        return asynError;

    int status;
    if (reason == P_AnalogInValue) {
        /* The input scan owns the converter while it runs */
        if (waveDigRunning_)
            return asynSuccess;
        int range = inputRange(address);
        /* Two conversions: the first settles the input after a channel or range change */
        uint16_t reading = 0;
        cbAIn(boardNumber_, address, range, &reading);
        status = cbAIn(boardNumber_, address, range, &reading);
        *value = reading;
        setIntegerParam(address, P_AnalogInValue, reading);
        if (status != 0)
            setBoardErrorMessage(pasynUser, functionName, status);
    } else {
        status = asynPortDriver::readInt32(pasynUser, value);
    }
    asynPortDriver::callParamCallbacks(address);
    return status == 0 ? asynSuccess : asynError;
}

int USB1608G::inputRange(int channel)
{
    return intSetting(channel, P_AnalogInRange, defaultInputRange);
}

asynStatus USB1608G::getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high)
{
    int reason = pasynUser->reason;
    if (reason != P_AnalogInValue && reason != P_AnalogOutValue)
        return asynError;
    *low = 0;
    *high = CBW_MAX_COUNT;
    return asynSuccess;
}

asynStatus USB1608G::writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask)
{
    static const char *functionName = "writeUInt32Digital";
    int reason = pasynUser->reason;
    int status = 0;
    epicsUInt32 outValue = 0;
    epicsUInt32 direction = 0;

    /* The word is stored whatever the board then does with it */
    setUIntDigitalParam(reason, value, mask);
    if (reason == P_DigitalDirection) {
        for (int bit = 0; bit < CBW_NUM_DIGITAL_BITS; bit++) {
            outValue = (value & (1u << bit)) ? CBW_DIR_OUTPUT : CBW_DIR_INPUT;
            if (mask & (1u << bit))
                status = cbDConfigBit(boardNumber_, CBW_DIGITAL_PORT, bit, outValue);
        }
    } else if (reason == P_DigitalOutput) {
        /* Only bits configured as outputs are driven; none before a direction is written */
        if (getUIntDigitalParam(P_DigitalDirection, &direction, 0xFFFFFFFF) != asynSuccess)
            direction = 0;
        for (int bit = 0; bit < CBW_NUM_DIGITAL_BITS; bit++) {
            outValue = (value >> bit) & 1u;
            if (mask & direction & (1u << bit))
                status = cbDBitOut(boardNumber_, CBW_DIGITAL_PORT, bit, outValue);
        }
    }
    asynPortDriver::callParamCallbacks();

    if (status == 0) {
        asynPrint(pasynUser, ASYN_TRACEIO_DRIVER,
                  "%s:%s, port %s, wrote outValue=0x%x, value=0x%x, mask=0x%x, direction=0x%x\n",
                  driverName, functionName, portName, outValue, value, mask, direction);
        return asynSuccess;
    }
    asynPrint(pasynUser, ASYN_TRACE_ERROR,
              "%s:%s, port %s, ERROR writing outValue=0x%x, value=0x%x, mask=0x%x, direction=0x%x, status=%d\n",
              driverName, functionName, portName, outValue, value, mask, direction, status);
    setBoardErrorMessage(pasynUser, functionName, status);
    return asynError;
}
