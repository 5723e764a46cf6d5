/* errorTest.cpp - every bad argument gets its own error code and text, and a
 * failed call changes nothing it was given. */
#include <math.h>
#include <stddef.h>
#include <string.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

// A code missing from this list is not checked, so a new error code has to be added here too.
static const int allCodes[] = {
    CBW_ERR_BAD_BOARD, CBW_ERR_BAD_CHANNEL, CBW_ERR_BAD_RANGE, CBW_ERR_BAD_RATE,
    CBW_ERR_BAD_COUNT, CBW_ERR_BAD_OPTION, CBW_ERR_BAD_FUNCTION, CBW_ERR_BUSY,
    CBW_ERR_BAD_QUEUE, CBW_ERR_BAD_PORT, CBW_ERR_BAD_BIT, CBW_ERR_BAD_DIRECTION,
    CBW_ERR_NOT_OUTPUT, CBW_ERR_BAD_COUNTER, CBW_ERR_BAD_TIMER, CBW_ERR_BAD_TRIGGER,
    CBW_ERR_BAD_CONFIG, CBW_ERR_BAD_ARGUMENT, CBW_ERR_BAD_VALUE, CBW_ERR_NULL_POINTER,
};
static const size_t numCodes = sizeof allCodes / sizeof allCodes[0];

// The text of -12345, a number that is no code, serves as the fallback text: a code that yields
// the same text has none of its own. Codes and texts are then compared pairwise.
static void testCodesAndTexts()
{
    bool distinct = true;
    for (size_t i = 0; i < numCodes; i++) {
        const char *text = cbErrorText(allCodes[i]);
        if (allCodes[i] == CBW_OK || !text || !*text || strcmp(text, cbErrorText(-12345)) == 0)
            distinct = false;
        // Comparing with earlier entries alone meets each pair once: 190 pairs for the 20 codes.
        for (size_t j = 0; j < i; j++)
            if (allCodes[i] == allCodes[j] || strcmp(text, cbErrorText(allCodes[j])) == 0)
                distinct = false;
    }
    testOk(distinct, "%u error codes, each non-zero with a text of its own", (unsigned)numCodes);
    testOk1(strcmp(cbErrorText(-12345), "unknown error code") == 0);
    testOk1(strcmp(cbErrorText(CBW_OK), "no error") == 0);
}

// File scope matters here: the lambdas in the tables capture nothing, so they can reach only
// static objects. It also keeps the buffers alive for background scans that are still running when
// the call that started them returns. Sixteen entries cover the largest scan in the tables, one
// value for each of 16 channels.
static uint16_t counts[16];
static double volts[16];
static int16_t queueChannels[2] = { 0, 1 }, queueRanges[2] = { 1, 1 };

// Takes the rate by value so that a row can give it as a literal; the rate written back goes into
// the local copy and is lost. The buffer holds doubles, so the options passed must include the
// scaling bit 0x10, as in 0x11.
static int aInScan(int first, int last, int32_t count, int32_t rate, int range, int32_t options)
{
    return cbAInScan(0, first, last, count, &rate, range, volts, options);
}

// The option is fixed at 0x1, a background scan, so an accepted call would return at once and not
// wait for its points.
static int aOutScan(int first, int last, int32_t count, int32_t rate, int range)
{
    return cbAOutScan(0, first, last, count, &rate, range, counts, 0x1);
}

// The delay comes before the count here, while cbPulseOutStart takes the count first. So pulse(0,
// 1, 0.5, NAN, 0, 0) has a bad delay and pulse(0, 1, 0.5, 0, -1, 0) a bad count.
static int pulse(int timer, double f, double duty, double delay, int32_t count, int idle)
{
    return cbPulseOutStart(0, timer, &f, &duty, count, &delay, idle, 0);
}

// A plain function pointer, to which a lambda converts only while it captures nothing.
typedef int (*BoardCall)(int board);

