/* pacer.h - the board's 64 MHz pacer and timer registers: what a requested
 * rate, frequency, duty cycle or delay becomes. */
#ifndef INC_pacer_H
#define INC_pacer_H

#include <stdint.h>
#include "simClock.h"

/* Ticks between points for a requested rate (>= 1): round(64e6 / rate). */
SimTicks pacerDivisor(int32_t rate);
/* The rate in force for a divisor, as written back: 64e6 / divisor, truncated. */
int32_t pacerRate(SimTicks divisor);

/* A pulse train in ticks: period 2 .. 2^32 - 1, high time 1 .. period - 1,
 * delay 0 .. 2^32 - 1. */
struct PulseSettings {
    SimTicks period;
    SimTicks high;
    SimTicks delay;
};

/* Quantise a frequency (Hz), duty cycle and delay (s): CBW_OK, or
 * CBW_ERR_BAD_ARGUMENT for a value that is not a number or a frequency <= 0. */
int quantisePulse(double frequency, double dutyCycle, double delay, PulseSettings *settings);
/* The values in force, as written back. */
double pulseFrequency(const PulseSettings &settings);
double pulseDutyCycle(const PulseSettings &settings);
double pulseDelay(const PulseSettings &settings);

#endif /* INC_pacer_H */
