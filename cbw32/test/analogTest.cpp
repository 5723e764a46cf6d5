/* analogTest.cpp - single-point conversion: the 16-bit quantisation of each
 * range, the test signals and the loopback of the outputs into AI0/AI1. */
#include <math.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

static uint16_t aIn(int channel, int range, int board = 0)
{
    uint16_t value = 0xDEAD;
    int status = cbAIn(board, channel, range, &value);
    if (status)
        testDiag("cbAIn(%d, %d) failed: %s", channel, range, cbErrorText(status));
    return value;
}

/* Channel 2 sees -1.5 V at t = 0; channel 10 sees 0.5 V + 1 V at a quarter of its 100 Hz period. */
static void testRangesAndSignals(SimFixture &sim)
{
    static const struct { int range; uint16_t at2, at10; } rows[] = {
        { CBW_RANGE_BIP10V, 27852, 37683 },
        { CBW_RANGE_BIP5V,  22937, 42598 },
        { CBW_RANGE_BIP2V,   8192, 57343 },
        { CBW_RANGE_BIP1V,      0, 65535 },     /* both clipped */
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        sim.reset();
        testOk(aIn(2, rows[i].range) == rows[i].at2, "range %d: AI2 at -1.5 V reads %u", rows[i].range, rows[i].at2);
        sim.at(160000);     /* 2.5 ms */
        testOk(aIn(10, rows[i].range) == rows[i].at10, "range %d: AI10 at 1.5 V reads %u", rows[i].range, rows[i].at10);
    }
    sim.reset();
    testOk(aIn(8, CBW_RANGE_BIP1V) == 32768, "AI8 at 0 V reads mid-scale");
}

/* AO count -> AI0/AI1 count on each range */
static void testOutputLoopback(SimFixture &sim)
{
    sim.reset();
    testOk(aIn(0, CBW_RANGE_BIP1V) == 32768 && aIn(1, CBW_RANGE_BIP1V) == 32768, "outputs start at 0 V");
    static const struct { int32_t out; int range; uint16_t in; } rows[] = {
        { 0,     CBW_RANGE_BIP10V, 0 },     { 65535, CBW_RANGE_BIP10V, 65535 },
        { 34000, CBW_RANGE_BIP10V, 34000 }, { 34000, CBW_RANGE_BIP5V, 35233 },
        { 34000, CBW_RANGE_BIP2V, 38930 },  { 34000, CBW_RANGE_BIP1V, 45093 },
        { 31000, CBW_RANGE_BIP2V, 23930 },  { 36000, CBW_RANGE_BIP1V, 65093 },
        { 65535, CBW_RANGE_BIP5V, 65535 },  { 0,     CBW_RANGE_BIP1V, 0 },
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        for (int ch = 0; ch < 2; ch++) {
            testOk(cbAOut(0, ch, CBW_RANGE_BIP10V, rows[i].out) == CBW_OK &&
                   aIn(ch, rows[i].range) == rows[i].in,
                   "AO%d = %d reads %u on AI%d, range %d", ch, rows[i].out, rows[i].in, ch, rows[i].range);
        }
    }
    cbAOut(0, 0, CBW_RANGE_BIP10V, 0);
    cbAOut(0, 1, CBW_RANGE_BIP10V, 65535);
    testOk(aIn(0, CBW_RANGE_BIP10V) == 0 && aIn(1, CBW_RANGE_BIP10V) == 65535, "the two outputs are wired apart");
    uint16_t other = 0;
    cbAIn(1, 1, CBW_RANGE_BIP10V, &other);
    testOk(other == 32768, "another board's outputs are its own");
}

/* A scaled scan value is the count converted back to volts. */
static void testScaledValues(SimFixture &sim)
{
    sim.reset();
    double *buffer = cbScaledWinBufAlloc(2);
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 2, 2, 2, &rate, CBW_RANGE_BIP10V, buffer, 0x11) == CBW_OK);
    /* AI2 at its first sample (1 ms), read on another board: the count of that moment */
    sim.at(kMs);
    uint16_t count = aIn(2, CBW_RANGE_BIP10V, 1);
    ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
    testOk(p.count == 1 && p.index == 0, "one value at 1 ms");
    double expected = count * 20.0 / 65535.0 - 10.0;
    testOk(fabs(buffer[0] - expected) < 1e-12, "scaled value %.9f is count %u in volts (%.9f)",
           buffer[0], count, expected);
    cbWinBufFree(buffer);
}

MAIN(analogTest)
{
    testPlan(0);
    SimFixture sim;
    testRangesAndSignals(sim);
    testOutputLoopback(sim);
    testScaledValues(sim);
    return testDone();
}
