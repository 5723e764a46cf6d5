/* digitalTest.cpp - the digital port's directions, loopback and pull-ups, and
 * the counters: timer output into counter 0, digital bit 0 into counter 1. */
#include <stddef.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

// The preset 0xDEAD lies outside the 8 bits of the port, so a call that writes nothing fails the
// comparison.
static uint16_t dIn()
{
    uint16_t value = 0xDEAD;
    cbDIn(0, CBW_DIGITAL_PORT, &value);
    return value;
}

static uint32_t counter(int n)
{
    uint32_t value = 0xDEADBEEF;
    cbCIn32(0, n, &value);
    return value;
}

// The steps build on each other: each expected byte follows from the directions and levels left by
// the step before.
static void testPort(SimFixture &sim)
{
    sim.reset();
    testOk(dIn() == 0xFF, "all inputs, pulled up: 0xff");
    for (int bit = 0; bit < 4; bit++)
        cbDConfigBit(0, CBW_DIGITAL_PORT, bit, CBW_DIR_OUTPUT);
    // Turning a bit into an output drives it low at once after a reset; no cbDBitOut is needed.
    testOk(dIn() == 0x00, "bits 0-3 driven low, and 4-7 read them: 0x00 (0x%x)", dIn());
    cbDBitOut(0, CBW_DIGITAL_PORT, 1, 1);
    cbDBitOut(0, CBW_DIGITAL_PORT, 3, 1);
    testOk(dIn() == 0xAA, "bits 1 and 3 high, seen on 5 and 7: 0xaa (0x%x)", dIn());
    cbDConfigBit(0, CBW_DIGITAL_PORT, 5, CBW_DIR_OUTPUT);
    // Bit 5 no longer follows bit 1, so 0xAA loses 0x20 and becomes 0x8A.
    testOk(dIn() == 0x8A, "bit 5 as an output reads its own low level: 0x8a (0x%x)", dIn());
    cbDBitOut(0, CBW_DIGITAL_PORT, 3, 0);
    // Bits 3 and 7 fall together: 0x8A less 0x88 is 0x02.
    testOk(dIn() == 0x02, "bit 3 low, seen on 7: 0x02 (0x%x)", dIn());
    cbDConfigBit(0, CBW_DIGITAL_PORT, 3, CBW_DIR_INPUT);
    testOk(dIn() == 0x8A, "bit 3 back to an input: pulled up, bit 7 too: 0x8a (0x%x)", dIn());
    testOk(cbDBitOut(0, CBW_DIGITAL_PORT, 3, 1) == CBW_ERR_NOT_OUTPUT, "driving an input bit fails");
    cbDConfigBit(0, CBW_DIGITAL_PORT, 3, CBW_DIR_OUTPUT);
    // The last accepted level was 0; had the refused write of 1 been kept, this would read 0x8A.
    testOk(dIn() == 0x02, "an output again drives the level it last drove (0x%x)", dIn());
}

static void testBitZeroCounter(SimFixture &sim)
{
    sim.reset();
    cbDConfigBit(0, CBW_DIGITAL_PORT, 0, CBW_DIR_OUTPUT);      /* falls: not counted */
    testOk(counter(1) == 0, "bit 0 going low counts nothing");
    for (int i = 0; i < 3; i++) {
        cbDBitOut(0, CBW_DIGITAL_PORT, 0, 1);
        cbDBitOut(0, CBW_DIGITAL_PORT, 0, 1);       /* already high: no edge */
        cbDBitOut(0, CBW_DIGITAL_PORT, 0, 0);
    }
    testOk(counter(1) == 3, "three rising edges of bit 0 (%u)", counter(1));
    // The bit was left low by the loop, so the pull-up raises it, and the counter sees that as an
    // edge like any other.
    cbDConfigBit(0, CBW_DIGITAL_PORT, 0, CBW_DIR_INPUT);
    testOk(counter(1) == 4, "released to the pull-up: one more (%u)", counter(1));
    testOk(counter(0) == 0, "counter 0 untouched");
    // Becoming an output pulls the bit low again, then one rising edge takes the count from
    // 0xFFFFFFFF to 0.
    cbCLoad32(0, 1, 0xFFFFFFFFu);
    cbDConfigBit(0, CBW_DIGITAL_PORT, 0, CBW_DIR_OUTPUT);
    cbDBitOut(0, CBW_DIGITAL_PORT, 0, 1);
    testOk(counter(1) == 0, "32 bits wrap to 0");
}

