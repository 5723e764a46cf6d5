/* The waveform generator against the recording fake, through the driver's writes and
 * array operations: the shapes and the random sequence, the timing of the waveform
 * defined last, the time axes, the array reads and writes and their bounds, the output
 * scan's channel layouts, counts, options and rate, its refusals, the stop, and the
 * restart of a running generator on the settings that ask for one. */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

// The port that the helpers and tests act on, read afresh at each call. testUnsetSettings points
// it at a second port and puts it back before returning. Settings and waveforms written by one
// test stay stored for the next, so a test either sets what it depends on or leans on what an
// earlier one left.
static TestUSB1608G *driver;
// Size of the output waveforms and of their time axes. testArrayWrite spells 50 and 51 out in its
// expected messages, and testArrayRead uses counts of 20 and 40 that must fit, so a change here
// has to be carried there.
static const int maxOutput = 50;
// Size of the digitizer's time axis, which testArrayRead fills directly up to this index.
static const int maxInput = 100;

// Sends an integer through the driver's own write entry, as a record would, so its side effects
// (definitions, restarts, axes) happen too.
static asynStatus writeInt(const char *drvInfo, int address, epicsInt32 value, std::string *errorMessage = 0)
{
    Request request(driver, drvInfo, address);
    asynStatus status = driver->writeInt32(request, value);
    // The message belongs to the request, which ends with this function, so it is copied out while
    // the request still exists.
    if (errorMessage)
        *errorMessage = static_cast<asynUser *>(request)->errorMessage;
    return status;
}

static asynStatus writeDouble(const char *drvInfo, int address, epicsFloat64 value)
{
    Request request(driver, drvInfo, address);
    return driver->writeFloat64(request, value);
}

static double storedDouble(int address, const char *drvInfo)
{
    // NAN compares equal to nothing, so a read that leaves the value untouched fails an equality
    // check instead of matching by chance.
    double value = NAN;
    driver->getDoubleParam(address, driver->param(drvInfo), &value);
    return value;
}

static epicsInt32 storedInt0(const char *drvInfo)
{
    // A start value that none of the checks expects, for the same purpose as the NAN in
    // storedDouble.
    epicsInt32 value = -12345;
    storedInt(driver, 0, drvInfo, &value);
    return value;
}

/* A trace's first message, for a check's description */
static std::string firstLine(const std::string &text)
{
    // Without a newline find returns npos, and substr then gives the whole text; an empty trace
    // gives an empty string.
    return text.substr(0, text.find('\n'));
}

// Sizes are compared first, so a waveform that was not published (empty) differs from a non-empty
// expectation. With the default tolerance of 0 a float must equal the double exactly: 0.5 can
// match, while 0.1 has to be cast to float in the expectation first.
static bool sameValues(const std::vector<float> &got, const std::vector<double> &expected, double tolerance = 0)
{
    if (got.size() != expected.size())
        return false;
    // The comparison is negated so that a NaN on either side counts as a difference; written as ">
    // tolerance" it would pass.
    for (size_t i = 0; i < got.size(); i++)
        if (!(fabs(got[i] - expected[i]) <= tolerance))
            return false;
    return true;
}

static std::string shown(const std::vector<float> &values)
{
    std::string text;
    // Stops after 12 values to keep a check's description short; the comparison itself covers the
    // full length.
    for (size_t i = 0; i < values.size() && i < 12; i++)
        text += line("%s%g", i ? " " : "", values[i]);
    return text;
}

/* An internal waveform's settings on a channel; the wave type last, as its write defines it */
struct Shape {
    // The checks use 0 for user-defined, 1 sine, 2 square, 3 sawtooth, 4 pulse and 5 random. Other
    // values such as 6, 7 and -1 count as internal but write no points.
    int type;
    int numPoints;
    // Peak to peak, centred on the offset: amplitude 4 with offset 3 runs from a base of 3 - 4/2 =
    // 1 up to 5.
    double amplitude;
    double offset;
    // Seconds per point, so a waveform of n points lasts n * dwell.
    double dwell;
    // Seconds at the high level; divided by the dwell it gives the number of high points of a
    // pulse.
    double pulseWidth;
};

// The point count and dwell go to address 0 whichever channel is meant, because both channels
// share them; amplitude, offset, pulse width and type go to the channel's own address.
static void setShape(int chan, const Shape &s)
{
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, s.numPoints);
    writeDouble("WAVEGEN_INT_DWELL", 0, s.dwell);
    writeDouble("WAVEGEN_AMPLITUDE", chan, s.amplitude);
    writeDouble("WAVEGEN_OFFSET", chan, s.offset);
    writeDouble("WAVEGEN_PULSE_WIDTH", chan, s.pulseWidth);
    writeInt("WAVEGEN_WAVE_TYPE", chan, s.type);
}

/* The internal waveform that the definition of a shape publishes */
static std::vector<float> defined(int chan, const Shape &s)
{
    ArrayMonitor<epicsFloat32> published(driver, "WAVEGEN_INT_WF", chan);
    setShape(chan, s);
    // Earlier writes in setShape can publish a definition as well, made with half of the new
    // settings. The last array is the one that reflects the complete shape. Nothing published
    // gives an empty vector, which then fails the comparison.
    return published.arrays.empty() ? std::vector<float>() : published.arrays.back();
}

// Expected points for amplitude 2 and offset 0: the first high points at +1, the rest at -1. high
// must not exceed n, since it is used as an index bound.
static std::vector<double> pulse(int n, int high)
{
    std::vector<double> points(n, -1.0);
    for (int i = 0; i < high; i++)
        points[i] = 1.0;
    return points;
}

