/* USB1608GWaveGenScan.cpp - the generator's output scan: the start (channel
 * selection, definitions, conversion of the waveforms to interleaved counts, the
 * board's background scan and its timing), the stop, the restart of a running
 * generator whose settings change, the actions of the generator's write rows and
 * the poller's end of a finished scan. */
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

/* Counts of the output span: 0 is -10 V, 65535 is +10 V */
static const double countsPerVolt = 3276.75;
static const double spanLow = -10.0;
static const uint16_t midScale = 32768;

/* The nearest count of v volts, halves upward; beyond the span the end of the span, and a
 * value that is not a number 0 V */
static inline uint16_t voltsToCounts(double v)
{
    double count = (v - spanLow) * countsPerVolt + 0.5;
    if (count >= CBW_MAX_COUNT)
        return CBW_MAX_COUNT;
    if (count >= 0.0)
        return static_cast<uint16_t>(count);
    return count < 0.0 ? 0 : midScale;
}

/* n points of one channel, each scaled and offset, into every stride-th count */
static void convertToCounts(const float *points, int n, double scale, double offset, uint16_t *counts,
                            int stride)
{
    for (int j = 0; j < n; j++)
        counts[j * stride] = voltsToCounts(points[j] * scale + offset);
}

/* The enabled channels, all user-defined or all internal, each defined; false (with a
 * message) when there is none, when they mix kinds or when a definition fails */
bool USB1608G::selectWaveGenChannels(int *firstChan, int *lastChan, bool *userScan)
{
    static const char *functionName = "startWaveGen";
    *firstChan = *lastChan = -1;
    for (int chan = 0; chan < USB1608G_NUM_OUTPUT_CHANNELS; chan++) {
        /* A channel whose enable no record has written yet stays out */
        if (intSetting(chan, P_WaveGenEnable, 0) == 0)
            continue;
        int type = 0;
        if (!hasValue(getIntegerParam(chan, P_WaveGenWaveType, &type), functionName, chan, "WAVEGEN_WAVE_TYPE"))
            return false;
        bool user = type == 0;
        if (*firstChan == -1) {
            *firstChan = chan;
            *userScan = user;
        }
        if (user != *userScan) {
            refuse("%s:%s: ERROR if any enabled waveform type is user-defined then all must be.\n", driverName,
                   functionName);
            return false;
        }
        *lastChan = chan;
        if (defineWaveform(chan) != 0)
            return false;
    }
    if (*firstChan == -1) {
        refuse("%s:%s: ERROR no enabled channels\n", driverName, functionName);
        return false;
    }
    return true;
}

/* The scan's counts: channels interleaved point by point; a user waveform scaled by its
 * channel's amplitude and offset, an internal one as it is. False when a user channel's
 * amplitude or offset has no value. */
bool USB1608G::fillWaveGenScanBuffer(int firstChan, bool userScan, int numPoints)
{
    static const char *functionName = "startWaveGen";
    for (int i = 0; i < numWaveGenChans_; i++) {
        int chan = firstChan + i;
        double scale = 1.0, offset = 0.0;
        if (userScan && !(hasValue(getDoubleParam(chan, P_WaveGenAmplitude, &scale), functionName, chan,
                                   "WAVEGEN_AMPLITUDE") &&
                          hasValue(getDoubleParam(chan, P_WaveGenOffset, &offset), functionName, chan,
                                   "WAVEGEN_OFFSET")))
            return false;
        const float *points = userScan ? waveGenUserWaveform_[chan] : waveGenIntWaveform_[chan];
        convertToCounts(points, numPoints, scale, offset, waveGenScanBuffer_ + i, numWaveGenChans_);
    }
    return true;
}

