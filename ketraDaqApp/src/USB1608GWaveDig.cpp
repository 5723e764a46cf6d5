/* USB1608GWaveDig.cpp - the waveform digitizer: a hardware-timed background scan of a
 * block of consecutive input channels into the board's buffer of scaled values, read
 * out into one volts array per channel with one time axis for all, and started again
 * after each scan while auto-restart is on; the action of its run row, the poller's
 * digitizer step and the Float64Array read of the channel arrays. */
#include <stdint.h>
#include <string.h>

#include <epicsStdio.h>
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

/* Every scan runs in the background and delivers volts */
static const int32_t baseOptions = CBW_OPT_BACKGROUND | CBW_OPT_SCALEDATA;

/* Points per block of the read-out: 16 channels of them take 2 KB, two cache lines per channel */
static const int unpackBlockPoints = 16;

struct USB1608G::WaveDigScan {
    epicsInt32 numPoints;
    epicsInt32 firstChan;
    epicsInt32 numChans;
    int32_t options;
    double dwell;
    int32_t rate;       /* points per second per channel */
};

/* The settings of the next scan, refused with a message naming the setting when they do
 * not describe a scan that fits the queue, the channel arrays and the scan buffer. A mode
 * switch that no record has written is off. */
bool USB1608G::readWaveDigScan(WaveDigScan *scan)
{
    static const char *functionName = "startWaveDig";
    if (!requiredSetting(functionName, P_WaveDigNumPoints, &scan->numPoints) ||
        !requiredSetting(functionName, P_WaveDigFirstChan, &scan->firstChan) ||
        !requiredSetting(functionName, P_WaveDigNumChans, &scan->numChans) ||
        !requiredSetting(functionName, P_WaveDigDwell, &scan->dwell))
        return false;

    static const OptionSwitch switches[] = {
        {&USB1608G::P_WaveDigExtTrigger, CBW_OPT_EXTTRIGGER}, {&USB1608G::P_WaveDigExtClock, CBW_OPT_EXTCLOCK},
        {&USB1608G::P_WaveDigContinuous, CBW_OPT_CONTINUOUS}, {&USB1608G::P_WaveDigRetrigger, CBW_OPT_RETRIGGER},
        {&USB1608G::P_WaveDigBurstMode, CBW_OPT_BURST},
    };
    scan->options = switchedOptions(baseOptions, switches, sizeof switches / sizeof switches[0]);

    /* The reciprocal rounded to the nearest integer, halves upward */
    double rate = scan->dwell > 0 ? 1.0 / scan->dwell + 0.5 : 0;
    if (scan->numChans < 1 || scan->numChans > USB1608G_NUM_INPUT_CHANNELS) {
        refuse("%s:%s: ERROR WAVEDIG_NUM_CHANS=%d outside 1 to %d\n", driverName, functionName,
               scan->numChans, USB1608G_NUM_INPUT_CHANNELS);
    } else if (scan->firstChan < 0 || scan->firstChan > USB1608G_NUM_INPUT_CHANNELS - scan->numChans) {
        refuse("%s:%s: ERROR WAVEDIG_FIRST_CHAN=%d with %d channels reaches outside inputs 0 to %d\n",
               driverName, functionName, scan->firstChan, scan->numChans, USB1608G_NUM_INPUT_CHANNELS - 1);
    } else if (scan->numPoints < 1 || scan->numPoints > maxInputPoints_) {
        refuse("%s:%s: ERROR WAVEDIG_NUM_POINTS=%d outside 1 to %d\n", driverName, functionName,
               scan->numPoints, maxInputPoints_);
    } else if (!(scan->dwell > 0)) {
        refuse("%s:%s: ERROR WAVEDIG_DWELL=%g is not a positive number\n", driverName, functionName, scan->dwell);
    } else if (rate > INT32_MAX) {
        refuse("%s:%s: ERROR WAVEDIG_DWELL=%g asks for more than %d points per second\n",
               driverName, functionName, scan->dwell, INT32_MAX);
    } else {
        scan->rate = (int32_t)rate;
        return true;
    }
    return false;
}

int USB1608G::startWaveDig()
{
    static const char *functionName = "startWaveDig";
    WaveDigScan scan;
    if (!readWaveDigScan(&scan))
        return -1;
    numWaveDigChans_ = scan.numChans;

    int16_t chanArray[CBW_MAX_QUEUE];
    int16_t gainArray[CBW_MAX_QUEUE];
    for (int i = 0; i < scan.numChans; i++) {
        chanArray[i] = (int16_t)(scan.firstChan + i);
        gainArray[i] = (int16_t)(inputRange(scan.firstChan + i) & 0xFFFF);
    }
    int status = cbALoadQueue(boardNumber_, chanArray, gainArray, scan.numChans);
    if (status) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: ERROR calling cbALoadQueue, chanArray[0]=%d, gainArray[0]=%d, numChans=%d, status=%d\n",
                  driverName, functionName, chanArray[0], gainArray[0], scan.numChans, status);
        return status;
    }

    int lastChan = scan.firstChan + scan.numChans - 1;
    int32_t rate = scan.rate;   /* the library writes back the rate in force */
    status = cbAInScan(boardNumber_, scan.firstChan, lastChan, numWaveDigChans_ * scan.numPoints, &rate,
                       CBW_RANGE_BIP10V, waveDigScanBuffer_, scan.options);
    if (status) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: ERROR calling cbAInScan, firstChan=%d, lastChan=%d, numPoints=%d, pointsPerSecond=%d, "
                  "options=0x%x, status=%d\n", driverName, functionName, scan.firstChan, lastChan, scan.numPoints,
                  rate, scan.options, status);
        return status;
    }
    waveDigRunning_ = 1;
    setIntegerParam(P_WaveDigRun, 1);
    asynPrint(pasynUserSelf, ASYN_TRACE_FLOW,
              "%s:%s: called cbAInScan, firstChan=%d, lastChan=%d, numPoints=%d, pointsPerSecond=%d, options=0x%x\n",
              driverName, functionName, scan.firstChan, lastChan, scan.numPoints, rate, scan.options);
    /* The time axis keeps the dwell it was built from until the next write of the dwell or points.
     * A rate below 1 that a library accepted leaves the dwell as requested. */
    double dwell = rate > 0 ? 1.0 / rate : scan.dwell;
    setDoubleParam(P_WaveDigDwell, dwell);
    setDoubleParam(P_WaveDigTotalTime, scan.numPoints * dwell);
    return 0;
}