static void testShapes()
{
    HeldLock held(driver);
    struct Case { const char *what; Shape shape; std::vector<double> expected; };
    // A square is high for n / 2 points in integer division, so 5 points give 2 high. A sawtooth
    // steps by amplitude / (n - 1). A pulse has width / dwell points rounded to nearest: 1.2 / 0.5
    // = 2.4 gives 2 and 1.25 / 0.5 = 2.5 gives 3. That number is held between 1 and n - 1, so 10 s
    // (20 points) gives 9 of 10, and a single point has no high part at all.
    const Case cases[] = {
        {"square of 5 points", {2, 5, 2, 0, 1, 0}, {1, 1, -1, -1, -1}},
        {"sawtooth of 5 points", {3, 5, 2, 0, 1, 0}, {-1, -0.5, 0, 0.5, 1}},
        {"pulse 1.2 s at dwell 0.5 s", {4, 10, 2, 0, 0.5, 1.2}, pulse(10, 2)},
        {"pulse 1.25 s", {4, 10, 2, 0, 0.5, 1.25}, pulse(10, 3)},
        {"pulse 0 s", {4, 10, 2, 0, 0.5, 0}, pulse(10, 1)},
        {"pulse -1 s", {4, 10, 2, 0, 0.5, -1}, pulse(10, 1)},
        {"pulse 10 s", {4, 10, 2, 0, 0.5, 10}, pulse(10, 9)},
        {"pulse of 2 points", {4, 2, 2, 0, 0.5, 0.1}, pulse(2, 1)},
        {"pulse of 2 points, wide", {4, 2, 2, 0, 0.5, 100}, pulse(2, 1)},
        {"pulse of 1 point", {4, 1, 2, 0, 0.5, 10}, pulse(1, 0)},
        {"pulse 1e300 s: the widest", {4, 10, 2, 0, 0.5, 1e300}, pulse(10, 9)},
        {"pulse not a number wide: the narrowest", {4, 10, 2, 0, 0.5, NAN}, pulse(10, 1)},
        {"pulse at dwell 0: the widest", {4, 10, 2, 0, 0, 1}, pulse(10, 9)},
        {"sine of 1 point: its offset", {1, 1, 2, 0.75, 1, 0}, {0.75}},
        {"sawtooth of 1 point: its base", {3, 1, 2, 0.75, 1, 0}, {-0.25}},
        {"square of 1 point: its base", {2, 1, 2, 0, 1, 0}, {-1}},
        {"sawtooth, offset 3, amplitude 4", {3, 3, 4, 3, 1, 0}, {1, 3, 5}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        std::vector<float> got = defined(0, cases[i].shape);
        testOk(sameValues(got, cases[i].expected, 1e-6), "%s: %s", cases[i].what, shown(got).c_str());
    }

    /* The sine spans one period of 6.2831853 over n - 1 intervals, first point exactly the offset */
    Shape sine = {1, 9, 4, 1, 0.01, 0};
    // Defined on channel 1 so that the timing checked below is seen to land at address 0 even for
    // the other channel.
    std::vector<float> got = defined(1, sine);
    std::vector<double> expected;
    for (int i = 0; i < 9; i++)
        expected.push_back(static_cast<float>(sin(i * (6.2831853 / 8)) * 2.0 + 1.0));
    // Compared without tolerance: the expected values are computed in double and rounded to float
    // once, so the order of the operations above matters to the last bit. The factor 2.0 is half
    // of the amplitude 4.
    testOk(sameValues(got, expected) && got[0] == 1.0f, "sine of 9 points on channel 1: %s", shown(got).c_str());
    // The frequency counts n dwells per repetition, not n - 1: (1 / 0.01) / 9 is about 11.11 Hz.
    testOk(storedInt0("WAVEGEN_NUM_POINTS") == 9 && storedDouble(0, "WAVEGEN_DWELL") == 0.01 &&
           fabs(storedDouble(0, "WAVEGEN_FREQ") - (1 / 0.01) / 9) < 1e-12,
           "... the waveform defined last sets points 9, dwell 0.01 and frequency 100/9 at address 0");

    /* Points from n on keep their contents */
    Shape longSquare = {2, 6, 2, 0, 1, 0}, shortSaw = {3, 3, 2, 0, 1, 0};
    // The square fills six points with 1 1 1 -1 -1 -1, then the sawtooth overwrites three with -1
    // 0 1. Point 0 shows that the second definition took place, points 3 and 5 that it stopped at
    // its own count.
    defined(0, longSquare);
    defined(0, shortSaw);
    const float *points = driver->waveGenIntWaveform_[0];
    testOk(points[0] == -1 && points[2] == 1 && points[3] == -1 && points[5] == -1,
           "a shorter definition leaves the points beyond it as they were");
}

static void testRandom()
{
    HeldLock held(driver);
    // The first numbers r that the driver's random sequence must yield, in order; changing the
    // generator or its starting state breaks this check.
    const int first[] = {41, 18467, 6334, 26500, 19169};
    Shape random = {5, 20, 3, 1, 1, 0};
    std::vector<float> a = defined(0, random);
    srand(7);       /* the C library's generator is not the one used */
    rand();
    // Equality with the first array shows that a definition begins the sequence anew rather than
    // continuing it, and the third array shows the same for channel 1.
    std::vector<float> b = defined(0, random);
    std::vector<float> c = defined(1, random);
    // Amplitude 3 around offset 1 gives a base of -0.5, and r from 0 to 32767 maps onto -0.5 to
    // 2.5. The first point, r = 41, is 41 * 3 / 32767 - 0.5, about -0.4962.
    double base = 1 - 1.5, scale = 3 / 32767.0;
    // The size is tested before the loop indexes the array, so a definition that published nothing
    // fails the check without reading past the end.
    bool firstOk = a.size() == 20;
    for (int i = 0; firstOk && i < 5; i++)
        firstOk = a[i] == static_cast<float>(first[i] * scale + base);
    testOk(firstOk, "random: base + r * amplitude / 32767 with r = 41, 18467, 6334, 26500, 19169, ... (%s)",
           shown(a).c_str());
    testOk(a == b && a == c, "... the same values in each definition and on either channel");
    bool within = true;
    for (size_t i = 0; i < a.size(); i++)
        within &= a[i] >= base && a[i] <= base + 3;
    testOk(within, "... all between base and base + amplitude");
}

static void testTypesWithoutShape()
{
    HeldLock held(driver);
    Shape square = {2, 4, 2, 0, 1, 0};
    // Leaves 1 1 -1 -1 in channel 0's internal waveform. The types below write no points, so their
    // three published values must be the first three of these.
    defined(0, square);
    for (int type : {6, -1}) {
        writeInt("WAVEGEN_WAVE_TYPE", 0, type);
        // Created after the type has been written, so that the arrays it collects come from the
        // count and dwell writes alone.
        ArrayMonitor<epicsFloat32> published(driver, "WAVEGEN_INT_WF", 0);
        writeInt("WAVEGEN_INT_NUM_POINTS", 0, 3);
        writeDouble("WAVEGEN_INT_DWELL", 0, 0.25);
        std::vector<float> got = published.arrays.empty() ? std::vector<float>() : published.arrays.back();
        testOk(sameValues(got, {1, 1, -1}) && storedInt0("WAVEGEN_NUM_POINTS") == 3 &&
               storedDouble(0, "WAVEGEN_DWELL") == 0.25,
               "type %d: the old contents published with 3 points, timing from the internal settings", type);
    }
    // Chosen to differ from the internal 3 points at 0.25 s, so the stored timing tells which pair
    // was used. The frequency is 1 / (7 * 0.125) = 8/7 Hz.
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, 7);
    writeDouble("WAVEGEN_USER_DWELL", 0, 0.125);
    // A marker placed straight into the buffer: were type 0 to compute points, it would be
    // overwritten.
    driver->waveGenUserWaveform_[0][0] = 42;
    ArrayMonitor<epicsFloat32> published(driver, "WAVEGEN_INT_WF", 0);
    writeInt("WAVEGEN_WAVE_TYPE", 0, 0);
    testOk(storedInt0("WAVEGEN_NUM_POINTS") == 7 && storedDouble(0, "WAVEGEN_DWELL") == 0.125 &&
           storedDouble(0, "WAVEGEN_FREQ") == 8.0 / 7 && published.arrays.empty() &&
           driver->waveGenUserWaveform_[0][0] == 42,
           "type 0: timing from the user settings, no array published, the user waveform unchanged");

    /* A port setting written at address 1 is not what a definition reads */
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, 4);
    writeDouble("WAVEGEN_INT_DWELL", 1, 9.0);
    writeInt("WAVEGEN_WAVE_TYPE", 0, 2);
    testOk(storedDouble(0, "WAVEGEN_DWELL") == 0.25, "WAVEGEN_INT_DWELL written at address 1 is not used");
}