static void testTimerCounter(SimFixture &sim)
{
    double f = 1000.0, duty = 0.5, delay = 0.0;
    sim.reset();
    cbPulseOutStart(0, 0, &f, &duty, 0, &delay, CBW_IDLE_LOW, 0);
    sim.at(kTicksPerSecond);
    // Edges fall at 0, 1, ..., 1000 ms, both ends included, which makes 1001.
    testOk(counter(0) == 1001, "1 kHz for 1 s: the start and 1000 edges (%u)", counter(0));
    // A quarter of a millisecond into a pulse that is high for half of one, so the stop finds the
    // output high.
    sim.at(kTicksPerSecond + kMs / 4);
    cbPulseOutStop(0, 0);
    sim.at(2 * kTicksPerSecond);
    testOk(counter(0) == 1001, "stopped mid-pulse: falls, no more edges (%u)", counter(0));
    testOk(counter(1) == 0, "counter 1 untouched");

    // The output is low after a reset. With idle high and a delay it first rises to idle, which
    // adds an edge; without a delay the first pulse starts low and there is no such rise.
    static const struct { int idle; double delay; int32_t pulses; uint32_t edges; const char *what; } rows[] = {
        { CBW_IDLE_LOW,  0.0,   5, 5, "5 pulses idle low" },
        { CBW_IDLE_HIGH, 0.0,   3, 3, "3 pulses idle high (rising at each pulse's end)" },
        { CBW_IDLE_HIGH, 0.001, 3, 4, "3 pulses idle high after a delay (and the rise to idle)" },
        { CBW_IDLE_LOW,  0.5,   0, 500, "idle low, 0.5 s delay, 1 s" },
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        sim.reset();
        // Set afresh for each row because the call writes the values in force back into these
        // variables.
        f = 1000.0, duty = 0.25, delay = rows[i].delay;
        cbPulseOutStart(0, 0, &f, &duty, rows[i].pulses, &delay, rows[i].idle, 0);
        // One tick short of 1 s keeps out an edge due exactly then: the last row has edges at 500,
        // 501, ..., 999 ms, which is 500.
        sim.at(kTicksPerSecond - 1);
        testOk(counter(0) == rows[i].edges, "%s: %u edges (%u)", rows[i].what, rows[i].edges, counter(0));
    }

    /* the count is worked out, not stepped: an hour at 32 MHz costs nothing */
    sim.reset();
    f = 32e6, duty = 0.5, delay = 0.0;
    cbPulseOutStart(0, 0, &f, &duty, 0, &delay, CBW_IDLE_LOW, 0);
    // Drops the edge of the start itself, so that only later ones count.
    cbCLoad32(0, 0, 0);
    sim.at(3600 * kTicksPerSecond);
    // 3600 s x 32e6 is 115200000000; less 26 x 4294967296 that leaves 3530850304.
    testOk(counter(0) == 3530850304u, "an hour at 32 MHz: 1.152e11 edges mod 2^32 (%u)", counter(0));
    cbCLoad32(0, 0, 7);
    testOk(counter(0) == 7, "cbCLoad32 sets the count");
}

MAIN(digitalTest)
{
    testPlan(0);
    SimFixture sim;
    testPort(sim);
    testBitZeroCounter(sim);
    testTimerCounter(sim);
    return testDone();
}
