/* pacer.cpp - rate and pulse quantisation on the 64 MHz clock. */
#include <math.h>

#include "cbw32.h"
#include "pacer.h"

// Converts requested rates and pulse shapes into whole clock ticks, and ticks back into the values
// really in force. Requests are rounded and clamped by one helper, so out-of-range values become
// the nearest limit instead of failing.
static const double kTickRate = (double)kTicksPerSecond;
static const SimTicks kMaxRegister = 0xFFFFFFFFLL;

/* round(x) held within lo .. hi, also for an infinite x */
static SimTicks roundWithin(double x, SimTicks lo, SimTicks hi)
{
    double r = floor(x + 0.5);
    // Both limits are tested before the cast, because converting a double beyond the integer's
    // range is undefined.
    if (!(r > (double)lo))
        return lo;
    if (r >= (double)hi)
        return hi;
    return (SimTicks)r;
}

SimTicks pacerDivisor(int32_t rate)
{
    return roundWithin(kTickRate / rate, 1, kTicksPerSecond);
}

int32_t pacerRate(SimTicks divisor)
{
    // Rate 300000 gives divisor 213, which reads back as 300469. The divisor must not be 0.
    return (int32_t)(kTicksPerSecond / divisor);
}

int quantisePulse(double frequency, double dutyCycle, double delay, PulseSettings *settings)
{
    if (isnan(frequency) || isnan(dutyCycle) || isnan(delay) || !(frequency > 0.0))
        return CBW_ERR_BAD_ARGUMENT;
    settings->period = roundWithin(kTickRate / frequency, 2, kMaxRegister);
    // The period is at least 2, so even a duty cycle of 0 or 1 leaves one tick at each level.
    settings->high = roundWithin(dutyCycle * (double)settings->period, 1, settings->period - 1);
    settings->delay = roundWithin(delay * kTickRate, 0, kMaxRegister);
    return CBW_OK;
}

double pulseFrequency(const PulseSettings &settings)
{
    return kTickRate / (double)settings.period;
}

double pulseDutyCycle(const PulseSettings &settings)
{
    return (double)settings.high / (double)settings.period;
}

double pulseDelay(const PulseSettings &settings)
{
    return (double)settings.delay / kTickRate;
}