static void testDefinitionRefusals()
{
    HeldLock held(driver);
    Shape square = {2, maxOutput, 2, 0, 1, 0};
    // The upper bound is inclusive: 50 points fill the array exactly, and 51 is the first count
    // refused below.
    std::vector<float> full = defined(0, square);
    testOk(full.size() == (size_t)maxOutput, "an internal count of maxOutputPoints is accepted");

    // One count just past the array and one negative, which must meet the same refusal.
    for (int count : {maxOutput + 1, -1}) {
        TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
        ArrayMonitor<epicsFloat32> published(driver, "WAVEGEN_INT_WF", 0);
        float before = driver->waveGenIntWaveform_[0][0];
        // The setting itself is stored whatever the definition makes of it, so the write reports
        // success and the refusal shows in the trace alone. Points, dwell and the first value must
        // still be those of the 50-point square.
        asynStatus status = writeInt("WAVEGEN_INT_NUM_POINTS", 0, count);
        std::string expected = line("USB1608G:defineWaveform: ERROR numPoints=%d must be less than "
                                    "maxOutputPoints=%d\n", count, maxOutput);
        testOk(trace.text().find(expected) == 0, "count %d refused: %s", count, firstLine(trace.text()).c_str());
        testOk(status == asynSuccess && published.arrays.empty() && storedInt0("WAVEGEN_NUM_POINTS") == maxOutput &&
               storedDouble(0, "WAVEGEN_DWELL") == 1 && driver->waveGenIntWaveform_[0][0] == before,
               "... the write succeeds; the waveform and its timing are unchanged");
    }
    // Brings back a valid count, since the refused one stays stored and would spoil the
    // definitions that follow.
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, 5);

    TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
    // Address 2 has its own parameter storage but no output channel behind it: the value is kept
    // and published there like another parameter, while the definition is turned down.
    Int32Monitor published(driver, "WAVEGEN_WAVE_TYPE", 2);
    asynStatus status = writeInt("WAVEGEN_WAVE_TYPE", 2, 1);
    epicsInt32 stored = 0;
    testOk(trace.text() == "USB1608G:defineWaveform: ERROR channel 2 is not an output channel (0 or 1)\n",
           "a definition of channel 2 is refused with a message: %s", firstLine(trace.text()).c_str());
    testOk(status == asynSuccess && storedInt(driver, 2, "WAVEGEN_WAVE_TYPE", &stored) && stored == 1 &&
           published.values.size() == 1, "... the value written at address 2 is stored and published");
}

/* Settings never written refuse what needs them, naming them; switches never written are off */
static void testUnsetSettings()
{
    // A port on which presetChannels has not run, so its generator settings still have no value.
    SecondPort fresh(driver, "WAVEGEN_FRESH", maxInput, maxOutput);
    TestUSB1608G *saved = driver;
    // The helpers use the shared pointer, so it is switched for the length of the block below and
    // must be put back before the function ends.
    driver = fresh.get();
    {
        TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
        cbFakeReset();
        std::string errorMessage;
        asynStatus status = writeInt("WAVEGEN_RUN", 0, 1, &errorMessage);
        testOk(status == asynError && trace.text().find("USB1608G:startWaveGen: ERROR no enabled channels\n") == 0 &&
               errorMessage == "USB1608G:startWaveGen: ERROR no enabled channels",
               "no enable written: no channel, refused (%s)", errorMessage.c_str());

        // A row writes one setting, and missing names the next one that a start asks for. The rows
        // follow the order in which the driver looks: type, dwell, offset, amplitude, pulse width.
        // Moving a row would change which name the message carries.
        struct Step { const char *drvInfo; int address; double value; bool isDouble; const char *missing; };
        const Step steps[] = {
            {"WAVEGEN_ENABLE", 0, 1, false, "channel 0: WAVEGEN_WAVE_TYPE has no value"},
            {"WAVEGEN_WAVE_TYPE", 0, 4, false, "channel 0: WAVEGEN_INT_DWELL has no value"},
            {"WAVEGEN_INT_DWELL", 0, 0.5, true, "channel 0: WAVEGEN_OFFSET has no value"},
            {"WAVEGEN_OFFSET", 0, 0, true, "channel 0: WAVEGEN_AMPLITUDE has no value"},
            {"WAVEGEN_AMPLITUDE", 0, 2, true, "channel 0: WAVEGEN_PULSE_WIDTH has no value"},
        };
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
            const Step &s = steps[i];
            if (s.isDouble)
                writeDouble(s.drvInfo, s.address, s.value);
            else
                writeInt(s.drvInfo, s.address, (int)s.value);
            // Opened after the write, so that a complaint from the definition the write itself
            // triggers cannot pass for the start's own message.
            TraceCapture startTrace(driver->portName, ASYN_TRACE_ERROR);
            status = writeInt("WAVEGEN_RUN", 0, 1, &errorMessage);
            bool named = startTrace.text().find(s.missing) != std::string::npos &&
                         errorMessage.find(s.missing) != std::string::npos;
            // The refusal has to come before the board is touched: no cbAOutScan recorded and the
            // running flag still clear.
            testOk(status == asynError && named && fakeCalls(CBF_AOutScan).empty() && driver->waveGenRunning_ == 0,
                   "after %s: the start refused, naming what is missing (%s)", s.drvInfo, errorMessage.c_str());
        }
        writeDouble("WAVEGEN_PULSE_WIDTH", 0, 1);
        status = writeInt("WAVEGEN_RUN", 0, 1);
        cbFakeCall scan;
        // Argument 7 holds the scan options; 0x1 is what remains when no mode is on, so an
        // unwritten switch must have added no bit.
        testOk(status == asynSuccess && cbFakeFindCall(CBF_AOutScan, 0, &scan) == 0 && scan.arg[7] == 0x1,
               "with every setting written it starts; trigger, clock and modes never written are off");
        writeInt("WAVEGEN_RUN", 0, 0);

        /* A user waveform is scaled by its channel's amplitude and offset: both needed */
        writeInt("WAVEGEN_ENABLE", 0, 0);
        writeInt("WAVEGEN_ENABLE", 1, 1);
        writeInt("WAVEGEN_WAVE_TYPE", 1, 0);
        writeDouble("WAVEGEN_USER_DWELL", 0, 0.001);
        // Channel 1 has neither amplitude nor offset here, as only address 0 was given them. For a
        // user waveform the amplitude is looked up first, whereas an internal one asks for the
        // offset first.
        status = writeInt("WAVEGEN_RUN", 0, 1, &errorMessage);
        testOk(status == asynError && errorMessage == "USB1608G:startWaveGen: ERROR channel 1: WAVEGEN_AMPLITUDE "
                                                      "has no value",
               "a user waveform without amplitude: refused (%s)", errorMessage.c_str());
        cbFakeReset();
    }
    // Later tests rely on the first port again and on the settings it kept in the meantime.
    driver = saved;
}