// Apart from the board, the arguments of each call are valid. Board 15 shows this by succeeding,
// so a refusal of -1 or 16 can come from the board number alone.
static void testBadBoards()
{
    // The order of the rows matters, because board 15 is not reset between them: the cbDConfigBit
    // row makes bit 0 an output, and without it the cbDBitOut row would get CBW_ERR_NOT_OUTPUT on
    // board 15. A row moved or added here must find the board in a state that accepts it.
    static const struct { const char *name; BoardCall call; } calls[] = {
        { "cbAIn", [](int b) { uint16_t v; return cbAIn(b, 0, 1, &v); } },
        { "cbALoadQueue", [](int b) { return cbALoadQueue(b, queueChannels, queueRanges, 2); } },
        { "cbAInScan", [](int b) { int32_t r = 10; return cbAInScan(b, 0, 0, 1, &r, 1, volts, 0x11); } },
        { "cbAOut", [](int b) { return cbAOut(b, 0, 1, 0); } },
        { "cbAOutScan", [](int b) { int32_t r = 10; return cbAOutScan(b, 0, 0, 1, &r, 1, counts, 0x1); } },
        { "cbGetIOStatus", [](int b) { int16_t s; int32_t c, i; return cbGetIOStatus(b, &s, &c, &i, 1); } },
        { "cbStopIOBackground", [](int b) { return cbStopIOBackground(b, 1); } },
        { "cbDConfigBit", [](int b) { return cbDConfigBit(b, 1, 0, 1); } },
        { "cbDBitOut", [](int b) { return cbDBitOut(b, 1, 0, 1); } },
        { "cbDIn", [](int b) { uint16_t v; return cbDIn(b, 1, &v); } },
        { "cbCIn32", [](int b) { uint32_t v; return cbCIn32(b, 0, &v); } },
        { "cbCLoad32", [](int b) { return cbCLoad32(b, 0, 0); } },
        { "cbSetTrigger", [](int b) { return cbSetTrigger(b, 1, 0, 0); } },
        { "cbSetConfig", [](int b) { return cbSetConfig(2, b, 0, 219, 1); } },
        { "cbPulseOutStart", [](int b) { double f = 1, d = 0.5, l = 0; return cbPulseOutStart(b, 0, &f, &d, 0, &l, 0, 0); } },
        { "cbPulseOutStop", [](int b) { return cbPulseOutStop(b, 0); } },
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; i++) {
        // The accepted call comes last, so a board number wrongly let through already fails the
        // row before board 15 is touched.
        testOk(calls[i].call(-1) == CBW_ERR_BAD_BOARD && calls[i].call(16) == CBW_ERR_BAD_BOARD &&
               calls[i].call(15) == CBW_OK, "%s: boards -1 and 16 refused, 15 works", calls[i].name);
    }
}

// Takes no board, unlike BoardCall: every row of the next table works on board 0.
typedef int (*Call)();

