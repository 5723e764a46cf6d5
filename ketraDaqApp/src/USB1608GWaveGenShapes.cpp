/* USB1608GWaveGenShapes.cpp - the generator's data: the internal waveform of an
 * output channel (sine, square, sawtooth, pulse, random), the timing of the
 * waveform defined last, the two time axes, and the Float32 arrays that records
 * read and write (the digitizer's time axis among them). Nothing here calls the
 * board: the output scan converts these arrays when it starts. */
#include <math.h>
#include <string.h>
#include <stdint.h>

#include <epicsStdio.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

enum WaveType { waveUser = 0, waveSine = 1, waveSquare = 2, waveSawtooth = 3, wavePulse = 4, waveRandom = 5 };

/* The random waveform's generator: s = s * 214013 + 2531011 (mod 2^32), giving bits 16
 * to 30. Its state belongs to the calling thread, and every random definition seeds it
 * with 1, so each one yields the same values on every platform. */
static thread_local uint32_t randomState;

static void seedRandom(uint32_t seed)
{
    randomState = seed;
}

static int nextRandom()
{
    randomState = randomState * 214013u + 2531011u;
    return (randomState >> 16) & 0x7FFF;
}

static const double randomMax = 32767.0;

/* The points at the high level of a pulse: width / dwell rounded, at least 1 and at most
 * n - 1 (that clamp wins, so one point has none). A ratio beyond 32 bits is the widest
 * pulse, one that is not a number the narrowest. */
static int pulseHighPoints(double pulseWidth, double dwell, int n)
{
    double ratio = pulseWidth / dwell + 0.5;
    int k;
    if (ratio >= 2147483648.0)
        k = n - 1;
    else if (ratio > -2147483649.0)
        k = static_cast<int>(ratio);
    else
        k = 1;          /* very negative, or not a number */
    if (k < 1)
        k = 1;
    if (k >= n - 1)
        k = n - 1;
    return k;
}

/* Points 0 .. n - 1 of one shape, from base = offset - amplitude / 2 to base + amplitude.
 * A one-point sine is its offset and a one-point sawtooth its base. */
static void fillShape(float *points, int type, int n, double amplitude, double offset, double pulseWidth,
                      double dwell)
{
    double base = offset - amplitude * 0.5;
    switch (type) {
    case waveSine: {
        double step = n > 1 ? 6.2831853 / (n - 1) : 0.0;
        for (int i = 0; i < n; i++)
            points[i] = static_cast<float>(sin(i * step) * (amplitude * 0.5) + offset);
        break;
    }
    case waveSquare:
        for (int i = 0; i < n; i++)
            points[i] = static_cast<float>(i < n / 2 ? base + amplitude : base);
        break;
    case waveSawtooth: {
        double r = n > 1 ? 1.0 / (n - 1) : 0.0;
        for (int i = 0; i < n; i++)
            points[i] = static_cast<float>(base + (amplitude * i) * r);
        break;
    }
    case wavePulse: {
        int k = pulseHighPoints(pulseWidth, dwell, n);
        for (int i = 0; i < n; i++)
            points[i] = static_cast<float>(i < k ? base + amplitude : base);
        break;
    }
    case waveRandom: {
        double scale = amplitude / randomMax;
        seedRandom(1);
        for (int i = 0; i < n; i++)
            points[i] = static_cast<float>(nextRandom() * scale + base);
        break;
    }
    default:
        break;          /* a code without a shape keeps the array as it is */
    }
}

int USB1608G::defineWaveform(int channel)
{
    static const char *functionName = "defineWaveform";
    if (channel < 0 || channel >= USB1608G_NUM_OUTPUT_CHANNELS) {
        refuse("%s:%s: ERROR channel %d is not an output channel (0 or 1)\n", driverName, functionName, channel);
        return -1;
    }
    /* No waveform chosen yet: nothing to define (a start names the missing choice) */
    int type = waveUser;
    if (getIntegerParam(channel, P_WaveGenWaveType, &type) != asynSuccess)
        return -1;
    bool user = type == waveUser;
    int n = 0;
    double dwell = 0;
    getIntegerParam(0, user ? P_WaveGenUserNumPoints : P_WaveGenIntNumPoints, &n);
    if (static_cast<unsigned>(n) > static_cast<unsigned>(maxOutputPoints_)) {
        refuse("%s:%s: ERROR numPoints=%d must be less than maxOutputPoints=%d\n", driverName, functionName, n,
               maxOutputPoints_);
        return -1;
    }
    if (!hasValue(getDoubleParam(0, user ? P_WaveGenUserDwell : P_WaveGenIntDwell, &dwell), functionName, channel,
                  user ? "WAVEGEN_USER_DWELL" : "WAVEGEN_INT_DWELL"))
        return -1;
    /* Only the shapes use the levels, and only the pulse its width */
    double offset = 0, amplitude = 0, pulseWidth = 0;
    bool shaped = type >= waveSine && type <= waveRandom;
    if (shaped && !(hasValue(getDoubleParam(channel, P_WaveGenOffset, &offset), functionName, channel,
                             "WAVEGEN_OFFSET") &&
                    hasValue(getDoubleParam(channel, P_WaveGenAmplitude, &amplitude), functionName, channel,
                             "WAVEGEN_AMPLITUDE")))
        return -1;
    if (type == wavePulse && !hasValue(getDoubleParam(channel, P_WaveGenPulseWidth, &pulseWidth), functionName,
                                       channel, "WAVEGEN_PULSE_WIDTH"))
        return -1;

    setIntegerParam(P_WaveGenNumPoints, n);
    setDoubleParam(P_WaveGenDwell, dwell);
    setDoubleParam(P_WaveGenFreq, (1.0 / dwell) / n);
    if (user)
        return 0;
    fillShape(waveGenIntWaveform_[channel], type, n, amplitude, offset, pulseWidth, dwell);
    doCallbacksFloat32Array(waveGenIntWaveform_[channel], n, P_WaveGenIntWF, channel);
    return 0;
}