/* The data are read out before the scan stops; with auto-restart a new scan follows,
 * whoever asked for the stop */
int USB1608G::stopWaveDig()
{
    waveDigRunning_ = 0;
    setIntegerParam(P_WaveDigRun, 0);
    readWaveDig();
    int autoRestart = intSetting(0, P_WaveDigAutoRestart, 0);
    int status = cbStopIOBackground(boardNumber_, CBW_FUNCTION_AIN);
    if (autoRestart)
        status |= startWaveDig();
    return status;
}

/* Unpacks the points acquired so far, in one pass over the interleaved buffer, into the
 * arrays of the block's channels (the block starts at the current first channel), then
 * sends each array to its records. */
int USB1608G::readWaveDig()
{
    static const char *functionName = "readWaveDig";
    epicsInt32 first;
    if (!requiredSetting(functionName, P_WaveDigFirstChan, &first))
        return 0;
    int numChans = numWaveDigChans_;
    if (first < 0 || first > USB1608G_NUM_INPUT_CHANNELS - numChans) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: ERROR WAVEDIG_FIRST_CHAN=%d with %d channels reaches outside inputs 0 to %d, "
                  "nothing read out\n", driverName, functionName, first, numChans, USB1608G_NUM_INPUT_CHANNELS - 1);
        return 0;
    }
    int points = pointCount(P_WaveDigCurrentPoint, maxInputPoints_);

    /* Block by block of points small enough to stay in the cache, each channel's values are
     * gathered in turn, so that every array is written as one stream; each value is read once */
    for (int start = 0; start < points; start += unpackBlockPoints) {
        int end = points - start < unpackBlockPoints ? points : start + unpackBlockPoints;
        const double *block = waveDigScanBuffer_ + (size_t)start * numChans;
        for (int c = 0; c < numChans; c++) {
            double *array = waveDigChannelData_[first + c];
            const double *value = block + c;
            for (int i = start; i < end; i++, value += numChans)
                array[i] = *value;
        }
    }

    for (int c = first; c < first + numChans; c++) {
        asynPrint(pasynUserSelf, ASYN_TRACE_FLOW, "%s:%s:, doing callbacks on input %d, first value=%f\n",
                  driverName, functionName, c, waveDigChannelData_[c][0]);
        doCallbacksFloat64Array(waveDigChannelData_[c], points, P_WaveDigVoltWF, c);
    }
    return 0;
}

/* The time of each point from the first, at the dwell as it stands (the requested one
 * until a start replaces it with the dwell in force) */
int USB1608G::buildWaveDigTimeAxis()
{
    static const char *functionName = "buildWaveDigTimeAxis";
    int n = pointCount(P_WaveDigNumPoints, maxInputPoints_);
    double dwell;
    if (!requiredSetting(functionName, P_WaveDigDwell, &dwell))
        return 0;
    for (int i = 0; i < n; i++)
        waveDigTimeAxis_[i] = (float)(i * dwell);
    doCallbacksFloat32Array(waveDigTimeAxis_, n, P_WaveDigTimeWF, 0);
    return 0;
}

void USB1608G::stopFinishedWaveDig(const ScanProgress &inputScan)
{
    if (waveDigRunning_ && inputScan.status == 0)
        stopWaveDig();
}

/* A channel's array as the last read-out left it: WAVEDIG_NUM_POINTS values, as many as fit */
asynStatus USB1608G::readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements, size_t *nIn)
{
    static const char *functionName = "readFloat64Array";
    int reason = pasynUser->reason;
    int address = -1;
    bool addressOk = getAddress(pasynUser, &address) == asynSuccess;
    if (reason != P_WaveDigVoltWF) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: ERROR: unknown function=%d",
                      driverName, functionName, reason);
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s\n", pasynUser->errorMessage);
        return asynError;
    }
    if (!addressOk || address < 0 || address >= USB1608G_NUM_INPUT_CHANNELS) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: ERROR: addr=%d max=%d",
                      driverName, functionName, address, USB1608G_NUM_INPUT_CHANNELS - 1);
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s\n", pasynUser->errorMessage);
        return asynError;
    }
    size_t count = pointCount(P_WaveDigNumPoints, maxInputPoints_);
    if (count > nElements)
        count = nElements;
    memcpy(value, waveDigChannelData_[address], count * sizeof *value);
    *nIn = count;
    return asynSuccess;
}