// Each row spoils one thing and keeps the rest valid, so the expected code does not hang on the
// order in which a call checks its arguments. For example, the count of -4 is a multiple of the 2
// channels, so its sign is all that is wrong, and the scan up to channel 16 asks for 2 values from
// 2 channels.
static void testBadArguments(SimFixture &sim)
{
    // The limits are tried one step outside. An input scan shares its rate among its channels: 16
    // x 15626 is 250016 and exceeds 250000, though 15626 for one channel would not. The three
    // blocking rows leave out bit 0x1 and add a single further option to 0x10. The row for level 2
    // first makes bit 0 an output, since on an input the expected answer would be
    // CBW_ERR_NOT_OUTPUT.
    static const struct { const char *what; int code; Call call; } rows[] = {
        { "cbAIn channel -1", CBW_ERR_BAD_CHANNEL, [] { uint16_t v; return cbAIn(0, -1, 1, &v); } },
        { "cbAIn channel 16", CBW_ERR_BAD_CHANNEL, [] { uint16_t v; return cbAIn(0, 16, 1, &v); } },
        { "cbAIn range 2", CBW_ERR_BAD_RANGE, [] { uint16_t v; return cbAIn(0, 0, 2, &v); } },
        { "cbAIn null value", CBW_ERR_NULL_POINTER, [] { return cbAIn(0, 0, 1, 0); } },
        { "cbAOut channel 2", CBW_ERR_BAD_CHANNEL, [] { return cbAOut(0, 2, 1, 0); } },
        { "cbAOut range 0", CBW_ERR_BAD_RANGE, [] { return cbAOut(0, 0, 0, 0); } },
        { "cbAOut count -1", CBW_ERR_BAD_VALUE, [] { return cbAOut(0, 0, 1, -1); } },
        { "cbAOut count 65536", CBW_ERR_BAD_VALUE, [] { return cbAOut(0, 0, 1, 65536); } },
        { "cbALoadQueue null", CBW_ERR_NULL_POINTER, [] { return cbALoadQueue(0, 0, queueRanges, 2); } },
        { "cbALoadQueue count 0", CBW_ERR_BAD_QUEUE, [] { return cbALoadQueue(0, queueChannels, queueRanges, 0); } },
        { "cbALoadQueue count 17", CBW_ERR_BAD_QUEUE, [] { return cbALoadQueue(0, queueChannels, queueRanges, 17); } },
        { "cbALoadQueue channel 16", CBW_ERR_BAD_CHANNEL, [] { int16_t c[1] = { 16 }; return cbALoadQueue(0, c, queueRanges, 1); } },
        { "cbALoadQueue range 3", CBW_ERR_BAD_RANGE, [] { int16_t r[1] = { 3 }; return cbALoadQueue(0, queueChannels, r, 1); } },
        { "cbAInScan null rate", CBW_ERR_NULL_POINTER, [] { return cbAInScan(0, 0, 0, 1, 0, 1, volts, 0x11); } },
        { "cbAInScan null buffer", CBW_ERR_NULL_POINTER, [] { int32_t r = 10; return cbAInScan(0, 0, 0, 1, &r, 1, 0, 0x11); } },
        { "cbAInScan first -1", CBW_ERR_BAD_CHANNEL, [] { return aInScan(-1, 0, 2, 10, 1, 0x11); } },
        { "cbAInScan last 16", CBW_ERR_BAD_CHANNEL, [] { return aInScan(15, 16, 2, 10, 1, 0x11); } },
        { "cbAInScan last < first", CBW_ERR_BAD_CHANNEL, [] { return aInScan(3, 2, 2, 10, 1, 0x11); } },
        { "cbAInScan count 0", CBW_ERR_BAD_COUNT, [] { return aInScan(0, 0, 0, 10, 1, 0x11); } },
        { "cbAInScan count -4", CBW_ERR_BAD_COUNT, [] { return aInScan(0, 1, -4, 10, 1, 0x11); } },
        { "cbAInScan count 3 of 2 channels", CBW_ERR_BAD_COUNT, [] { return aInScan(0, 1, 3, 10, 1, 0x11); } },
        { "cbAInScan rate 0", CBW_ERR_BAD_RATE, [] { return aInScan(0, 0, 1, 0, 1, 0x11); } },
        { "cbAInScan rate 250001", CBW_ERR_BAD_RATE, [] { return aInScan(0, 0, 1, 250001, 1, 0x11); } },
        { "cbAInScan 16 x 15626", CBW_ERR_BAD_RATE, [] { return aInScan(0, 15, 16, 15626, 1, 0x11); } },
        { "cbAInScan range 2", CBW_ERR_BAD_RANGE, [] { return aInScan(4, 4, 1, 10, 2, 0x11); } },
        { "cbAInScan blocking continuous", CBW_ERR_BAD_OPTION, [] { return aInScan(0, 0, 1, 10, 1, 0x12); } },
        { "cbAInScan blocking external clock", CBW_ERR_BAD_OPTION, [] { return aInScan(0, 0, 1, 10, 1, 0x14); } },
        { "cbAInScan blocking external trigger", CBW_ERR_BAD_OPTION, [] { return aInScan(0, 0, 1, 10, 1, 0x4010); } },
        { "cbAOutScan channel 2", CBW_ERR_BAD_CHANNEL, [] { return aOutScan(1, 2, 2, 10, 1); } },
        { "cbAOutScan count 3 of 2 channels", CBW_ERR_BAD_COUNT, [] { return aOutScan(0, 1, 3, 10, 1); } },
        { "cbAOutScan rate 500001", CBW_ERR_BAD_RATE, [] { return aOutScan(0, 0, 1, 500001, 1); } },
        { "cbAOutScan range 0", CBW_ERR_BAD_RANGE, [] { return aOutScan(0, 0, 1, 10, 0); } },
        { "cbAOutScan null buffer", CBW_ERR_NULL_POINTER, [] { int32_t r = 10; return cbAOutScan(0, 0, 0, 1, &r, 1, 0, 0x1); } },
        { "cbGetIOStatus function 0", CBW_ERR_BAD_FUNCTION, [] { int16_t s; int32_t c, i; return cbGetIOStatus(0, &s, &c, &i, 0); } },
        { "cbGetIOStatus function 3", CBW_ERR_BAD_FUNCTION, [] { int16_t s; int32_t c, i; return cbGetIOStatus(0, &s, &c, &i, 3); } },
        { "cbGetIOStatus null index", CBW_ERR_NULL_POINTER, [] { int16_t s; int32_t c; return cbGetIOStatus(0, &s, &c, 0, 1); } },
        { "cbStopIOBackground function 3", CBW_ERR_BAD_FUNCTION, [] { return cbStopIOBackground(0, 3); } },
        { "cbDConfigBit port 0", CBW_ERR_BAD_PORT, [] { return cbDConfigBit(0, 0, 0, 1); } },
        { "cbDConfigBit bit 8", CBW_ERR_BAD_BIT, [] { return cbDConfigBit(0, 1, 8, 1); } },
        { "cbDConfigBit bit -1", CBW_ERR_BAD_BIT, [] { return cbDConfigBit(0, 1, -1, 1); } },
        { "cbDConfigBit direction 3", CBW_ERR_BAD_DIRECTION, [] { return cbDConfigBit(0, 1, 0, 3); } },
        { "cbDBitOut port 2", CBW_ERR_BAD_PORT, [] { return cbDBitOut(0, 2, 0, 1); } },
        { "cbDBitOut bit 8", CBW_ERR_BAD_BIT, [] { return cbDBitOut(0, 1, 8, 1); } },
        { "cbDBitOut level 2", CBW_ERR_BAD_VALUE, [] { cbDConfigBit(0, 1, 0, 1); return cbDBitOut(0, 1, 0, 2); } },
        { "cbDBitOut on an input", CBW_ERR_NOT_OUTPUT, [] { return cbDBitOut(0, 1, 6, 1); } },
        { "cbDIn port 0", CBW_ERR_BAD_PORT, [] { uint16_t v; return cbDIn(0, 0, &v); } },
        { "cbDIn null", CBW_ERR_NULL_POINTER, [] { return cbDIn(0, 1, 0); } },
        { "cbCIn32 counter 2", CBW_ERR_BAD_COUNTER, [] { uint32_t v; return cbCIn32(0, 2, &v); } },
        { "cbCIn32 counter -1", CBW_ERR_BAD_COUNTER, [] { uint32_t v; return cbCIn32(0, -1, &v); } },
        { "cbCIn32 null", CBW_ERR_NULL_POINTER, [] { return cbCIn32(0, 0, 0); } },
        { "cbCLoad32 counter 2", CBW_ERR_BAD_COUNTER, [] { return cbCLoad32(0, 2, 0); } },
        { "cbSetTrigger type 0", CBW_ERR_BAD_TRIGGER, [] { return cbSetTrigger(0, 0, 0, 0); } },
        { "cbSetTrigger type 5", CBW_ERR_BAD_TRIGGER, [] { return cbSetTrigger(0, 5, 0, 0); } },
        { "cbSetConfig info type 1", CBW_ERR_BAD_CONFIG, [] { return cbSetConfig(1, 0, 0, 219, 1); } },
        { "cbSetConfig device 1", CBW_ERR_BAD_CONFIG, [] { return cbSetConfig(2, 0, 1, 219, 1); } },
        { "cbSetConfig item 220", CBW_ERR_BAD_CONFIG, [] { return cbSetConfig(2, 0, 0, 220, 1); } },
        { "cbSetConfig count -1", CBW_ERR_BAD_COUNT, [] { return cbSetConfig(2, 0, 0, 284, -1); } },
        { "cbPulseOutStart timer 1", CBW_ERR_BAD_TIMER, [] { return pulse(1, 1, 0.5, 0, 0, 0); } },
        { "cbPulseOutStart frequency NaN", CBW_ERR_BAD_ARGUMENT, [] { return pulse(0, NAN, 0.5, 0, 0, 0); } },
        { "cbPulseOutStart duty NaN", CBW_ERR_BAD_ARGUMENT, [] { return pulse(0, 1, NAN, 0, 0, 0); } },
        { "cbPulseOutStart delay NaN", CBW_ERR_BAD_ARGUMENT, [] { return pulse(0, 1, 0.5, NAN, 0, 0); } },
        { "cbPulseOutStart frequency 0", CBW_ERR_BAD_ARGUMENT, [] { return pulse(0, 0, 0.5, 0, 0, 0); } },
        { "cbPulseOutStart frequency -1", CBW_ERR_BAD_ARGUMENT, [] { return pulse(0, -1, 0.5, 0, 0, 0); } },
        { "cbPulseOutStart count -1", CBW_ERR_BAD_COUNT, [] { return pulse(0, 1, 0.5, 0, -1, 0); } },
        { "cbPulseOutStart idle 2", CBW_ERR_BAD_VALUE, [] { return pulse(0, 1, 0.5, 0, 0, 2); } },
        { "cbPulseOutStart null delay", CBW_ERR_NULL_POINTER, [] { double f = 1, d = 0.5; return cbPulseOutStart(0, 0, &f, &d, 0, 0, 0, 0); } },
        { "cbPulseOutStop timer 1", CBW_ERR_BAD_TIMER, [] { return cbPulseOutStop(0, 1); } },
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        // Undoes what the row before left behind, such as a bit turned into an output; the row
        // that drives input bit 6 relies on the directions a reset gives.
        sim.reset();
        // Called once and kept, because some rows change the board's state and the result is
        // needed for both the check and its message.
        int code = rows[i].call();
        // The message shows the text of the expected code next to the number actually returned.
        testOk(code == rows[i].code, "%s: %s (got %d)", rows[i].what, cbErrorText(rows[i].code), code);
    }
}