static void testTimeAxes()
{
    HeldLock held(driver);
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, 3);
    writeDouble("WAVEGEN_INT_DWELL", 0, 2);
    writeDouble("WAVEGEN_USER_DWELL", 0, 0.5);
    // The monitors start after the three writes above, so the array counts below begin with the
    // next write.
    ArrayMonitor<epicsFloat32> user(driver, "WAVEGEN_USER_TIME_WF", 0);
    ArrayMonitor<epicsFloat32> internal(driver, "WAVEGEN_INT_TIME_WF", 0);
    ArrayMonitor<epicsFloat32> userAt1(driver, "WAVEGEN_USER_TIME_WF", 1);
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, 4);
    testOk(user.arrays.size() == 1 && sameValues(user.arrays[0], {0, 0.5, 1, 1.5}),
           "user points 4 at dwell 0.5: the user axis 0 0.5 1 1.5 published at address 0");
    testOk(internal.arrays.size() == 1 && sameValues(internal.arrays[0], {0, 2, 4}) && userAt1.arrays.empty(),
           "... the internal axis published again in the same call, nothing at address 1");

    TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
    // 57 points are asked for and 50 built, so the last entry is 49 * 0.5 = 24.5 s. Unlike a
    // waveform definition, which is refused as a whole, an axis is cut to its array.
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, maxOutput + 7);
    testOk(user.arrays.size() == 2 && user.arrays[1].size() == (size_t)maxOutput &&
           user.arrays[1][maxOutput - 1] == (maxOutput - 1) * 0.5f,
           "a count beyond the axis builds and publishes its %d points", maxOutput);
    // Searched for anywhere in the trace, so other messages of the same write may come before it.
    testOk(trace.text().find(line("USB1608G:buildWaveGenTimeAxes: ERROR numPoints=%d outside 0 .. "
                                  "maxOutputPoints=%d, time axis of %d points\n", maxOutput + 7, maxOutput,
                                  maxOutput)) != std::string::npos,
           "... and says so: %s", firstLine(trace.text()).c_str());
    // The publication still arrives, as the third array, but it carries no values.
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, -3);
    testOk(user.arrays.size() == 3 && user.arrays[2].empty(), "a negative count publishes nothing");
    writeDouble("WAVEGEN_INT_DWELL", 0, 1);
    testOk(internal.arrays.back().size() == 3 && internal.arrays.back()[2] == 2,
           "a dwell write rebuilds the axes too");
    // Leaves a valid user count behind in place of the negative one.
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, 4);
}

struct ArrayRead {
    asynStatus status;
    // False if the driver wrote past the room it was given.
    bool withinRoom;
    std::vector<float> values;
    std::string errorMessage;
};

static ArrayRead readArray(const char *drvInfo, int address, size_t room)
{
    Request request(driver, drvInfo, address);
    // One element more than the driver is told about. It keeps its -999 unless the read overruns,
    // and it also makes &buffer[0] valid for a room of 0.
    std::vector<float> buffer(room + 1, -999.0f);
    size_t nIn = 12345;
    ArrayRead r;
    r.status = driver->readFloat32Array(request, &buffer[0], room, &nIn);
    // The count is used on success alone; after a refusal the values stay empty.
    if (r.status == asynSuccess)
        r.values.assign(buffer.begin(), buffer.begin() + nIn);
    r.withinRoom = buffer[room] == -999.0f;
    r.errorMessage = static_cast<asynUser *>(request)->errorMessage;
    return r;
}

static asynStatus writeArray(const char *drvInfo, int address, const std::vector<float> &values,
                             std::string *errorMessage = 0)
{
    Request request(driver, drvInfo, address);
    std::vector<float> copy(values);
    // The extra element gives &copy[0] something to point at when no values are passed; the driver
    // is still told the true size.
    copy.push_back(0);
    asynStatus status = driver->writeFloat32Array(request, &copy[0], values.size());
    if (errorMessage)
        *errorMessage = static_cast<asynUser *>(request)->errorMessage;
    return status;
}

static void testArrayWrite()
{
    HeldLock held(driver);
    std::vector<float> full(maxOutput);
    for (int i = 0; i < maxOutput; i++)
        full[i] = 0.5f * i;
    testOk(writeArray("WAVEGEN_USER_WF", 1, full) == asynSuccess && driver->waveGenUserWaveform_[1][maxOutput - 1] ==
           full[maxOutput - 1], "the user waveform at address 1 takes maxOutputPoints values");
    // The third value is still full[2] = 1.0 from the write before, so a short write neither
    // clears nor shifts the rest.
    testOk(writeArray("WAVEGEN_USER_WF", 1, {7, 8}) == asynSuccess && driver->waveGenUserWaveform_[1][0] == 7 &&
           driver->waveGenUserWaveform_[1][2] == full[2], "two values replace the first two only");
    testOk(writeArray("WAVEGEN_USER_WF", 1, {}) == asynSuccess && driver->waveGenUserWaveform_[1][0] == 7,
           "no values: success, nothing copied");

    struct Case { const char *drvInfo; int address; size_t n; const char *message; };
    // A null message stands for the "unknown function" refusal, whose text holds the parameter's
    // number and is therefore built at run time. The first row is one value too many, the second
    // an address past the last channel.
    const Case cases[] = {
        {"WAVEGEN_USER_WF", 1, (size_t)maxOutput + 1, "USB1608G:writeFloat32Array: ERROR: addr=1 max=1, "
                                                      "nElements=51 max=50\n"},
        {"WAVEGEN_USER_WF", 2, 3, "USB1608G:writeFloat32Array: ERROR: addr=2 max=1, nElements=3 max=50\n"},
        {"WAVEGEN_INT_WF", 1, 3, 0},
        {"WAVEGEN_INT_WF", 2, 99, 0},     /* the parameter is tested before the address */
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
        QuietAddress portsOwn(driver, 0);
        std::string errorMessage;
        // A value found in neither buffer, so a copy made despite the refusal would show. The 7
        // looked for below is from the two-value write above.
        std::vector<float> values(c.n, 1234.0f);
        asynStatus status = writeArray(c.drvInfo, c.address, values, &errorMessage);
        std::string expected = c.message ? c.message : line("USB1608G:writeFloat32Array: ERROR: unknown "
                                                            "function=%d\n", driver->param(c.drvInfo));
        bool untouched = driver->waveGenUserWaveform_[1][0] == 7 && driver->waveGenIntWaveform_[0][0] != 1234.0f;
        testOk(status == asynError && trace.text() == expected && !errorMessage.empty() && untouched,
               "%s at %d with %zu values: refused on the request's asynUser (%s; %s)", c.drvInfo, c.address, c.n,
               firstLine(trace.text()).c_str(), errorMessage.c_str());
    }
}

