/* scanTest.cpp - input and output scans on the manual clock: count and index
 * at given times, wrap, end, stop, busy, queue, the output loopback while an
 * output scan plays, blocking scans and catching up after a long gap. */
#include <string.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

static bool progressIs(int function, SimTicks t, int status, int count, int index)
{
    ScanProgress p = progressOf(0, function);
    bool ok = p.status == status && p.count == count && p.index == index;
    if (!ok)
        testDiag("at %lld ticks: status %d count %d index %d, expected %d %d %d",
                 (long long)t, p.status, p.count, p.index, status, count, index);
    return ok;
}

/* Checks progress at each moment of a table, in order. */
struct ProgressRow { SimTicks t; int status, count, index; };

static void checkProgress(SimFixture &sim, int function, const char *what,
                          const ProgressRow *rows, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        sim.at(rows[i].t);
        testOk(progressIs(function, rows[i].t, rows[i].status, rows[i].count, rows[i].index),
               "%s at %lld ticks: count %d, index %d, status %d", what, (long long)rows[i].t,
               rows[i].count, rows[i].index, rows[i].status);
    }
}

/* 2 channels at 1000 points/s: value c of point p at p ms + (c + 1) * 0.5 ms. */
static void testFiniteSpread(SimFixture &sim)
{
    sim.reset();
    double *buffer = cbScaledWinBufAlloc(20);
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 2, 3, 20, &rate, CBW_RANGE_BIP10V, buffer, 0x11) == CBW_OK);
    static const ProgressRow rows[] = {
        { 0, 1, 0, -1 }, { kMs / 2 - 1, 1, 0, -1 }, { kMs / 2, 1, 1, 0 }, { kMs, 1, 2, 1 },
        { 10 * kMs - 1, 1, 19, 18 }, { 10 * kMs, 0, 20, 19 }, { 50 * kMs, 0, 20, 19 },
    };
    checkProgress(sim, CBW_FUNCTION_AIN, "finite scan", rows, sizeof rows / sizeof rows[0]);
    testOk(buffer[18] != 0.0 && buffer[19] != 0.0, "the last values are in the buffer");
    cbWinBufFree(buffer);
}

/* Burst mode: all channels of a point come at the point's time. */
static void testBurst(SimFixture &sim)
{
    sim.reset();
    uint16_t *buffer = cbWinBufAlloc(6);
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 2, 4, 6, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_BURST) == CBW_OK);
    static const ProgressRow rows[] = {
        { kMs - 1, 1, 0, -1 }, { kMs, 1, 3, 2 }, { 2 * kMs - 1, 1, 3, 2 }, { 2 * kMs, 0, 6, 5 },
    };
    checkProgress(sim, CBW_FUNCTION_AIN, "burst scan", rows, sizeof rows / sizeof rows[0]);
    cbWinBufFree(buffer);
}

/* Continuous: the count grows, the index wraps, and each place holds its latest value. */
static void testContinuousWrap(SimFixture &sim)
{
    sim.reset();
    uint16_t *buffer = cbWinBufAlloc(4);
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 5, 5, 4, &rate, CBW_RANGE_BIP5V, buffer, 0x1 | CBW_OPT_CONTINUOUS) == CBW_OK);
    /* values 6 .. 9 fall at 7 .. 10 ms and sit at indexes 2, 3, 0, 1; read them on board 1 */
    uint16_t expected[4];
    for (int k = 6; k < 10; k++) {
        sim.at((k + 1) * kMs);
        cbAIn(1, 5, CBW_RANGE_BIP5V, &expected[k % 4]);
    }
    testOk(progressIs(CBW_FUNCTION_AIN, 10 * kMs, 1, 10, 1), "10 values in: count 10, index 1, running");
    testOk(memcmp(buffer, expected, sizeof expected) == 0, "the buffer holds values 8, 9, 6, 7");
    sim.at(1001 * kMs);
    testOk(progressIs(CBW_FUNCTION_AIN, 1001 * kMs, 1, 1001, 0), "after 1001 ms: count 1001, index 0");
    cbWinBufFree(buffer);
}

/* Catching up after a long gap must give the same buffer and progress as
 * following the scan closely (the catch-up skips what would be overwritten). */