int USB1608G::startWaveGen()
{
    static const char *functionName = "startWaveGen";
    static const OptionSwitch switches[] = {
        {&USB1608G::P_WaveGenExtTrigger, CBW_OPT_EXTTRIGGER}, {&USB1608G::P_WaveGenExtClock, CBW_OPT_EXTCLOCK},
        {&USB1608G::P_WaveGenContinuous, CBW_OPT_CONTINUOUS}, {&USB1608G::P_WaveGenRetrigger, CBW_OPT_RETRIGGER},
    };
    int firstChan, lastChan;
    bool userScan = false;
    if (!selectWaveGenChannels(&firstChan, &lastChan, &userScan))
        return -1;
    numWaveGenChans_ = lastChan - firstChan + 1;

    /* Both were just set by the definitions */
    int numPoints = 0;
    double dwell = 0;
    getIntegerParam(P_WaveGenNumPoints, &numPoints);
    getDoubleParam(P_WaveGenDwell, &dwell);
    double rate = 1.0 / dwell + 0.5;
    if (!(dwell > 0) || !(rate < 2147483648.0)) {
        refuse("%s:%s: ERROR dwell=%g s gives no output rate\n", driverName, functionName, dwell);
        return -1;
    }
    int32_t pointsPerSecond = static_cast<int32_t>(rate);

    if (!fillWaveGenScanBuffer(firstChan, userScan, numPoints))
        return -1;

    int32_t options = switchedOptions(CBW_OPT_BACKGROUND, switches, sizeof switches / sizeof switches[0]);

    int status = cbAOutScan(boardNumber_, firstChan, lastChan, numWaveGenChans_ * numPoints, &pointsPerSecond,
                            CBW_RANGE_BIP10V, waveGenScanBuffer_, options);
    if (status) {
        refuse("%s:%s: ERROR calling cbAOutScan, firstChan=%d, lastChan=%d, numPoints=%d, pointsPerSecond=%d, "
               "options=0x%x, status=%d\n",
               driverName, functionName, firstChan, lastChan, numPoints, pointsPerSecond, options, status);
        return status;
    }
    /* A rate of 0 in force gives no dwell: the scan is not kept */
    if (pointsPerSecond < 1) {
        cbStopIOBackground(boardNumber_, CBW_FUNCTION_AOUT);
        refuse("%s:%s: ERROR cbAOutScan set pointsPerSecond=%d; scan stopped\n", driverName, functionName,
               pointsPerSecond);
        return -1;
    }
    waveGenRunning_ = 1;
    setIntegerParam(P_WaveGenRun, 1);
    asynPrint(pasynUserSelf, ASYN_TRACE_FLOW,
              "%s:%s: called cbAOutScan, firstChan=%d, lastChan=%d, numPoints*numWaveGenChans_=%d, "
              "pointsPerSecond=%d, options=0x%x\n",
              driverName, functionName, firstChan, lastChan, numPoints * numWaveGenChans_, pointsPerSecond, options);
    double actualDwell = 1.0 / pointsPerSecond;
    setDoubleParam(P_WaveGenDwell, actualDwell);
    setDoubleParam(P_WaveGenTotalTime, numPoints * actualDwell);
    return 0;
}

/* Flag and WAVEGEN_RUN are 0 afterwards whatever the board answers */
int USB1608G::stopWaveGen()
{
    waveGenRunning_ = 0;
    setIntegerParam(P_WaveGenRun, 0);
    return cbStopIOBackground(boardNumber_, CBW_FUNCTION_AOUT);
}

void USB1608G::endFinishedWaveGen(const ScanProgress &outputScan)
{
    if (waveGenRunning_ && outputScan.status == 0)
        stopWaveGen();
}

/* A setting of the waveform changed: it is defined again, and a running generator plays
 * it from its start. A write beyond the output channels changes nothing that plays, so it
 * restarts nothing. */
int USB1608G::redefineAndRestartWaveGen(int address)
{
    defineWaveform(address);
    if (!waveGenRunning_ || address >= USB1608G_NUM_OUTPUT_CHANNELS)
        return 0;
    int stopStatus = stopWaveGen();
    return stopStatus | startWaveGen();
}