static void testArrayRead()
{
    HeldLock held(driver);
    /* An internal waveform of 20 points defined last, on channel 1 */
    Shape saw = {3, 20, 19, 9.5, 0.25, 0};
    // Amplitude 19 around 9.5 over 20 points gives a base of 0 and a step of 1, so the value at
    // index i is i.
    defined(1, saw);
    // Makes the user count differ from the 20 points of the last definition, so a read shows which
    // of the two counts it goes by.
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, 40);
    // Filled directly, without a write, so no definition or restart changes the count in between.
    for (int i = 0; i < maxOutput; i++)
        driver->waveGenUserWaveform_[1][i] = 100.0f + i;
    for (int i = 0; i < maxInput; i++)
        driver->waveDigTimeAxis_[i] = 0.001f * i;

    ArrayRead r = readArray("WAVEGEN_INT_WF", 1, maxOutput);
    testOk(r.status == asynSuccess && r.withinRoom && r.values.size() == 20 && r.values[19] == 19.0f,
           "the internal waveform of channel 1: 20 values, as WAVEGEN_NUM_POINTS says");
    r = readArray("WAVEGEN_USER_WF", 1, 10);
    testOk(r.withinRoom && r.values.size() == 10 && r.values[9] == 109.0f, "the user waveform with room for 10: 10 values");
    // The entry 1.5 is 3 * 0.5 s, and the user dwell of 0.5 s is the one testTimeAxes left behind,
    // so that test has to run earlier.
    r = readArray("WAVEGEN_USER_TIME_WF", 1, maxOutput);
    ArrayRead at0 = readArray("WAVEGEN_USER_TIME_WF", 0, maxOutput);
    testOk(r.values.size() == 20 && r.values == at0.values && r.values[3] == 1.5f,
           "the user time axis (40 points) read at 1 or 0: the same 20 values, the waveform defined last's count");
    r = readArray("WAVEGEN_INT_TIME_WF", 0, maxOutput);
    testOk(r.values.size() == 20 && r.values[2] == 0.5f, "the internal time axis: 20 values");

    // Set in the parameter library and not through a write, which keeps the driver's reaction to a
    // new digitizer count out of this check.
    driver->setIntegerParam(driver->param("WAVEDIG_NUM_POINTS"), 30);
    r = readArray("WAVEDIG_TIME_WF", 0, maxInput);
    testOk(r.values.size() == 30 && r.values[29] == driver->waveDigTimeAxis_[29], "the digitizer's time axis: WAVEDIG_NUM_POINTS values");
    /* A count beyond the array delivers the array; a negative one delivers nothing */
    const struct { int count; size_t delivered; } limits[] = {{maxInput + 5, (size_t)maxInput}, {-1, 0}};
    for (const auto &limit : limits) {
        driver->setIntegerParam(driver->param("WAVEDIG_NUM_POINTS"), limit.count);
        r = readArray("WAVEDIG_TIME_WF", 1, maxInput + 50);
        // The room of 150 is larger than the array of 100, so for a count of 105 it must be the
        // array's size that limits the delivery.
        testOk(r.status == asynSuccess && r.withinRoom && r.values.size() == limit.delivered,
               "WAVEDIG_NUM_POINTS %d: %zu values, never more than maxInputPoints", limit.count, r.values.size());
    }
    driver->setIntegerParam(driver->param("WAVEDIG_NUM_POINTS"), 1);

    struct Case { const char *drvInfo; int address; const char *message; };
    // A read tests the address before the parameter, the reverse of a write: ANALOG_IN_VALUE at 7
    // is refused for its address, and at 1 for not being a readable array.
    const Case cases[] = {
        {"WAVEDIG_TIME_WF", 2, "USB1608G:readFloat32Array: ERROR: addr=2 max=1\n"},
        {"WAVEGEN_USER_WF", 15, "USB1608G:readFloat32Array: ERROR: addr=15 max=1\n"},
        {"ANALOG_IN_VALUE", 7, "USB1608G:readFloat32Array: ERROR: addr=7 max=1\n"},   /* address first */
        {"ANALOG_IN_VALUE", 1, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
        QuietAddress portsOwn(driver, 0);
        std::string expected = c.message ? c.message : line("USB1608G:readFloat32Array: ERROR: unknown "
                                                            "function=%d\n", driver->param(c.drvInfo));
        r = readArray(c.drvInfo, c.address, 5);
        testOk(r.status == asynError && trace.text() == expected && !r.errorMessage.empty(),
               "%s at %d: refused on the request's asynUser (%s; %s)", c.drvInfo, c.address, firstLine(trace.text()).c_str(),
               r.errorMessage.c_str());
    }
}

/* ---- The output scan ---- */

/* Channel settings of a scan: enable and type per channel, amplitude and offset */
static void setChannel(int chan, int enable, int type, double amplitude = 1, double offset = 0)
{
    // The values that a definition reads go first, then the type, whose write defines, and the
    // enable last. On a running generator these writes can restart or stop it, which start()
    // allows for.
    writeDouble("WAVEGEN_AMPLITUDE", chan, amplitude);
    writeDouble("WAVEGEN_OFFSET", chan, offset);
    writeDouble("WAVEGEN_PULSE_WIDTH", chan, 0);
    writeInt("WAVEGEN_WAVE_TYPE", chan, type);
    writeInt("WAVEGEN_ENABLE", chan, enable);
}

// Port-wide settings live at address 0. The four modes are cleared as well, so a scan started
// after this has options 0x1 unless a test adds to them.
static void setPort(int userPoints, double userDwell, int intPoints, double intDwell)
{
    writeInt("WAVEGEN_USER_NUM_POINTS", 0, userPoints);
    writeDouble("WAVEGEN_USER_DWELL", 0, userDwell);
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, intPoints);
    writeDouble("WAVEGEN_INT_DWELL", 0, intDwell);
    for (const char *mode : {"WAVEGEN_EXT_TRIGGER", "WAVEGEN_EXT_CLOCK", "WAVEGEN_CONTINUOUS", "WAVEGEN_RETRIGGER"})
        writeInt(mode, 0, 0);
}

/* A start through WAVEGEN_RUN, with the board's answer to cbAOutScan programmed */
struct Start {
    asynStatus status;
    bool called;
    // Filled in only when called is true.
    cbFakeCall scan;
    // The interleaved counts handed to the board, in playing order.
    std::vector<uint16_t> counts;
    std::string trace;
    std::string errorMessage;
};

// Starts the generator from standstill and gathers what the board was asked to do. A negative
// rateBack leaves the rate as the driver passed it; 0 or more is written back as the rate that the
// board claims to have set.
static Start start(int scanStatus = 0, double rateBack = -1, int traceMask = ASYN_TRACE_ERROR)
{
    // A 1 written while running does nothing, so a running generator is stopped first, and before
    // the reset, so that this stop does not appear among the recorded calls.
    if (driver->waveGenRunning_)
        writeInt("WAVEGEN_RUN", 0, 0);
    // Reset comes before queueing, so that the answer programmed next is the one the coming scan
    // receives.
    cbFakeReset();
    if (rateBack >= 0)
        fakeQueue(CBF_AOutScan, scanStatus, rateBack);
    else
        cbFakeQueueStatus(CBF_AOutScan, scanStatus);
    TraceCapture trace(driver->portName, traceMask);
    Start s;
    s.status = writeInt("WAVEGEN_RUN", 0, 1, &s.errorMessage);
    s.called = cbFakeFindCall(CBF_AOutScan, 0, &s.scan) == 0;
    if (s.called) {
        // Copied at once, because the pointer leads to the driver's own scan buffer, which a later
        // start fills anew.
        const uint16_t *buffer = static_cast<const uint16_t *>(s.scan.ptr[6]);
        s.counts.assign(buffer, buffer + (int)s.scan.arg[3]);
    }
    s.trace = trace.text();
    return s;
}

