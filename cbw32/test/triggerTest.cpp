/* triggerTest.cpp - external trigger and clock: both are the pulse timer's
 * output, so scans wait for a pulse train; retrigger takes the trigger count. */
#include <stddef.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

// Checks that scans wait for the pulse timer's edges or levels before they start or move on. Each
// test resets the boards, starts a scan that has no pulses to wait for yet, and then calls
// startTimer, so the pulse train begins at the manual clock's current time. The tests then move
// the clock and poll the scan, in several places one tick before an expected value and again
// exactly on it. A pulse count of 0 leaves the train running without end. A failed timer start is
// only printed as a diagnostic, so it shows up in the checks that follow.
static void startTimer(double frequency, double duty, int idle, int32_t count = 0)
{
    double delay = 0.0;
    int status = cbPulseOutStart(0, 0, &frequency, &duty, count, &delay, idle, 0);
    if (status)
        testDiag("cbPulseOutStart failed: %s", cbErrorText(status));
}

// Sets the clock first and polls afterwards, because the poll reports progress at the clock's
// current time. The time is absolute, not a step, so calls for one scan should go forward.
static int countAt(SimFixture &sim, int function, SimTicks t)
{
    sim.at(t);
    return progressOf(0, function).count;
}

static void testTriggerWaitsForPulses(SimFixture &sim)
{
    sim.reset();
    uint16_t buffer[10];
    int32_t rate = 1000;
    // The scan starts without an error although no timer runs; it stays in status 1 with index -1
    // until a pulse comes.
    testOk1(cbAInScan(0, 2, 2, 10, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_EXTTRIGGER) == CBW_OK);
    sim.at(10 * kTicksPerSecond);
    ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
    testOk(p.status == 1 && p.count == 0 && p.index == -1, "no pulse train: still waiting after 10 s");
    startTimer(100.0, 0.5, CBW_IDLE_LOW);
    // The values fall 1, 2, 3, 4 and 5 ms after the trigger, so one tick before 5 ms there are 4.
    // The && evaluates its left side first, which keeps the clock moving forward.
    testOk(countAt(sim, CBW_FUNCTION_AIN, 10 * kTicksPerSecond + 5 * kMs - 1) == 4 &&
           countAt(sim, CBW_FUNCTION_AIN, 10 * kTicksPerSecond + 5 * kMs) == 5,
           "triggered as the timer starts: 5 values 5 ms later");
}

/* Timer at 100 Hz, duty 0.25 (high 2.5 ms), started at 1 s; a scan waiting
 * since 0 at 1000 values/s has its first value 1 ms after the trigger. */
static void testTriggerTypes(SimFixture &sim)
{
    // One period at 100 Hz is 10 ms, or 640000 ticks of the 64 MHz clock, and a quarter of it is
    // 160000 ticks.
    const SimTicks start = kTicksPerSecond, quarter = 160000;
    // With idle low the train starts with its high part and falls after a quarter period; with
    // idle high it starts low and rises then. The field after is the time from the timer's start
    // to the first edge or level of the row's type.
    static const struct { int type, idle; SimTicks after; const char *what; } rows[] = {
        { CBW_TRIG_RISING_EDGE,  CBW_IDLE_LOW,  0,       "rising edge, idle low" },
        { CBW_TRIG_FALLING_EDGE, CBW_IDLE_LOW,  quarter, "falling edge, idle low" },
        { CBW_TRIG_HIGH_LEVEL,   CBW_IDLE_LOW,  0,       "high level, idle low" },
        { CBW_TRIG_LOW_LEVEL,    CBW_IDLE_LOW,  quarter, "low level, idle low" },
        { CBW_TRIG_RISING_EDGE,  CBW_IDLE_HIGH, quarter, "rising edge, idle high" },
        { CBW_TRIG_FALLING_EDGE, CBW_IDLE_HIGH, 0,       "falling edge, idle high" },
        { CBW_TRIG_HIGH_LEVEL,   CBW_IDLE_HIGH, quarter, "high level, idle high" },
        { CBW_TRIG_LOW_LEVEL,    CBW_IDLE_HIGH, 0,       "low level, idle high" },
    };
    uint16_t buffer[4];
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        sim.reset();
        // The reset gives fresh boards, so each row sets its trigger type again, before its scan
        // starts.
        testOk1(cbSetTrigger(0, rows[i].type, 0, 0) == CBW_OK);
        int32_t rate = 1000;
        cbAInScan(0, 2, 2, 4, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_EXTTRIGGER);
        sim.at(start);
        startTimer(100.0, 0.25, rows[i].idle);
        // For a rising edge with idle high this is 64000000 + 160000 + 64000 = 64224000 ticks: the
        // start, the wait for the edge, and one sample period.
        SimTicks first = start + rows[i].after + kMs;
        testOk(countAt(sim, CBW_FUNCTION_AIN, first - 1) == 0 && countAt(sim, CBW_FUNCTION_AIN, first) == 1,
               "%s: triggered %lld ticks after the timer's start", rows[i].what, (long long)rows[i].after);
    }
}

