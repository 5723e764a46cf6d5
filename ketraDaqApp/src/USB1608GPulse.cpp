/* USB1608GPulse.cpp - the pulse generator: timer 0's pulse train, set up from period,
 * width, delay, count and idle state, held within the timer's limits; and the actions
 * of its routing rows (run, and the restart of a running timer whose settings change). */
#include <math.h>

#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

/* The timer's limits */
static const double minFrequency = 0.0149;      /* Hz */
static const double maxFrequency = 32000000.0;
static const double minDutyCycle = 0.0001;
static const double maxDutyCycle = 0.9999;
static const double maxDelay = 67.11;           /* s */

struct USB1608G::PulseSettings {
    double period;
    double width;
    double delay;
    epicsInt32 count;
    epicsInt32 idleState;
};

/* The settings of address 0. Period and width must have been written; a delay, count or
 * idle state that no record has written means no delay, pulses until stopped, idle low.
 * A time that is not a number is refused: it would pass every limit. */
bool USB1608G::readPulseSettings(PulseSettings *settings)
{
    static const char *functionName = "startPulseGenerator";
    if (!requiredSetting(functionName, P_PulsePeriod, &settings->period) ||
        !requiredSetting(functionName, P_PulseWidth, &settings->width))
        return false;
    settings->delay = doubleSetting(P_PulseDelay, 0.0);
    settings->count = intSetting(0, P_PulseCount, 0);
    settings->idleState = intSetting(0, P_PulseIdleState, CBW_IDLE_LOW);

    const struct { const char *name; double value; } times[] = {
        {"PULSE_PERIOD", settings->period}, {"PULSE_WIDTH", settings->width}, {"PULSE_DELAY", settings->delay},
    };
    for (size_t i = 0; i < sizeof times / sizeof times[0]; i++) {
        if (isnan(times[i].value)) {
            refuse("%s:%s: ERROR %s is not a number\n", driverName, functionName, times[i].name);
            return false;
        }
    }
    return true;
}

int USB1608G::startPulseGenerator()
{
    static const char *functionName = "startPulseGenerator";
    PulseSettings settings;
    if (!readPulseSettings(&settings))
        return -1;

    /* Period 0 gives an infinite frequency, which the upper limit catches */
    double frequency = 1.0 / settings.period;
    if (frequency < minFrequency)
        frequency = minFrequency;
    else if (frequency > maxFrequency)
        frequency = maxFrequency;
    /* The width is measured against the limited period; only the duty cycle is limited */
    double dutyCycle = settings.width * frequency;
    double period = 1.0 / frequency;
    if (dutyCycle <= 0)
        dutyCycle = minDutyCycle;
    else if (dutyCycle >= 1)
        dutyCycle = maxDutyCycle;
    double delay = settings.delay;
    if (delay < 0)
        delay = 0;
    else if (delay > maxDelay)
        delay = maxDelay;

    int status = cbPulseOutStart(boardNumber_, CBW_TIMER_0, &frequency, &dutyCycle, settings.count, &delay,
                                 settings.idleState, 0);
    if (status) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: started pulse generator %d period=%f, width=%f, count=%d, delay=%f, idleState=%d, "
                  "status=%d\n", driverName, functionName, CBW_TIMER_0, period, settings.width, settings.count,
                  delay, settings.idleState, status);
        return status;
    }
    pulseGenRunning_ = 1;
    /* What the library left in the three variables is what the timer does */
    double actualPeriod = 1.0 / frequency;
    double actualWidth = actualPeriod * dutyCycle;
    asynPrint(pasynUserSelf, ASYN_TRACE_FLOW,
              "%s:%s: started pulse generator %d actual frequency=%f, actual period=%f, actual width=%f, "
              "actual delay=%f\n", driverName, functionName, CBW_TIMER_0, frequency, actualPeriod, actualWidth,
              delay);
    setDoubleParam(P_PulsePeriod, actualPeriod);
    setDoubleParam(P_PulseWidth, actualWidth);
    setDoubleParam(P_PulseDelay, delay);
    return 0;
}

/* The flag goes first: the timer counts as stopped whatever the library answers */
int USB1608G::stopPulseGenerator()
{
    pulseGenRunning_ = 0;
    return cbPulseOutStop(boardNumber_, CBW_TIMER_0);
}

/* A write of PULSE_RUN: any non-zero value starts, even a running timer, which the
 * library restarts; 0 stops a running timer */
int USB1608G::writePulseRun(int, epicsInt32 value)
{
    if (value)
        return startPulseGenerator();
    return pulseGenRunning_ ? stopPulseGenerator() : 0;
}

/* A running timer whose settings changed is stopped and started again. Settings that
 * cannot start it are refused first, so that the timer keeps running as it was. */
int USB1608G::restartRunningPulseGenerator()
{
    if (!pulseGenRunning_)
        return 0;
    PulseSettings settings;
    if (!readPulseSettings(&settings))
        return -1;
    int stopStatus = stopPulseGenerator();
    return stopStatus | startPulseGenerator();
}