static void testLongGapMatchesCloseSteps(SimFixture &sim, int32_t options, const char *what)
{
    sim.reset();
    if (options & CBW_OPT_EXTCLOCK) {
        double f = 700.0, duty = 0.5, delay = 0.0;
        cbPulseOutStart(0, 0, &f, &duty, 0, &delay, 0, 0);
        cbPulseOutStart(1, 0, &f, &duty, 0, &delay, 0, 0);
    }
    const int32_t total = 30;
    double *closely = cbScaledWinBufAlloc(total), *once = cbScaledWinBufAlloc(total);
    int32_t rate = 997;
    cbAInScan(0, 2, 4, total, &rate, CBW_RANGE_BIP10V, closely, options);
    rate = 997;
    cbAInScan(1, 2, 4, total, &rate, CBW_RANGE_BIP10V, once, options);
    for (SimTicks t = 0; t <= 10 * kTicksPerSecond; t += kMs / 3) {
        sim.at(t);
        progressOf(0, CBW_FUNCTION_AIN);
    }
    ScanProgress a = progressOf(0, CBW_FUNCTION_AIN), b = progressOf(1, CBW_FUNCTION_AIN);
    testOk(a.count > 1000 && a.count == b.count && a.index == b.index && a.status == b.status,
           "%s: same progress (count %d / %d, index %d / %d)", what, a.count, b.count, a.index, b.index);
    testOk(memcmp(closely, once, total * sizeof(double)) == 0, "%s: same buffer", what);
    cbWinBufFree(closely);
    cbWinBufFree(once);
}

/* A matching queue sets each channel's range; any other queue is not used. */
static void testQueue(SimFixture &sim)
{
    sim.reset();
    const int16_t channels[] = { 9, 10 }, ranges[] = { CBW_RANGE_BIP2V, CBW_RANGE_BIP1V };
    testOk1(cbALoadQueue(0, channels, ranges, 2) == CBW_OK);
    uint16_t buffer[2], expected[2];
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 9, 10, 2, &rate, CBW_RANGE_BIP10V, buffer, 0x1) == CBW_OK);
    sim.at(kMs / 2);
    cbAIn(1, 9, CBW_RANGE_BIP2V, &expected[0]);
    sim.at(kMs);
    cbAIn(1, 10, CBW_RANGE_BIP1V, &expected[1]);
    progressOf(0, CBW_FUNCTION_AIN);
    testOk(buffer[0] == expected[0] && buffer[1] == expected[1], "queued ranges used (%u %u)", buffer[0], buffer[1]);

    sim.reset();
    cbALoadQueue(0, channels, ranges, 2);
    testOk1(cbAInScan(0, 9, 9, 1, &rate, CBW_RANGE_BIP10V, buffer, 0x1) == CBW_OK);
    sim.at(kMs);
    cbAIn(1, 9, CBW_RANGE_BIP10V, &expected[0]);
    progressOf(0, CBW_FUNCTION_AIN);
    testOk(buffer[0] == expected[0], "a queue of another length is not used: the call's range is");
}

/* AO0 plays 4 counts at 1000/s while AI0 converts at 1000/s: each conversion sees the count just played. */
static void testLoopbackWhileOutputPlays(SimFixture &sim)
{
    sim.reset();
    uint16_t wave[4] = { 0, 65535, 32768, 16384 };
    uint16_t in[8];
    int32_t rate = 1000;
    testOk1(cbAOutScan(0, 0, 0, 4, &rate, CBW_RANGE_BIP10V, wave, 0x1 | CBW_OPT_CONTINUOUS) == CBW_OK);
    rate = 1000;
    testOk1(cbAInScan(0, 0, 0, 8, &rate, CBW_RANGE_BIP10V, in, 0x1) == CBW_OK);
    sim.at(8 * kMs);
    ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
    testOk(p.status == 0 && p.count == 8, "input scan done");
    const uint16_t expected[8] = { 0, 65535, 32768, 16384, 0, 65535, 32768, 16384 };
    testOk(memcmp(in, expected, sizeof in) == 0, "AI0 saw the waveform (%u %u %u %u ...)", in[0], in[1], in[2], in[3]);
    testOk(cbAOut(0, 1, CBW_RANGE_BIP10V, 100) == CBW_ERR_BUSY, "single-point output refused while the scan plays");
    cbStopIOBackground(0, CBW_FUNCTION_AOUT);

    /* both outputs, interleaved, into AI0/AI1; a finite scan leaves its last values */
    sim.reset();
    uint16_t two[4] = { 1000, 2000, 3000, 4000 };
    rate = 500;
    testOk1(cbAOutScan(0, 0, 1, 4, &rate, CBW_RANGE_BIP10V, two, 0x1) == CBW_OK);
    sim.at(kMs * 2 - 1);
    uint16_t ai0 = 0, ai1 = 0;
    cbAIn(0, 0, CBW_RANGE_BIP10V, &ai0);
    testOk(ai0 == 32768, "before the first point: AO0 still at 0 V (%u)", ai0);
    sim.at(kMs * 4 - 1);    /* the first point, at 2 ms, sets both outputs */
    cbAIn(0, 0, CBW_RANGE_BIP10V, &ai0);
    cbAIn(0, 1, CBW_RANGE_BIP10V, &ai1);
    testOk(ai0 == 1000 && ai1 == 2000, "mid-scan: AI0 %u, AI1 %u", ai0, ai1);
    sim.at(kMs * 100);
    cbAIn(0, 0, CBW_RANGE_BIP10V, &ai0);
    cbAIn(0, 1, CBW_RANGE_BIP10V, &ai1);
    ScanProgress o = progressOf(0, CBW_FUNCTION_AOUT);
    testOk(o.status == 0 && o.count == 4 && o.index == 3 && ai0 == 3000 && ai1 == 4000,
           "finished: outputs keep their last values (AI0 %u, AI1 %u)", ai0, ai1);
    testOk1(cbAOut(0, 1, CBW_RANGE_BIP10V, 100) == CBW_OK);
}