/* One point per rising edge of the timer; none without it. */
static void testExternalClock(SimFixture &sim)
{
    sim.reset();
    uint16_t buffer[6];
    int32_t rate = 1000;
    // Six values on two channels make three points, so three edges finish the scan.
    testOk1(cbAInScan(0, 2, 3, 6, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_EXTCLOCK) == CBW_OK);
    testOk(countAt(sim, CBW_FUNCTION_AIN, kTicksPerSecond) == 0, "no pulse train: no points after 1 s");
    startTimer(1000.0, 0.5, CBW_IDLE_LOW);
    // Both channels of a point are counted on the edge itself, with no spread over the sample
    // period.
    testOk(countAt(sim, CBW_FUNCTION_AIN, kTicksPerSecond) == 2, "a point on the timer's first rising edge");
    testOk(countAt(sim, CBW_FUNCTION_AIN, kTicksPerSecond + kMs - 1) == 2 &&
           countAt(sim, CBW_FUNCTION_AIN, kTicksPerSecond + kMs) == 4, "the next on the next edge");
    sim.at(kTicksPerSecond + 2 * kMs);
    ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
    testOk(p.status == 0 && p.count == 6, "third edge: done");

    /* the output scan too: a value per edge of a 5-pulse train, then nothing more */
    sim.reset();
    uint16_t wave[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    rate = 1000;
    testOk1(cbAOutScan(0, 0, 0, 8, &rate, CBW_RANGE_BIP10V, wave, 0x1 | CBW_OPT_EXTCLOCK) == CBW_OK);
    startTimer(1000.0, 0.5, CBW_IDLE_LOW, 5);
    // The five edges fall 0 to 4 ms after the start, long before this moment. Three of the eight
    // values are still to be played, so the status stays 1.
    sim.at(kTicksPerSecond);
    p = progressOf(0, CBW_FUNCTION_AOUT);
    testOk(p.status == 1 && p.count == 5 && p.index == 4, "5 pulses played 5 values (%d)", p.count);
}

/* Each trigger takes the trigger count (in whole points), then waits for the next. */
static void testRetrigger(SimFixture &sim)
{
    // The timer starts at 50 ms and has a period of 100 ms, so the triggers come at 50, 150 and
    // 250 ms, each followed by values 1 to 4 ms later.
    const SimTicks t0 = 50 * kMs, period = 100 * kMs;
    sim.reset();
    uint16_t buffer[12];
    testOk1(cbSetConfig(CBW_CONFIG_BOARD, 0, 0, CBW_CONFIG_AIN_TRIGGER_COUNT, 4) == CBW_OK);
    int32_t rate = 1000;
    cbAInScan(0, 2, 2, 12, &rate, CBW_RANGE_BIP10V, buffer, 0x1 | CBW_OPT_EXTTRIGGER | CBW_OPT_RETRIGGER);
    sim.at(t0);
    startTimer(10.0, 0.5, CBW_IDLE_LOW);
    static const struct { SimTicks t; int count; int status; } rows[] = {
        { t0 + 4 * kMs - 1, 3, 1 }, { t0 + 4 * kMs, 4, 1 }, { t0 + period - 1, 4, 1 },
        { t0 + period + 4 * kMs, 8, 1 }, { t0 + 2 * period + 4 * kMs, 12, 0 },
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        sim.at(rows[i].t);
        ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
        testOk(p.count == rows[i].count && p.status == rows[i].status,
               "4 values per trigger: %d at %lld ticks (got %d)", rows[i].count, (long long)rows[i].t, p.count);
    }

    /* 2 channels, trigger count 3: rounded up to 2 points; continuous wraps */
    sim.reset();
    cbSetConfig(CBW_CONFIG_BOARD, 0, 0, CBW_CONFIG_AIN_TRIGGER_COUNT, 3);
    rate = 1000;
    cbAInScan(0, 2, 3, 6, &rate, CBW_RANGE_BIP10V, buffer,
              0x1 | CBW_OPT_CONTINUOUS | CBW_OPT_EXTTRIGGER | CBW_OPT_RETRIGGER);
    startTimer(10.0, 0.5, CBW_IDLE_LOW);
    // At 250 ms the triggers at 0, 100 and 200 ms have each given 4 values. The last of the 12 has
    // number 11 and sits at index 11 % 6 = 5; without the rounding up the count would be 9.
    sim.at(2 * period + 50 * kMs);
    ScanProgress p = progressOf(0, CBW_FUNCTION_AIN);
    testOk(p.status == 1 && p.count == 12 && p.index == 5, "3 triggers of 4 values: count 12, index 5 (%d, %d)",
           p.count, p.index);

    /* trigger count 0: the whole buffer per trigger */
    sim.reset();
    cbSetConfig(CBW_CONFIG_BOARD, 0, 0, CBW_CONFIG_AIN_TRIGGER_COUNT, 0);
    rate = 1000;
    cbAInScan(0, 2, 2, 3, &rate, CBW_RANGE_BIP10V, buffer,
              0x1 | CBW_OPT_CONTINUOUS | CBW_OPT_EXTTRIGGER | CBW_OPT_RETRIGGER);
    startTimer(10.0, 0.5, CBW_IDLE_LOW);
    testOk(countAt(sim, CBW_FUNCTION_AIN, period - 1) == 3, "trigger count 0: one buffer per trigger");

    /* a level trigger retriggers while the level lasts: bursts at 0, 4, .. 48 ms of a 50 ms high */
    sim.reset();
    cbSetConfig(CBW_CONFIG_BOARD, 0, 0, CBW_CONFIG_AIN_TRIGGER_COUNT, 4);
    cbSetTrigger(0, CBW_TRIG_HIGH_LEVEL, 0, 0);
    uint16_t big[1000];
    rate = 1000;
    cbAInScan(0, 2, 2, 1000, &rate, CBW_RANGE_BIP10V, big, 0x1 | CBW_OPT_EXTTRIGGER | CBW_OPT_RETRIGGER);
    startTimer(10.0, 0.5, CBW_IDLE_LOW);
    // The burst that starts at 48 ms runs on to 52 ms although the level falls at 50 ms. The next
    // one has to wait for the high phase at 100 ms, hence 13 x 4 = 52.
    testOk(countAt(sim, CBW_FUNCTION_AIN, period - 1) == 52, "high level: 13 bursts of 4 in one high phase");

    /* the output scan's trigger count is its own */
    sim.reset();
    cbSetConfig(CBW_CONFIG_BOARD, 0, 0, CBW_CONFIG_AOUT_TRIGGER_COUNT, 2);
    uint16_t wave[8] = { 0 };
    rate = 1000;
    cbAOutScan(0, 1, 1, 8, &rate, CBW_RANGE_BIP10V, wave, 0x1 | CBW_OPT_EXTTRIGGER | CBW_OPT_RETRIGGER);
    startTimer(10.0, 0.5, CBW_IDLE_LOW);
    // The triggers at 0 and 100 ms give two values each, and 10 ms leaves the second pair time to
    // finish.
    testOk(countAt(sim, CBW_FUNCTION_AOUT, period + 10 * kMs) == 4, "output: 2 values per trigger");
}

MAIN(triggerTest)
{
    // A plan of 0 means that the number of checks is not given in advance. The tests can share one
    // fixture because each of them resets it first.
    testPlan(0);
    SimFixture sim;
    testTriggerWaitsForPulses(sim);
    testTriggerTypes(sim);
    testExternalClock(sim);
    testRetrigger(sim);
    return testDone();
}