/* A refused call writes nothing back and starts nothing. */
static void testFailureChangesNothing(SimFixture &sim)
{
    sim.reset();
    // One above the highest input rate. An accepted start would write the rate in force into this
    // variable.
    int32_t rate = 250001;
    testOk(cbAInScan(0, 0, 0, 1, &rate, 1, volts, 0x11) == CBW_ERR_BAD_RATE && rate == 250001,
           "a refused scan leaves the rate as passed");
    // Status 0 means no scan is running on the board.
    testOk(progressOf(0, CBW_FUNCTION_AIN).status == 0, "and runs nothing");
    // Only the delay, the last of the three values, is unusable, and it has to stop the whole
    // start.
    double f = 1000, duty = 0.5, delay = NAN;
    testOk(cbPulseOutStart(0, 0, &f, &duty, 0, &delay, 0, 0) == CBW_ERR_BAD_ARGUMENT && f == 1000 && duty == 0.5,
           "a refused pulse start leaves frequency and duty as passed");
    // Lets a second pass: pulses at 1 kHz would by now have put 1001 edges on counter 0, to which
    // the timer output is wired.
    sim.at(kTicksPerSecond);
    // Starts at 1, so that the 0 expected below has to come from the counter.
    uint32_t edges = 1;
    cbCIn32(0, 0, &edges);
    testOk(edges == 0, "and emits no pulses");
    uint16_t v = 1234;
    // The marker 1234 would be overwritten by any conversion result other than 1234 itself.
    testOk(cbAIn(0, 99, 1, &v) == CBW_ERR_BAD_CHANNEL && v == 1234, "a refused conversion leaves the value");
}