// Arguments 1 to 5 are first channel, last channel, total count, rate and range. The count covers
// both channels (2 x 4 points = 8) while the rate is per channel, and the data must lie in the
// driver's scan buffer.
static bool scanArgs(const Start &s, int first, int last, int count, int rate, int options)
{
    return s.called && s.scan.arg[0] == 0 && s.scan.arg[1] == first && s.scan.arg[2] == last &&
           s.scan.arg[3] == count && s.scan.arg[4] == rate && s.scan.arg[5] == 1 &&
           s.scan.ptr[6] == driver->waveGenScanBuffer_ && s.scan.arg[7] == options;
}

static void testLayouts()
{
    HeldLock held(driver);
    // User and internal timing differ, so the rate reveals which one a start took: 1 / 0.001 =
    // 1000 for user waveforms, 1 / 0.01 = 100 for internal ones.
    setPort(4, 0.001, 3, 0.01);
    /* Channel 0 only: a sawtooth of 3 points from -10 to +10 V */
    setChannel(0, 1, 3, 20, 0);
    setChannel(1, 0, 0);
    Start s = start();
    testOk(s.status == asynSuccess && scanArgs(s, 0, 0, 3, 100, 0x1) && driver->numWaveGenChans_ == 1,
           "channel 0 only: channels 0 to 0, 3 counts at 100 per second");
    // A voltage V becomes (V + 10) * 65535 / 20 rounded to nearest: 0 V is 32767.5 and gives
    // 32768, and +10 V gives 65535.
    testOk(s.counts == std::vector<uint16_t>({0, 32768, 65535}), "-10, 0, +10 V are the counts 0, 32768, 65535");
    testOk(driver->waveGenRunning_ == 1 && storedInt0("WAVEGEN_RUN") == 1, "... running, WAVEGEN_RUN 1");

    /* Channel 1 only, user-defined: scaled by channel 1's amplitude 2 and offset 0.5 */
    setChannel(0, 0, 3);
    setChannel(1, 1, 0, 2, 0.5);
    writeArray("WAVEGEN_USER_WF", 1, {1.0f, -1.0f, 0.0f, 4.75f});
    s = start();
    testOk(s.status == asynSuccess && scanArgs(s, 1, 1, 4, 1000, 0x1) && driver->numWaveGenChans_ == 1,
           "channel 1 only: channels 1 to 1, 4 counts");
    // Amplitude and offset come first: 1.0 * 2 + 0.5 = 2.5 V, then 12.5 * 65535 / 20 = 40959.4
    // gives 40959. Likewise -1.5 V is 27852.4, 0.5 V is 34405.9, and 4.75 reaches exactly the
    // upper end.
    testOk(s.counts == std::vector<uint16_t>({40959, 27852, 34406, 65535}),
           "... 1.0 plays as 2.5 V, -1.0 as -1.5 V, 0 as 0.5 V, 4.75 as 10 V: %u %u %u %u", s.counts[0], s.counts[1],
           s.counts[2], s.counts[3]);

    /* Both, user-defined, 4 points: channel 0 at the even indices, channel 1 at the odd ones */
    setChannel(0, 1, 0, 1, 0);
    writeArray("WAVEGEN_USER_WF", 0, {-10.0f, -5.0f, 5.0f, 10.0f});
    // Channel 1 still holds the four values written above, so its counts reappear here at the odd
    // indices.
    s = start();
    testOk(s.status == asynSuccess && scanArgs(s, 0, 1, 8, 1000, 0x1) && driver->numWaveGenChans_ == 2,
           "both channels: channels 0 to 1, 8 counts");
    testOk(s.counts == std::vector<uint16_t>({0, 40959, 16384, 27852, 49151, 34406, 65535, 65535}),
           "... interleaved point by point");

    /* Beyond the span the end of the span; not a number 0 V */
    writeArray("WAVEGEN_USER_WF", 0, {10.001f, -10.001f, 1e30f, NAN});
    writeArray("WAVEGEN_USER_WF", 1, {-1e30f, -INFINITY, INFINITY, 7.0f});
    s = start();
    // Unlimited, 10.001 V would be count 65538, which wraps to 2 in 16 bits, and -10.001 V would
    // be -3, which wraps to 65533: a full swing to the opposite end. Channel 1's 7.0 leaves the
    // span only after scaling, at 14.5 V, so the limit has to apply after amplitude and offset.
    testOk(s.counts == std::vector<uint16_t>({65535, 0, 0, 0, 65535, 65535, 32768, 65535}),
           "voltages beyond +-10 V are held at 0 and 65535, not wrapped; not a number gives 32768");
    // Stopped so that the settings of the next test do not restart it.
    writeInt("WAVEGEN_RUN", 0, 0);
}

static void testStartRefusals()
{
    HeldLock held(driver);
    setPort(4, 0.001, 3, 0.01);
    // Type 7 has no shape but is not 0, so it counts as internal and clashes with channel 1's
    // user-defined type.
    setChannel(0, 1, 7);
    setChannel(1, 1, 0);
    ArrayMonitor<epicsFloat32> published(driver, "WAVEGEN_INT_WF", 0);
    Start s = start();
    testOk(s.status == asynError && !s.called && driver->waveGenRunning_ == 0 &&
           s.trace.find("USB1608G:startWaveGen: ERROR if any enabled waveform type is user-defined then all must "
                        "be.\n") == 0,
           "channel 0 internal (type 7), channel 1 user: the mixed-kind message, no board call");
    // Channels are defined in turn, and the clash shows up only at channel 1, by which time
    // channel 0's waveform is already out.
    testOk(published.arrays.size() == 1 && published.arrays[0].size() == 3,
           "... channel 0's internal waveform defined and published first");
    testOk(s.errorMessage == "USB1608G:startWaveGen: ERROR if any enabled waveform type is user-defined then all "
                             "must be.", "... the reason in the request's errorMessage");
    // A refused start leaves the setting as written, so the running flag is what tells the true
    // state. A restart that fails does set it to 0, as testStopAndRestart shows.
    testOk(storedInt0("WAVEGEN_RUN") == 1, "... WAVEGEN_RUN keeps the 1 written");

    setChannel(0, 0, 1);
    setChannel(1, 0, 0);
    // Planted so that a start which clears or recounts the channels before refusing would be
    // noticed.
    driver->numWaveGenChans_ = 2;
    s = start();
    testOk(s.status == asynError && !s.called && s.trace.find("USB1608G:startWaveGen: ERROR no enabled channels\n") == 0 &&
           driver->numWaveGenChans_ == 2, "no channel enabled: the message, numWaveGenChans_ kept");

    setChannel(0, 1, 1, 1, 0);
    // The type is internal, so this count makes the definition inside the start fail, before there
    // is a rate or a scan.
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, maxOutput + 1);
    s = start();
    testOk(s.status == asynError && !s.called &&
           s.trace.find(line("USB1608G:defineWaveform: ERROR numPoints=%d must be less than maxOutputPoints=%d\n",
                             maxOutput + 1, maxOutput)) == 0, "a definition that fails ends the start with its message only");
    writeInt("WAVEGEN_INT_NUM_POINTS", 0, 3);

    // The reciprocals are infinite, -2 and 1e12 points per second; the last is far beyond a 32-bit
    // rate. They must be refused before cbAOutScan is called.
    for (double dwell : {0.0, -0.5, 1e-12}) {
        writeDouble("WAVEGEN_INT_DWELL", 0, dwell);
        s = start();
        testOk(s.status == asynError && !s.called && driver->waveGenRunning_ == 0 &&
               s.trace.find(line("USB1608G:startWaveGen: ERROR dwell=%g s gives no output rate\n", dwell)) == 0,
               "dwell %g: refused, nothing runs (%s)", dwell, firstLine(s.trace).c_str());
    }
    writeDouble("WAVEGEN_INT_DWELL", 0, 0.01);
    // The scan has begun by the time the zero rate is seen, and the actual dwell would be 1 / 0.
    // So the start has to stop the board again, which is the one cbStopIOBackground expected.
    s = start(0, 0);
    testOk(s.status == asynError && s.called && driver->waveGenRunning_ == 0 &&
           fakeCalls(CBF_StopIOBackground).size() == 1 &&
           s.trace.find("USB1608G:startWaveGen: ERROR cbAOutScan set pointsPerSecond=0; scan stopped\n") == 0,
           "a rate written back as 0: the scan stopped again, refused (%s)", firstLine(s.trace).c_str());

    s = start(CBW_ERR_BAD_RATE);
    testOk(s.status == asynError && driver->waveGenRunning_ == 0 &&
           s.trace.find(line("USB1608G:startWaveGen: ERROR calling cbAOutScan, firstChan=0, lastChan=0, numPoints=3, "
                             "pointsPerSecond=100, options=0x1, status=%d\n", CBW_ERR_BAD_RATE)) == 0,
           "cbAOutScan fails: its message with the status (%s)", firstLine(s.trace).c_str());
    testOk(storedDouble(0, "WAVEGEN_DWELL") == 0.01, "... the dwell not replaced by an actual one");
}

