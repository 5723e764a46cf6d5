/* USB1608GWrite.cpp - the Int32 and Float64 writes: one frame for both (address
 * check, store, routing, publication, trace) and a routing table per type that
 * says which action a write of each parameter runs. A parameter without a row
 * only stores. */
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

/* Rows are tested from top to bottom and do not exclude one another: a parameter
 * named in two rows runs both actions, in table order. The write's status starts
 * at 0, and at most one status-setting row serves any parameter, so an action that
 * decides to do nothing returns 0. */
const USB1608G::Int32Route USB1608G::int32Routes[] = {
    {&USB1608G::P_PulseRun,            &USB1608G::writePulseRun,          true},
    {&USB1608G::P_PulseCount,          &USB1608G::runOperation<&USB1608G::restartRunningPulseGenerator>, true},
    {&USB1608G::P_PulseIdleState,      &USB1608G::runOperation<&USB1608G::restartRunningPulseGenerator>, true},
    {&USB1608G::P_CounterReset,        &USB1608G::resetCounter,           true},
    {&USB1608G::P_TriggerMode,         &USB1608G::setTriggerMode,         true},
    {&USB1608G::P_WaveDigRun,          &USB1608G::runScan<&USB1608G::waveDigRunning_, &USB1608G::startWaveDig, &USB1608G::stopWaveDig>, true},
    {&USB1608G::P_WaveDigReadWF,       &USB1608G::runOperation<&USB1608G::readWaveDig>, false},
    {&USB1608G::P_WaveDigNumPoints,    &USB1608G::runOperation<&USB1608G::buildWaveDigTimeAxis>, false},
    {&USB1608G::P_WaveDigTriggerCount, &USB1608G::setWaveDigTriggerCount, true},
    {&USB1608G::P_AnalogOutValue,      &USB1608G::writeAnalogOut,         true},
    {&USB1608G::P_WaveGenRun,          &USB1608G::runScan<&USB1608G::waveGenRunning_, &USB1608G::startWaveGen, &USB1608G::stopWaveGen>, true},
    {&USB1608G::P_WaveGenWaveType,     &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenUserNumPoints, &USB1608G::redefineWaveGen,       true},
    {&USB1608G::P_WaveGenIntNumPoints, &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenEnable,       &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenExtTrigger,   &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenExtClock,     &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenContinuous,   &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenUserNumPoints, &USB1608G::runOperation<&USB1608G::buildWaveGenTimeAxes>, false},
    {&USB1608G::P_WaveGenIntNumPoints, &USB1608G::runOperation<&USB1608G::buildWaveGenTimeAxes>, false},
    {&USB1608G::P_WaveGenTriggerCount, &USB1608G::setWaveGenTriggerCount, true},
    {NULL, NULL, false}
};

const USB1608G::Float64Route USB1608G::float64Routes[] = {
    {&USB1608G::P_PulsePeriod,         &USB1608G::runOperation<&USB1608G::restartRunningPulseGenerator>, true},
    {&USB1608G::P_PulseWidth,          &USB1608G::runOperation<&USB1608G::restartRunningPulseGenerator>, true},
    {&USB1608G::P_PulseDelay,          &USB1608G::runOperation<&USB1608G::restartRunningPulseGenerator>, true},
    {&USB1608G::P_WaveGenUserDwell,    &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenIntDwell,     &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenPulseWidth,   &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenAmplitude,    &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveGenOffset,       &USB1608G::redefineWaveGen,        true},
    {&USB1608G::P_WaveDigDwell,        &USB1608G::runOperation<&USB1608G::buildWaveDigTimeAxis>, false},
    {&USB1608G::P_WaveGenUserDwell,    &USB1608G::runOperation<&USB1608G::buildWaveGenTimeAxes>, false},
    {&USB1608G::P_WaveGenIntDwell,     &USB1608G::runOperation<&USB1608G::buildWaveGenTimeAxes>, false},
    {NULL, NULL, false}
};

/* The trace formats of each value type */
template <typename T> struct WriteFormats;
template <> struct WriteFormats<epicsInt32> {
    static const char *done() { return "%s:%s, port %s, wrote %d to address %d\n"; }
    static const char *failed() { return "%s:%s, port %s, ERROR writing %d to address %d, status=%d\n"; }
};
template <> struct WriteFormats<epicsFloat64> {
    static const char *done() { return "%s:%s, port %s, wrote %f to address %d\n"; }
    static const char *failed() { return "%s:%s, port %s, ERROR writing %f to address %d, status=%d\n"; }
};