// Needs no board, which is why it takes no fixture.
static void testBuffers()
{
    // Zero and negative sizes are both tried, as a negative one turned into an unsigned size would
    // ask for a huge block.
    testOk(!cbScaledWinBufAlloc(0) && !cbScaledWinBufAlloc(-5) && !cbWinBufAlloc(0) && !cbWinBufAlloc(-1),
           "buffers of fewer than 1 value are null");
    double *d = cbScaledWinBufAlloc(1000);
    uint16_t *u = cbWinBufAlloc(1000);
    // A failed allocation makes this false, which fails the check and keeps the loop from reading
    // through a null pointer.
    bool zero = d && u;
    for (int i = 0; zero && i < 1000; i++)
        zero = d[i] == 0.0 && u[i] == 0;
    testOk(zero, "buffers come zero-filled");
    // The same function frees both kinds of buffer.
    cbWinBufFree(d);
    cbWinBufFree(u);
    // Freeing null must do nothing; there is no result to compare, so the test passes this point
    // simply by going on.
    cbWinBufFree(0);
}

MAIN(errorTest)
{
    testPlan(0);
    SimFixture sim;
    testCodesAndTexts();
    testBadBoards();
    testBadArguments(sim);
    testFailureChangesNothing(sim);
    testBuffers();
    return testDone();
}