static void testOptionsAndRate()
{
    HeldLock held(driver);
    setPort(4, 0.001, 10, 0.0003);
    setChannel(0, 1, 2, 2, 0);
    setChannel(1, 0, 0);
    struct Case { int trigger, clock, continuous, retrigger, options; };
    // The base 0x1 is joined by 0x4000 for the trigger, 0x6 for clock and continuous together, and
    // 0x20000 for retrigger. The last row shows that a non-zero value, even a negative one,
    // switches a mode on: 0x1 + 0x4000 + 0x6 + 0x20000 = 0x24007.
    const Case cases[] = {
        {0, 0, 0, 0, 0x1}, {1, 0, 0, 0, 0x4001}, {0, 1, 1, 0, 0x7}, {0, 0, 0, 1, 0x20001}, {5, -1, 2, 9, 0x24007},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        // From the second row on the generator is running, so some of these writes restart it with
        // a half-changed set of modes. start() stops it and records a new scan made with the full
        // set.
        writeInt("WAVEGEN_EXT_TRIGGER", 0, c.trigger);
        writeInt("WAVEGEN_EXT_CLOCK", 0, c.clock);
        writeInt("WAVEGEN_CONTINUOUS", 0, c.continuous);
        writeInt("WAVEGEN_RETRIGGER", 0, c.retrigger);
        Start s = start();
        testOk(s.called && s.scan.arg[7] == c.options, "trigger %d, clock %d, continuous %d, retrigger %d: 0x%x",
               c.trigger, c.clock, c.continuous, c.retrigger, (int)s.scan.arg[7]);
    }
    setPort(4, 0.001, 10, 0.0003);

    Start s = start(0, -1, ASYN_TRACE_FLOW);
    // 1 / 0.0003 = 3333.3 is passed as 3333. Dwell and total time are then recomputed from that
    // whole rate, while the frequency stays as the definition computed it, about 333.33 Hz.
    testOk(scanArgs(s, 0, 0, 10, 3333, 0x1) && storedDouble(0, "WAVEGEN_DWELL") == 1.0 / 3333 &&
           storedDouble(0, "WAVEGEN_TOTAL_TIME") == 10 * (1.0 / 3333) &&
           fabs(storedDouble(0, "WAVEGEN_FREQ") - (1 / 0.0003) / 10) < 1e-9,
           "dwell 0.0003 s: 3333 per second; dwell 1/3333 s and total time 10/3333 s; frequency as requested");
    testOk(s.trace == "USB1608G:startWaveGen: called cbAOutScan, firstChan=0, lastChan=0, "
                      "numPoints*numWaveGenChans_=10, pointsPerSecond=3333, options=0x1\n",
           "... the flow message: %s", firstLine(s.trace).c_str());
    writeDouble("WAVEGEN_INT_DWELL", 0, 0.00015);
    // 1 / 0.00015 = 6666.7 is passed as 6667, so the rate is rounded and not cut off. The board's
    // answer of 2000 then takes its place: dwell 0.0005 s and total time 0.005 s.
    s = start(0, 2000, ASYN_TRACE_FLOW);
    testOk(s.called && s.scan.arg[4] == 6667 && storedDouble(0, "WAVEGEN_DWELL") == 1.0 / 2000 &&
           storedDouble(0, "WAVEGEN_TOTAL_TIME") == 10 * (1.0 / 2000) &&
           s.trace.find("pointsPerSecond=2000") != std::string::npos,
           "dwell 0.00015 s passes 6667; a rate of 2000 written back is what is printed and published");
    writeInt("WAVEGEN_RUN", 0, 0);
}

/* The board calls that one write made */
static std::string callsOf(const char *drvInfo, int address, double value, bool isDouble, asynStatus *status = 0)
{
    // Cleared first, so the names returned, in call order and separated by spaces, belong to this
    // write alone.
    cbFakeReset();
    asynStatus s = isDouble ? writeDouble(drvInfo, address, value) : writeInt(drvInfo, address, (int)value);
    if (status)
        *status = s;
    std::string names;
    std::vector<cbFakeCall> calls = fakeCalls();
    for (size_t i = 0; i < calls.size(); i++)
        names += (i ? " " : "") + std::string(cbFakeCallName(calls[i].id));
    return names;
}

