/* rateTest.cpp - what the 64 MHz pacer and timer make of a requested rate,
 * frequency, duty cycle and delay, as written back and as they run. */
#include <math.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

// The pacer divides 64 MHz by a whole number, the nearest to 64e6 / rate, and the rate written
// back is cut to an integer. For 6667 the quotient 9599.5 becomes 9600, which gives 6666.67 and so
// 6666.
static void testScanRates(SimFixture &sim)
{
    static const struct { int function, first, last; int32_t requested, inForce; } rows[] = {
        { CBW_FUNCTION_AIN,  2, 2,  1000,   1000 },
        { CBW_FUNCTION_AIN,  2, 2,  3333,   3332 },     /* 64e6 / 19202 */
        { CBW_FUNCTION_AIN,  2, 2,  123457, 123552 },   /* 64e6 / 518 */
        { CBW_FUNCTION_AIN,  2, 2,  7,      7 },
        { CBW_FUNCTION_AIN,  2, 2,  1,      1 },
        { CBW_FUNCTION_AIN,  2, 2,  250000, 250000 },
        { CBW_FUNCTION_AIN,  0, 15, 15625,  15625 },    /* 16 channels, 250 kS/s in all */
        { CBW_FUNCTION_AOUT, 0, 1,  500000, 500000 },
        { CBW_FUNCTION_AOUT, 0, 0,  333333, 333333 },   /* 64e6 / 192 */
        { CBW_FUNCTION_AOUT, 1, 1,  6667,   6666 },     /* 64e6 / 9600 */
    };
    double *inBuf = cbScaledWinBufAlloc(16);
    uint16_t *outBuf = cbWinBufAlloc(16);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        // Each row leaves a background scan behind, and a start on a board that is still scanning
        // is refused as busy.
        sim.reset();
        int32_t rate = rows[i].requested;
        // One value per channel, because the count must be a multiple of the number of channels.
        int n = rows[i].last - rows[i].first + 1;
        // Inputs are scaled to doubles by 0x11 while outputs are read as 16-bit counts, hence the
        // two buffers.
        int status = rows[i].function == CBW_FUNCTION_AIN
            ? cbAInScan(0, rows[i].first, rows[i].last, n, &rate, CBW_RANGE_BIP10V, inBuf, 0x11)
            : cbAOutScan(0, rows[i].first, rows[i].last, n, &rate, CBW_RANGE_BIP10V, outBuf, 0x1);
        testOk(status == CBW_OK && rate == rows[i].inForce, "function %d, %d channel(s) at %d/s: rate %d in force (got %d)",
               rows[i].function, n, rows[i].requested, rows[i].inForce, rate);
    }
    cbWinBufFree(inBuf);
    cbWinBufFree(outBuf);
}

/* The divisor, not the written-back rate, paces the points. */
static void testPacedTime(SimFixture &sim)
{
    sim.reset();
    uint16_t *buffer = cbWinBufAlloc(2000);
    int32_t rate = 3333;
    cbAInScan(0, 3, 3, 2000, &rate, CBW_RANGE_BIP10V, buffer, 0x1);
    // The first value is due one full period after the start, not at the start.
    sim.at(19201);
    testOk1(progressOf(0, CBW_FUNCTION_AIN).count == 0);
    sim.at(19202);
    testOk1(progressOf(0, CBW_FUNCTION_AIN).count == 1);
    // At a true 3333/s the 1000th value would be due at tick 19201920 and already be counted here.
    sim.at(19202LL * 1000 - 1);
    testOk1(progressOf(0, CBW_FUNCTION_AIN).count == 999);
    // Pacing by the written-back 3332 would mean 19207.7 ticks a point and 999 values by now.
    sim.at(19202LL * 1000);
    testOk1(progressOf(0, CBW_FUNCTION_AIN).count == 1000);
    cbWinBufFree(buffer);
}

// The tolerance is relative to b, the expected value; for b of 0 it shrinks to nothing and only an
// exact 0 passes.
static bool near(double a, double b)
{
    return fabs(a - b) <= 1e-12 * fabs(b);
}

static void testPulseSettings(SimFixture &sim)
{
    const double inf = HUGE_VAL;
    // Times become whole ticks and are then held within limits. At 3 MHz the period of 21.33 ticks
    // becomes 21, the high time of 10.5 becomes 11, and a delay of 0.064 ticks becomes 0. At 0.001
    // Hz the period would be 6.4e10 ticks and is held at 4294967295, the largest 32-bit value; a
    // delay of 100 s meets the same limit.
    static const struct { double f, duty, delay, fOut, dutyOut, delayOut; } rows[] = {
        { 1.0,    0.25, 0.5,   1.0,                  0.25,                0.5 },
        { 3e6,    0.5,  1e-9,  64e6 / 21,            11.0 / 21,           0.0 },
        { 1e9,    0.5,  0.0,   32e6,                 0.5,                 0.0 },  /* period 2 ticks */
        { inf,    0.5,  -1.0,  32e6,                 0.5,                 0.0 },
        { 100.0,  0.0,  0.0,   100.0,                1.0 / 640000,        0.0 },  /* high 1 tick */
        { 100.0,  1.0,  0.0,   100.0,                639999.0 / 640000,   0.0 },  /* high period - 1 */
        { 0.001,  0.5,  100.0, 64e6 / 4294967295.0,  2147483648.0 / 4294967295.0, 4294967295.0 / 64e6 },
        { 0.0149, 0.745, 67.11, 64e6 / 4294967295.0, 3199750635.0 / 4294967295.0, 4294967295.0 / 64e6 },
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        sim.reset();
        // Copies, as the call overwrites them and the message still needs what was requested.
        double f = rows[i].f, duty = rows[i].duty, delay = rows[i].delay;
        int status = cbPulseOutStart(0, 0, &f, &duty, 0, &delay, 0, 0);
        testOk(status == CBW_OK && near(f, rows[i].fOut) && near(duty, rows[i].dutyOut) &&
               (rows[i].delayOut == 0 ? delay == 0 : near(delay, rows[i].delayOut)),
               "%g Hz, duty %g, delay %g s: %.9g Hz, duty %.9g, delay %.9g s in force",
               rows[i].f, rows[i].duty, rows[i].delay, f, duty, delay);
    }
}

/* The period in force runs: 3 MHz becomes 21 ticks. */
static void testPulsePeriodRuns(SimFixture &sim)
{
    sim.reset();
    double f = 3e6, duty = 0.5, delay = 0.0;
    cbPulseOutStart(0, 0, &f, &duty, 0, &delay, 0, 0);
    sim.at(21 * 1000);
    uint32_t edges = 0;
    cbCIn32(0, 0, &edges);
    // An unrounded period of 21.33 ticks would give just 985 edges in this time.
    testOk(edges == 1001, "21000 ticks of a 21-tick period: the start and 1000 rising edges (%u)", edges);
}

MAIN(rateTest)
{
    testPlan(0);
    SimFixture sim;
    testScanRates(sim);
    testPacedTime(sim);
    testPulseSettings(sim);
    testPulsePeriodRuns(sim);
    return testDone();
}