/* One time axis: point i at i * dwell. A count beyond the axis builds and publishes the
 * axis's capacity, a negative one nothing; an unset count or dwell leaves the axis alone. */
static int buildTimeAxis(float *axis, int capacity, int n, double dwell)
{
    if (n < 0)
        n = 0;
    if (n > capacity)
        n = capacity;
    for (int i = 0; i < n; i++)
        axis[i] = static_cast<float>(i * dwell);
    return n;
}

int USB1608G::buildWaveGenTimeAxes()
{
    static const char *functionName = "buildWaveGenTimeAxes";
    struct Axis { int numPointsParam; int dwellParam; float *axis; int axisParam; };
    const Axis axes[] = {
        {P_WaveGenUserNumPoints, P_WaveGenUserDwell, waveGenUserTimeAxis_, P_WaveGenUserTimeWF},
        {P_WaveGenIntNumPoints, P_WaveGenIntDwell, waveGenIntTimeAxis_, P_WaveGenIntTimeWF},
    };
    for (size_t i = 0; i < sizeof axes / sizeof axes[0]; i++) {
        const Axis &a = axes[i];
        int n = 0;
        double dwell = 0;
        if (getIntegerParam(0, a.numPointsParam, &n) != asynSuccess ||
            getDoubleParam(0, a.dwellParam, &dwell) != asynSuccess)
            continue;
        int built = buildTimeAxis(a.axis, maxOutputPoints_, n, dwell);
        if (built != n)
            asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                      "%s:%s: ERROR numPoints=%d outside 0 .. maxOutputPoints=%d, time axis of %d points\n",
                      driverName, functionName, n, maxOutputPoints_, built);
        doCallbacksFloat32Array(a.axis, built, a.axisParam, 0);
    }
    return 0;
}

asynStatus USB1608G::writeFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements)
{
    static const char *functionName = "writeFloat32Array";
    int reason = pasynUser->reason;
    int address = 0;
    getAddress(pasynUser, &address);
    if (reason != P_WaveGenUserWF) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s:%s: ERROR: unknown function=%d\n", driverName, functionName,
                  reason);
        setErrorMessage(pasynUser, functionName, "not a writable array");
        return asynError;
    }
    if (address < 0 || address >= USB1608G_NUM_OUTPUT_CHANNELS || nElements > (size_t)maxOutputPoints_) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s:%s: ERROR: addr=%d max=%d, nElements=%d max=%d\n", driverName,
                  functionName, address, 1, (int)nElements, maxOutputPoints_);
        setErrorMessage(pasynUser, functionName, "address beyond the output channels or more elements than maxOutputPoints");
        return asynError;
    }
    memcpy(waveGenUserWaveform_[address], value, nElements * sizeof(epicsFloat32));
    return asynSuccess;
}

asynStatus USB1608G::readFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements, size_t *nIn)
{
    static const char *functionName = "readFloat32Array";
    int reason = pasynUser->reason;
    int address = 0;
    getAddress(pasynUser, &address);
    if (address < 0 || address >= USB1608G_NUM_OUTPUT_CHANNELS) {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s:%s: ERROR: addr=%d max=%d\n", driverName, functionName, address,
                  1);
        setErrorMessage(pasynUser, functionName, "address beyond the output channels");
        return asynError;
    }
    const float *source;
    int limitParam = P_WaveGenNumPoints, capacity = maxOutputPoints_;
    if (reason == P_WaveGenUserWF) {
        source = waveGenUserWaveform_[address];
    } else if (reason == P_WaveGenIntWF) {
        source = waveGenIntWaveform_[address];
    } else if (reason == P_WaveGenUserTimeWF) {
        source = waveGenUserTimeAxis_;
    } else if (reason == P_WaveGenIntTimeWF) {
        source = waveGenIntTimeAxis_;
    } else if (reason == P_WaveDigTimeWF) {
        source = waveDigTimeAxis_;
        limitParam = P_WaveDigNumPoints;
        capacity = maxInputPoints_;
    } else {
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s:%s: ERROR: unknown function=%d\n", driverName, functionName,
                  reason);
        setErrorMessage(pasynUser, functionName, "not a readable array");
        return asynError;
    }
    /* As many values as the limit parameter says and the room holds */
    size_t count = pointCount(limitParam, capacity);
    if (count > nElements)
        count = nElements;
    memcpy(value, source, count * sizeof(epicsFloat32));
    *nIn = count;
    return asynSuccess;
}