static void testStopAndRestart()
{
    HeldLock held(driver);
    setPort(4, 0.001, 10, 0.001);
    setChannel(0, 1, 1, 2, 0);
    setChannel(1, 0, 0);
    start();
    cbFakeReset();
    // Stopping and starting here would interrupt the output, so a repeated 1 must reach the board
    // with no call at all.
    asynStatus status = writeInt("WAVEGEN_RUN", 0, 1);
    testOk(status == asynSuccess && fakeCalls().empty() && driver->waveGenRunning_ == 1,
           "1 written while running: nothing");

    struct Case { const char *drvInfo; int address; double value; bool isDouble; bool restarts; };
    // Writing an unchanged value restarts too, as the enable and trigger rows show, and so does a
    // setting of channel 1 although it is disabled. Retrigger, and the frequency and dwell that a
    // definition computes, do not. The generator must still be running after a row, since the next
    // one depends on it.
    const Case cases[] = {
        {"WAVEGEN_WAVE_TYPE", 0, 2, false, true}, {"WAVEGEN_USER_NUM_POINTS", 0, 5, false, true},
        {"WAVEGEN_INT_NUM_POINTS", 0, 12, false, true}, {"WAVEGEN_ENABLE", 0, 1, false, true},
        {"WAVEGEN_EXT_TRIGGER", 0, 0, false, true}, {"WAVEGEN_EXT_CLOCK", 0, 0, false, true},
        {"WAVEGEN_CONTINUOUS", 0, 1, false, true},
        {"WAVEGEN_USER_DWELL", 0, 0.002, true, true}, {"WAVEGEN_INT_DWELL", 0, 0.002, true, true},
        {"WAVEGEN_PULSE_WIDTH", 0, 0.01, true, true}, {"WAVEGEN_AMPLITUDE", 1, 3, true, true},
        {"WAVEGEN_OFFSET", 0, 0.5, true, true},
        {"WAVEGEN_RETRIGGER", 0, 1, false, false}, {"WAVEGEN_FREQ", 0, 5, true, false},
        {"WAVEGEN_DWELL", 0, 5, true, false},
        {"WAVEGEN_AMPLITUDE", 2, 3, true, false},     /* no output channel: nothing of it plays */
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        QuietAddress portsOwn(driver, 0);
        std::string calls = callsOf(c.drvInfo, c.address, c.value, c.isDouble, &status);
        // The order within the string counts: the old scan is stopped before the new one is handed
        // to the board.
        std::string expected = c.restarts ? "cbStopIOBackground cbAOutScan" : "";
        testOk(calls == expected && status == asynSuccess && driver->waveGenRunning_ == 1,
               "%s at %d while running: %s (%s)", c.drvInfo, c.address, c.restarts ? "restart" : "no restart",
               calls.c_str());
    }

    /* Define, restart, then the time axes: in this order */
    ArrayMonitor<epicsFloat32> waveform(driver, "WAVEGEN_INT_WF", 0);
    ArrayMonitor<epicsFloat32> axis(driver, "WAVEGEN_INT_TIME_WF", 0);
    callsOf("WAVEGEN_INT_NUM_POINTS", 0, 8, false);
    // The sequence numbers are comparable between monitors, which is what lets the order of a
    // waveform and an axis be checked.
    testOk(waveform.sequence.size() == 2 && axis.sequence.size() == 1 && waveform.sequence[1] < axis.sequence[0],
           "WAVEGEN_INT_NUM_POINTS: defined, defined again by the restart's start, then the axes built");

    /* A restart whose start fails: stopped, WAVEGEN_RUN 0, the write fails with stop OR start */
    std::string calls = callsOf("WAVEGEN_ENABLE", 0, 0, false, &status);
    // The board sees the stop alone, because the start is refused for want of a channel before it
    // reaches cbAOutScan.
    testOk(status == asynError && calls == "cbStopIOBackground" && driver->waveGenRunning_ == 0 &&
           storedInt0("WAVEGEN_RUN") == 0, "the only channel disabled while running: stopped, the restart refused");

    writeInt("WAVEGEN_ENABLE", 0, 1);
    start();
    cbFakeReset();
    // Both answers are queued, so the start is still attempted after the failed stop; the outcome
    // must be a stopped state and an error from the write.
    cbFakeQueueStatus(CBF_StopIOBackground, CBW_ERR_BAD_FUNCTION);
    cbFakeQueueStatus(CBF_AOutScan, CBW_ERR_BUSY);
    status = writeDouble("WAVEGEN_OFFSET", 0, 0.25);
    testOk(status == asynError && driver->waveGenRunning_ == 0, "a restart whose stop and start fail: stopped, error");

    start();
    cbFakeReset();
    cbFakeQueueStatus(CBF_StopIOBackground, CBW_ERR_BAD_BOARD);
    status = writeInt("WAVEGEN_RUN", 0, 0);
    cbFakeCall stop;
    // Argument 1 selects the kind of background operation to stop, and 2 is analog output. The
    // flag is cleared even though the call failed, so a later 1 can start the generator again.
    testOk(status == asynError && cbFakeFindCall(CBF_StopIOBackground, 0, &stop) == 0 && stop.arg[0] == 0 &&
           stop.arg[1] == 2 && driver->waveGenRunning_ == 0 && storedInt0("WAVEGEN_RUN") == 0,
           "0 written while running: cbStopIOBackground(board, 2); flag and WAVEGEN_RUN 0 even when it fails");
    calls = callsOf("WAVEGEN_RUN", 0, 0, false, &status);
    testOk(calls.empty() && status == asynSuccess, "0 written while stopped: nothing");

    /* Analog output belongs to the generator while it plays */
    start();
    std::string errorMessage;
    cbFakeReset();
    // The refusal must come from the driver's own flag, before the board is called, since a single
    // value would disturb the scan.
    status = writeInt("ANALOG_OUT_VALUE", 0, 100, &errorMessage);
    testOk(status == asynError && fakeCalls(CBF_AOut).empty() && !errorMessage.empty(),
           "analog output while playing: refused (%s)", errorMessage.c_str());
    writeInt("WAVEGEN_RUN", 0, 0);
    cbFakeReset();
    status = writeInt("ANALOG_OUT_VALUE", 0, 100);
    testOk(status == asynSuccess && fakeCalls(CBF_AOut).size() == 1, "... and written once it has stopped");
    cbFakeReset();
}

/* Every setting a definition reads given a value, quietly, so that the checks' writes
 * define without complaint */
static void presetChannels()
{
    HeldLock held(driver);
    QuietAddress portsOwn(driver, 0);
    // Dwells, amplitudes, offsets and widths come before the types, so that when a type's write
    // defines its channel the values it reads exist. Both channels end up as internal squares.
    writeDouble("WAVEGEN_INT_DWELL", 0, 1);
    writeDouble("WAVEGEN_USER_DWELL", 0, 1);
    for (int chan = 0; chan < 2; chan++) {
        writeDouble("WAVEGEN_AMPLITUDE", chan, 1);
        writeDouble("WAVEGEN_OFFSET", chan, 0);
        writeDouble("WAVEGEN_PULSE_WIDTH", chan, 0);
        writeInt("WAVEGEN_WAVE_TYPE", chan, 2);
    }
}

MAIN(USB1608GWaveGenTest)
{
    // A plan of 0 leaves the number of checks open, so checks can be added without keeping a total
    // here.
    testPlan(0);
    acceptInterrupts();
    // Board number 0 is what scanArgs and the stop check expect as the first argument of the board
    // calls. The port stays in use until the program ends.
    driver = new TestUSB1608G("WAVEGEN", 0, maxInput, maxOutput);
    presetChannels();
    // The order matters in places: testArrayRead relies on the user dwell set by testTimeAxes, and
    // presetChannels has to come before them all.
    testShapes();
    testRandom();
    testTypesWithoutShape();
    testDefinitionRefusals();
    testUnsetSettings();
    testTimeAxes();
    testArrayWrite();
    testArrayRead();
    testLayouts();
    testStartRefusals();
    testOptionsAndRate();
    testStopAndRestart();
    return testDone();
}