asynStatus USB1608G::writeInt32(asynUser *pasynUser, epicsInt32 value)
{
    static const char *functionName = "writeInt32";
    int address;
    if (storeWrite(pasynUser, value, &address) != asynSuccess)
        return asynError;
    /* The generator owns the outputs while it plays; the value stays stored */
    if (pasynUser->reason == P_AnalogOutValue && waveGenRunning_) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR,
                  "%s:%s: ERROR cannot write analog outputs while waveform generator is running.\n",
                  driverName, functionName);
        setErrorMessage(pasynUser, functionName, "cannot write analog outputs while waveform generator is running");
        return asynError;
    }
    int status = routeWrite(int32Routes, pasynUser->reason, address, value);
    return finishWrite(pasynUser, functionName, value, address, status);
}

asynStatus USB1608G::writeFloat64(asynUser *pasynUser, epicsFloat64 value)
{
    static const char *functionName = "writeFloat64";
    int address;
    if (storeWrite(pasynUser, value, &address) != asynSuccess)
        return asynError;
    int status = routeWrite(float64Routes, pasynUser->reason, address, value);
    return finishWrite(pasynUser, functionName, value, address, status);
}

/* The value is stored before any action, so it stands even when the action fails.
 * An address beyond the port's fails here (getAddress reports it): nothing is stored. */
template <typename T> asynStatus USB1608G::storeWrite(asynUser *pasynUser, T value, int *address)
{
    if (getAddress(pasynUser, address) != asynSuccess)
        return asynError;
    refusal_[0] = '\0';
    storeValue(*address, pasynUser->reason, value);
    return asynSuccess;
}

asynStatus USB1608G::storeValue(int address, int reason, epicsInt32 value)
{
    return setIntegerParam(address, reason, value);
}

asynStatus USB1608G::storeValue(int address, int reason, epicsFloat64 value)
{
    return setDoubleParam(address, reason, value);
}

template <typename T> int USB1608G::routeWrite(const WriteRoute<T> *routes, int reason, int address, T value)
{
    int status = 0;
    for (const WriteRoute<T> *route = routes; route->reason != NULL; route++) {
        if (this->*route->reason != reason)
            continue;
        int result = (this->*route->action)(address, value);
        if (route->setsStatus)
            status = result;
    }
    return status;
}

/* Publishes the written address and reports the outcome on the request's asynUser */
template <typename T> asynStatus USB1608G::finishWrite(asynUser *pasynUser, const char *functionName,
                                                       T value, int address, int status)
{
    callParamCallbacks(address);
    if (status == 0) {
        asynPrint(pasynUser, ASYN_TRACEIO_DRIVER, WriteFormats<T>::done(),
                  driverName, functionName, portName, value, address);
        return asynSuccess;
    }
    asynPrint(pasynUser, ASYN_TRACE_ERROR, WriteFormats<T>::failed(),
              driverName, functionName, portName, value, address, status);
    passRefusal(pasynUser, functionName, status);
    return asynError;
}

/* The counter is the write's address; the value written does not matter */
int USB1608G::resetCounter(int address, epicsInt32)
{
    return cbCLoad32(boardNumber_, address, 0);
}

int USB1608G::setTriggerMode(int, epicsInt32 value)
{
    return cbSetTrigger(boardNumber_, value, 0, 0);
}

int USB1608G::setWaveDigTriggerCount(int, epicsInt32 value)
{
    return cbSetConfig(CBW_CONFIG_BOARD, boardNumber_, 0, CBW_CONFIG_AIN_TRIGGER_COUNT, value);
}

/* The output channel is the write's address */
int USB1608G::writeAnalogOut(int address, epicsInt32 value)
{
    return cbAOut(boardNumber_, address, CBW_RANGE_BIP10V, value);
}

int USB1608G::setWaveGenTriggerCount(int, epicsInt32 value)
{
    return cbSetConfig(CBW_CONFIG_BOARD, boardNumber_, 0, CBW_CONFIG_AOUT_TRIGGER_COUNT, value);
}