static void testStopAndBusy(SimFixture &sim)
{
    sim.reset();
    uint16_t buffer[10];
    int32_t rate = 1000;
    testOk1(cbAInScan(0, 2, 2, 10, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_CONTINUOUS) == CBW_OK);
    rate = 1000;
    testOk(cbAInScan(0, 2, 2, 10, &rate, CBW_RANGE_BIP10V, buffer, 0x1) == CBW_ERR_BUSY, "second input scan: busy");
    uint16_t out[2] = { 0, 0 };
    rate = 1000;
    testOk(cbAOutScan(0, 0, 0, 2, &rate, CBW_RANGE_BIP10V, out, 0x1) == CBW_OK, "the output scan is apart");
    rate = 1000;
    testOk(cbAOutScan(0, 0, 0, 2, &rate, CBW_RANGE_BIP10V, out, 0x1) == CBW_ERR_BUSY, "second output scan: busy");
    sim.at(25 * kMs);
    testOk1(cbStopIOBackground(0, CBW_FUNCTION_AIN) == CBW_OK);
    testOk(progressIs(CBW_FUNCTION_AIN, 25 * kMs, 0, 25, 4), "stopped: status 0, count and index kept");
    sim.at(60 * kMs);
    testOk(progressIs(CBW_FUNCTION_AIN, 60 * kMs, 0, 25, 4), "nothing more after the stop");
    testOk(cbStopIOBackground(0, CBW_FUNCTION_AIN) == CBW_OK, "stopping an idle scan is no error");
    rate = 1000;
    testOk1(cbAInScan(0, 2, 2, 10, &rate, CBW_RANGE_BIP10V, buffer, 0x1) == CBW_OK);
    testOk(progressIs(CBW_FUNCTION_AIN, 60 * kMs, 1, 0, -1), "a new start: count 0, index -1");
}

/* Without the background bit the call returns once its values are taken. */
static void testBlockingScan(SimFixture &sim)
{
    sim.reset();
    double buffer[30];
    memset(buffer, 0, sizeof buffer);
    int32_t rate = 100;
    testOk1(cbAInScan(0, 2, 4, 30, &rate, CBW_RANGE_BIP10V, buffer, CBW_OPT_SCALEDATA) == CBW_OK);
    testOk(sim.clock.now() >= 100 * kMs, "returned after 100 ms (%lld ticks)", (long long)sim.clock.now());
    testOk(progressIs(CBW_FUNCTION_AIN, sim.clock.now(), 0, 30, 29), "all 30 values taken");
    uint16_t wave[2] = { 7, 65000 };
    rate = 1000;
    testOk1(cbAOutScan(0, 1, 1, 2, &rate, CBW_RANGE_BIP10V, wave, 0) == CBW_OK);
    uint16_t ai1 = 0;
    cbAIn(0, 1, CBW_RANGE_BIP10V, &ai1);
    testOk(ai1 == 65000, "a blocking output scan has played its last value (%u)", ai1);
}

/* One call does a bounded amount of work; a scan far behind catches up over calls. */
static void testCatchUpIsBounded(SimFixture &sim)
{
    sim.reset();
    const int32_t total = 3 * (int32_t)kMaxValuesPerAdvance;
    uint16_t *buffer = cbWinBufAlloc(total);
    int32_t rate = 250000;
    cbAInScan(0, 2, 2, total, &rate, CBW_RANGE_BIP10V, buffer, 0x1);
    sim.at(100 * kTicksPerSecond);
    ScanProgress first = progressOf(0, CBW_FUNCTION_AIN);
    testOk(first.status == 1 && first.count == kMaxValuesPerAdvance, "first call: %d values", first.count);
    progressOf(0, CBW_FUNCTION_AIN);
    ScanProgress last = progressOf(0, CBW_FUNCTION_AIN);
    testOk(last.status == 0 && last.count == total, "third call: all %d values, ended", last.count);
    cbWinBufFree(buffer);
}

MAIN(scanTest)
{
    testPlan(0);
    SimFixture sim;
    testFiniteSpread(sim);
    testBurst(sim);
    testContinuousWrap(sim);
    testLongGapMatchesCloseSteps(sim, 0x13, "continuous, spread");
    testLongGapMatchesCloseSteps(sim, 0x13 | CBW_OPT_BURST, "continuous, burst");
    testLongGapMatchesCloseSteps(sim, 0x13 | CBW_OPT_EXTCLOCK, "continuous, external clock");
    testQueue(sim);
    testLoopbackWhileOutputPlays(sim);
    testStopAndBusy(sim);
    testBlockingScan(sim);
    testCatchUpIsBounded(sim);
    return testDone();
}
