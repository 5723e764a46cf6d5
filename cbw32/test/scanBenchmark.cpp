/* scanBenchmark.cpp - the cost of bringing a running 16-channel scan at
 * 250 kS/s up to the present, per value transferred. Built, not run as a test. */
#include <stdio.h>

#include <epicsTime.h>

#include "cbw32.h"
#include "simClock.h"
#include "boardRegistry.h"

/* Nanoseconds per value for catching up `steps` times by `gap` ticks. */
static double costPerValue(ManualClock &clock, SimTicks gap, int steps, int32_t total, int32_t options)
{
    simResetBoards();
    clock.set(0);
    double *buffer = cbScaledWinBufAlloc(total);
    int32_t rate = 15625;      /* 16 x 15625 = 250 kS/s */
    if (cbAInScan(0, 0, 15, total, &rate, CBW_RANGE_BIP10V, buffer, options) != CBW_OK) {
        printf("scan refused\n");
        return 0.0;
    }
    int16_t status;
    int32_t count, index;
    epicsUInt64 begin = epicsMonotonicGet();
    for (int i = 0; i < steps; i++) {
        clock.advance(gap);
        cbGetIOStatus(0, &status, &count, &index, CBW_FUNCTION_AIN);
    }
    epicsUInt64 spent = epicsMonotonicGet() - begin;
    cbStopIOBackground(0, CBW_FUNCTION_AIN);
    cbWinBufFree(buffer);
    double values = (double)steps * gap * 250000.0 / kTicksPerSecond;
    return (double)spent / values;
}

int main()
{
    ManualClock clock;
    simUseClock(&clock);
    const int32_t big = 16 * 262144;    /* 4 Mi values: 16.8 s before it wraps */
    printf("16 channels at 250 kS/s in all, catching up with cbGetIOStatus:\n");
    printf("  every 10 ms (a poller), 1000 times:     %7.2f ns per value\n",
           costPerValue(clock, kTicksPerSecond / 100, 1000, big, 0x13));
    printf("  every 1 s, 10 times:                    %7.2f ns per value\n",
           costPerValue(clock, kTicksPerSecond, 10, big, 0x13));
    printf("  burst mode, every 10 ms, 1000 times:    %7.2f ns per value\n",
           costPerValue(clock, kTicksPerSecond / 100, 1000, big, 0x1013));
    printf("  after 1 h, buffer of 16 x 2048 values:  %7.4f ns per value due (only the last buffer is computed)\n",
           costPerValue(clock, 3600 * kTicksPerSecond, 1, 16 * 2048, 0x13));
    simUseClock(0);
    return 0;
}
