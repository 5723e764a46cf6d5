/* The waveform digitizer against the recording fake: the start (options word, rate
 * rounding and write-back, queue, the settings it refuses), the read-out of an
 * interleaved block into the channel arrays, the stop with and without auto-restart
 * from a write and from the poller, the time axis and the Float64Array read. */
#include <math.h>
#include <string.h>
#include <memory>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GRecordedWrite.h"

// One port serves nearly all the tests, so parameters and running state carry over from one to the
// next; each test sets what it depends on.
static TestUSB1608G *driver;
// Length of each channel array, and so the upper limit quoted in the refusal of WAVEDIG_NUM_POINTS
// and the length at which read-outs and axes are cut.
static const int maxPoints = 2000;

// Stores straight into the parameter library, past the driver's write methods. The driver does not
// react, so no time axis is rebuilt and no scan starts; recordWrite is used where that reaction is
// the subject.
static void setInt(const char *drvInfo, epicsInt32 value, int address = 0)
{
    driver->setIntegerParam(address, driver->param(drvInfo), value);
}

static void setDouble(const char *drvInfo, double value)
{
    driver->setDoubleParam(0, driver->param(drvInfo), value);
}

static double storedDouble(const char *drvInfo)
{
    // NAN is unequal to every number, so a parameter without a value fails whatever comparison
    // follows.
    double value = NAN;
    driver->getDoubleParam(0, driver->param(drvInfo), &value);
    return value;
}

static epicsInt32 storedRun()
{
    // -1 is neither of the two values the tests look for, so a missing value cannot pass as
    // stopped or running.
    epicsInt32 value = -1;
    storedInt(driver, 0, "WAVEDIG_RUN", &value);
    return value;
}

/* A block of channels with every switch off */
static void setScan(int firstChan, int numChans, int numPoints, double dwell)
{
    // Clearing the switches first means that a test turns on only what it needs, after this call.
    // A switch set before it would be lost.
    const char *switches[] = {"WAVEDIG_EXT_TRIGGER", "WAVEDIG_EXT_CLOCK", "WAVEDIG_CONTINUOUS",
                              "WAVEDIG_RETRIGGER", "WAVEDIG_BURST_MODE", "WAVEDIG_AUTO_RESTART"};
    for (size_t i = 0; i < sizeof switches / sizeof switches[0]; i++)
        setInt(switches[i], 0);
    setInt("WAVEDIG_FIRST_CHAN", firstChan);
    setInt("WAVEDIG_NUM_CHANS", numChans);
    setInt("WAVEDIG_NUM_POINTS", numPoints);
    setDouble("WAVEDIG_DWELL", dwell);
}

/* A start from the stopped digitizer, with the fake as the caller programmed it */
static RecordedWrite start()
{
    // The driver ignores a 1 while it is running, so the flag is cleared by hand. The fake is not
    // reset here: callers queue its answers beforehand, and a reset would come too late for them.
    driver->waveDigRunning_ = 0;
    return recordWrite(driver, "WAVEDIG_RUN", 0, 1);
}

/* The framework's own notes (a read of a parameter without a value, at FLOW) may come between */
static bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

static void testOptionsWords()
{
    struct Case { epicsInt32 extTrigger, extClock, continuous, retrigger, burst; int options; };
    // Each row lists the switches and the word they must give. All off gives 0x11; the trigger
    // adds 0x4000, the clock 0x4, retrigger 0x20000, and continuous with burst 0x1002, so all five
    // give 0x25017. The 7 and the -1 show that any nonzero value counts as on.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0x11}, {1, 0, 0, 0, 0, 0x4011}, {0, 0, 1, 0, 1, 0x1013}, {0, 7, 0, 0, 0, 0x15},
        {0, 0, 0, -1, 0, 0x20011}, {1, 1, 1, 1, 1, 0x25017},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        setScan(2, 3, 10, 0.001);
        setInt("WAVEDIG_EXT_TRIGGER", c.extTrigger);
        setInt("WAVEDIG_EXT_CLOCK", c.extClock);
        setInt("WAVEDIG_CONTINUOUS", c.continuous);
        setInt("WAVEDIG_RETRIGGER", c.retrigger);
        setInt("WAVEDIG_BURST_MODE", c.burst);
        // Reset after the settings and before the start, so that the recorded calls are those of
        // this start alone.
        cbFakeReset();
        RecordedWrite w = start();
        // The names are compared first: calls[1] is the scan only when exactly these two calls
        // were made.
        bool ok = w.callNames() == "cbALoadQueue cbAInScan" && w.calls[1].arg[7] == c.options;
        testOk(ok, "switches %d %d %d %d %d: options 0x%x (got 0x%x)", c.extTrigger, c.extClock, c.continuous,
               c.retrigger, c.burst, c.options, ok ? c.options : (int)w.calls.back().arg[7]);
    }
    // Looks at the last case's scan, with first channel 2 and 3 channels: the last channel is 2 +
    // 3 - 1 = 4 and the count 3 x 10 = 30 values. The rate, argument 4, is left to testRate.
    const cbFakeCall scan = fakeCalls(CBF_AInScan).back();
    testOk(scan.arg[0] == 0 && scan.arg[1] == 2 && scan.arg[2] == 4 && scan.arg[3] == 30 && scan.arg[5] == 1 &&
           scan.ptr[6] == driver->waveDigScanBuffer_,
           "cbAInScan(board, 2, 4, 3 x 10 values, rate, 1, the scan buffer, options)");
}

static void testRate()
{
    struct Case { double dwell; int rate; };
    // The rate is 1 / dwell rounded to the nearest whole number, halves upwards: 0.0003 s gives
    // 3333.3 and so 3333, 2 s gives 0.5 and so 1, a rate of 2.5 becomes 3. Rounding halves to even
    // would give 0 and 2 in the last two. A dwell of 2.5 s gives 0.4, which becomes 0.
    const Case cases[] = {{0.001, 1000}, {0.0003, 3333}, {2.0, 1}, {2.5, 0}, {1e-6, 1000000}, {1 / 2.5, 3}};
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        setScan(0, 1, 10, cases[i].dwell);
        cbFakeReset();
        start();
        double rate = fakeCalls(CBF_AInScan).back().arg[4];
        testOk(rate == cases[i].rate, "dwell %g asks for %d points per second (%g)", cases[i].dwell, cases[i].rate,
               rate);
    }

    // With a rate of 0 there is no reciprocal to write back, so the dwell must stay at 2.5 and the
    // total time be 10 x 2.5 = 25.
    setScan(0, 1, 10, 2.5);
    cbFakeReset();
    start();
    testOk(storedDouble("WAVEDIG_DWELL") == 2.5 && storedDouble("WAVEDIG_TOTAL_TIME") == 25,
           "a rate of 0 that the library accepts: the dwell as requested");

    setScan(2, 3, 10, 0.001);
    cbFakeReset();
    // The fake accepts the scan but answers with 3000 instead of the 1000 asked for. The driver
    // has to derive dwell and total time from the answer, not from the request.
    fakeQueue(CBF_AInScan, 0, 3000);
    ArrayMonitor<epicsFloat32> timeAxis(driver, "WAVEDIG_TIME_WF", 0);
    // Set to 0 before the monitor registers: parameter callbacks go out only for changed values,
    // so the start's 1 has to be a change to be published.
    setInt("WAVEDIG_RUN", 0);
    Int32Monitor run(driver, "WAVEDIG_RUN", 0);
    RecordedWrite w = start();
    testOk(storedDouble("WAVEDIG_DWELL") == 1.0 / 3000 && storedDouble("WAVEDIG_TOTAL_TIME") == 10 * (1.0 / 3000),
           "a rate of 3000 written back: dwell 1/3000, total time 10/3000");
    testOk(contains(w.trace, "USB1608G:startWaveDig: called cbAInScan, firstChan=2, lastChan=4, numPoints=10, "
                               "pointsPerSecond=3000, options=0x11\n"), "the success message shows it");
    testOk(driver->waveDigRunning_ == 1 && storedRun() == 1 && run.values.size() == 1 && run.values[0] == 1,
           "running, WAVEDIG_RUN 1 published");
    testOk(timeAxis.arrays.empty(), "the start does not rebuild the time axis");
    // The digitizer is still running from the start above, and this write goes through recordWrite
    // directly because start() would clear the flag.
    w = recordWrite(driver, "WAVEDIG_RUN", 0, 1);
    testOk(w.calls.empty() && w.status == asynSuccess, "1 while running does nothing");
}

static void testQueue()
{
    HeldLock held(driver);
    setInt("ANALOG_IN_RANGE", CBW_RANGE_BIP10V, 3);
    setInt("ANALOG_IN_RANGE", CBW_RANGE_BIP5V, 4);
    setInt("ANALOG_IN_RANGE", CBW_RANGE_BIP2V, 5);
    // The bit above the low 16 must drop out when the range is stored in the 16-bit queue, leaving
    // CBW_RANGE_BIP1V.
    setInt("ANALOG_IN_RANGE", 0x10000 | CBW_RANGE_BIP1V, 6);
    /* channel 7's range is never written: the widest */
    setScan(3, 5, 8, 0.001);
    cbFakeReset();
    start();
    // The queue has one entry per channel in scan order, so entry 0 belongs to channel 3 and entry
    // 4 to channel 7. Channel 7 gets its default only as long as no earlier test writes a range
    // for it.
    const cbFakeCall queue = fakeCalls(CBF_ALoadQueue).back();
    const int16_t channels[] = {3, 4, 5, 6, 7};
    const int16_t ranges[] = {CBW_RANGE_BIP10V, CBW_RANGE_BIP5V, CBW_RANGE_BIP2V, CBW_RANGE_BIP1V, CBW_RANGE_BIP10V};
    testOk(queue.arg[0] == 0 && queue.arg[3] == 5 && memcmp(queue.queueChannels, channels, sizeof channels) == 0 &&
           memcmp(queue.queueRanges, ranges, sizeof ranges) == 0,
           "queue: channels 3 to 7 with the low 16 bits of each range, a channel without one at +-10 V");
    testOk(driver->numWaveDigChans_ == 5 && fakeCalls(CBF_AInScan).back().arg[3] == 40,
           "5 channels of 8 points: 40 values");
}

static void testBoardFailures()
{
    HeldLock held(driver);
    // 0xFFFF becomes -1 as a signed 16-bit number, which is the gainArray[0]=-1 in the message
    // expected below.
    setInt("ANALOG_IN_RANGE", 0xFFFF, 3);
    setScan(3, 2, 10, 0.001);
    cbFakeReset();
    // Differs from the 2 channels about to be started, so that the check can see the count being
    // replaced before the queue is loaded.
    driver->numWaveDigChans_ = 1;
    setInt("WAVEDIG_RUN", 0);
    cbFakeQueueStatus(CBF_ALoadQueue, CBW_ERR_BAD_RANGE);
    RecordedWrite w = start();
    std::string message = line("USB1608G:startWaveDig: ERROR calling cbALoadQueue, chanArray[0]=3, "
                                    "gainArray[0]=-1, numChans=2, status=%d\n", CBW_ERR_BAD_RANGE);
    testOk(w.callNames() == "cbALoadQueue" && contains(w.trace, message) && w.status == asynError,
           "a refused queue: its message, no scan, the write fails: %s", w.trace.c_str());
    // WAVEDIG_RUN and waveDigRunning_ disagree after a refused start: the parameter keeps the 1
    // that was written while the flag says stopped.
    testOk(driver->waveDigRunning_ == 0 && driver->numWaveDigChans_ == 2 && storedRun() == 1,
           "... stopped, the new channel count kept, WAVEDIG_RUN as written");
    // Puts back a valid range, because the driver and its parameters are shared with the rest of
    // this test and the later ones.
    setInt("ANALOG_IN_RANGE", CBW_RANGE_BIP10V, 3);

    cbFakeReset();
    // The fake changes the rate to 500 and also fails. The message shows the 500, but a failed
    // scan must not write it back, so the dwell stays 0.001 and does not become 0.002.
    fakeQueue(CBF_AInScan, CBW_ERR_BAD_RATE, 500);
    w = start();
    message = line("USB1608G:startWaveDig: ERROR calling cbAInScan, firstChan=3, lastChan=4, numPoints=10, "
                        "pointsPerSecond=500, options=0x11, status=%d\n", CBW_ERR_BAD_RATE);
    testOk(contains(w.trace, message) && w.status == asynError, "a refused scan: its message: %s",
           w.trace.c_str());
    testOk(driver->waveDigRunning_ == 0 && storedDouble("WAVEDIG_DWELL") == 0.001,
           "... stopped, the dwell as requested");
}

/* The start's and the read-out's messages go on the port's own asynUser, at their levels */
static void testMessageLevels()
{
    HeldLock held(driver);
    setScan(2, 1, 10, 0.001);
    cbFakeReset();
    // Cleared before each of the three writes, since a 1 written while running would do nothing
    // and leave no message to look at.
    driver->waveDigRunning_ = 0;
    RecordedWrite quiet = recordWrite(driver, "WAVEDIG_RUN", 3, 1, everyDriverLevel, true);
    driver->waveDigRunning_ = 0;
    RecordedWrite atError = recordWrite(driver, "WAVEDIG_RUN", 0, 1, ASYN_TRACE_ERROR);
    driver->waveDigRunning_ = 0;
    RecordedWrite atFlow = recordWrite(driver, "WAVEDIG_RUN", 0, 1, ASYN_TRACE_FLOW);
    // The write arrives at address 3, and its own note is all that the first capture holds. The
    // start's message is absent there and at ERROR, and present at FLOW.
    testOk(quiet.trace == line("USB1608G:writeInt32, port %s, wrote 1 to address 3\n", driver->portName) &&
           atError.trace.empty() && contains(atFlow.trace, "USB1608G:startWaveDig: called cbAInScan"),
           "the success message at FLOW, on the port's own asynUser");
    // One acquired point gives the read-out something to send; the block set above is the single
    // channel 2, hence "input 2" in the note.
    setInt("WAVEDIG_CURRENT_POINT", 1);
    quiet = recordWrite(driver, "WAVEDIG_READ_WF", 3, 1, everyDriverLevel, true);
    atError = recordWrite(driver, "WAVEDIG_READ_WF", 0, 1, ASYN_TRACE_ERROR);
    atFlow = recordWrite(driver, "WAVEDIG_READ_WF", 0, 1, ASYN_TRACE_FLOW);
    testOk(quiet.trace == line("USB1608G:writeInt32, port %s, wrote 1 to address 3\n", driver->portName) &&
           atError.trace.empty() && contains(atFlow.trace, "USB1608G:readWaveDig:, doing callbacks on input 2"),
           "the read-out's note at FLOW, on the port's own asynUser");
    cbFakeQueueStatus(CBF_ALoadQueue, CBW_ERR_BAD_RANGE);
    driver->waveDigRunning_ = 0;
    quiet = recordWrite(driver, "WAVEDIG_RUN", 3, 1, everyDriverLevel, true);
    // The failure is queued again for the second write. waveDigRunning_ needs no clearing in
    // between, as a refused start leaves the digitizer stopped.
    cbFakeQueueStatus(CBF_ALoadQueue, CBW_ERR_BAD_RANGE);
    atFlow = recordWrite(driver, "WAVEDIG_RUN", 0, 1, ASYN_TRACE_FLOW);
    testOk(!contains(quiet.trace, "cbALoadQueue") && !contains(atFlow.trace, "cbALoadQueue"),
           "a failure's message at ERROR, on the port's own asynUser");
    driver->waveDigRunning_ = 0;
}

/* Settings that would reach outside the queue, the arrays or the buffer, or give no rate */
static void testRefusals()
{
    struct Case { int firstChan, numChans, numPoints; double dwell; const char *message; };
    // Each row breaks one rule and leaves the rest valid. First channel 15 with 2 channels ends at
    // 16, one too far. 2147483647 with 16 channels would overflow an int if the two were simply
    // added. NAN fails every comparison, so a plain test for dwell <= 0 would let it pass. A dwell
    // of 1e-10 asks for 1e10 points per second, more than an int holds.
    const Case cases[] = {
        {0, 0, 10, 0.001, "WAVEDIG_NUM_CHANS=0 outside 1 to 16"},
        {0, 17, 10, 0.001, "WAVEDIG_NUM_CHANS=17 outside 1 to 16"},
        {-1, 1, 10, 0.001, "WAVEDIG_FIRST_CHAN=-1 with 1 channels reaches outside inputs 0 to 15"},
        {15, 2, 10, 0.001, "WAVEDIG_FIRST_CHAN=15 with 2 channels reaches outside inputs 0 to 15"},
        {2147483647, 16, 10, 0.001, "WAVEDIG_FIRST_CHAN=2147483647 with 16 channels reaches outside inputs 0 to 15"},
        {0, 1, 0, 0.001, "WAVEDIG_NUM_POINTS=0 outside 1 to 2000"},
        {0, 16, 2001, 0.001, "WAVEDIG_NUM_POINTS=2001 outside 1 to 2000"},
        {0, 1, 10, 0, "WAVEDIG_DWELL=0 is not a positive number"},
        {0, 1, 10, -0.001, "WAVEDIG_DWELL=-0.001 is not a positive number"},
        {0, 1, 10, NAN, "WAVEDIG_DWELL=nan is not a positive number"},
        {0, 1, 10, 1e-10, "WAVEDIG_DWELL=1e-10 asks for more than 2147483647 points per second"},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        setScan(c.firstChan, c.numChans, c.numPoints, c.dwell);
        cbFakeReset();
        // No row asks for 3 channels, so a count that is still 3 afterwards shows that the refusal
        // came before the driver changed anything.
        driver->numWaveDigChans_ = 3;
        RecordedWrite w = start();
        std::string message = line("USB1608G:startWaveDig: ERROR %s\n", c.message);
        testOk(w.calls.empty() && w.status == asynError && driver->waveDigRunning_ == 0 &&
               driver->numWaveDigChans_ == 3 && contains(w.trace, message),
               "%s: refused, nothing started or changed: %s", c.message, w.trace.c_str());
    }
}

/* A port whose records have written nothing yet */
static void testUnsetSettings()
{
    // A new port is needed because the shared one already has values for these parameters. It
    // keeps both ports locked until the function returns, so no HeldLock is taken here.
    SecondPort port(driver, "WAVEDIGUNSET");
    TestUSB1608G *fresh = port.get();
    cbFakeReset();
    ArrayMonitor<epicsFloat64> volts(fresh, "WAVEDIG_VOLT_WF", 0);
    RecordedWrite w = recordWrite(fresh, "WAVEDIG_READ_WF", 0, 1);
    testOk(volts.arrays.empty() && w.status == asynSuccess &&
           contains(w.trace, "USB1608G:readWaveDig: ERROR WAVEDIG_FIRST_CHAN has no value\n"),
           "a read-out before any first channel: nothing sent, the reason said");
    ArrayMonitor<epicsFloat32> timeAxis(fresh, "WAVEDIG_TIME_WF", 0);
    // These 5 points remain set, which is why WAVEDIG_NUM_POINTS is not in the list of missing
    // settings below.
    w = recordWrite(fresh, "WAVEDIG_NUM_POINTS", 0, 5);
    testOk(timeAxis.arrays.empty() && w.status == asynSuccess &&
           contains(w.trace, "USB1608G:buildWaveDigTimeAxis: ERROR WAVEDIG_DWELL has no value\n"),
           "points without a dwell: no time axis yet, the reason said");

    // In the order in which the driver checks them. Each round starts with one more setting
    // present, so the refusal must name the next one; after it the loop supplies that setting:
    // first channel 4, then 2 channels, then a dwell of 0.01.
    const char *required[] = {"WAVEDIG_FIRST_CHAN", "WAVEDIG_NUM_CHANS", "WAVEDIG_DWELL"};
    for (size_t i = 0; i < sizeof required / sizeof required[0]; i++) {
        w = recordWrite(fresh, "WAVEDIG_RUN", 0, 1);
        // The channel count of a new driver, 1, has to survive all three refusals, also once
        // WAVEDIG_NUM_CHANS holds 2.
        testOk(w.calls.empty() && w.status == asynError && fresh->numWaveDigChans_ == 1 &&
               contains(w.trace, line("USB1608G:startWaveDig: ERROR %s has no value\n", required[i])),
               "no %s yet: the start refused naming it", required[i]);
        if (i < 2)
            fresh->setIntegerParam(0, fresh->param(required[i]), i == 0 ? 4 : 2);
        else
            fresh->setDoubleParam(0, fresh->param(required[i]), 0.01);
    }
    w = recordWrite(fresh, "WAVEDIG_RUN", 0, 1);
    // 2 channels of the 5 points written earlier make 10 values, and 0x11 is the word with all
    // switches off.
    testOk(w.status == asynSuccess && w.callNames() == "cbALoadQueue cbAInScan" && w.calls[1].arg[7] == 0x11 &&
           w.calls[1].arg[3] == 10, "first channel, count and dwell: started, the unwritten switches off");
    // Drops what this second port did to the fake it shares with the first.
    cbFakeReset();
}

/* Channel arrays 0 .. 15 filled with a mark of their own */
static void markArrays()
{
    // The mark is -100 minus the channel, so -103 stands for an untouched element of channel 3.
    // The acquired values in these tests are positive and cannot be mistaken for a mark.
    for (int c = 0; c < USB1608G_NUM_INPUT_CHANNELS; c++)
        for (int i = 0; i < maxPoints; i++)
            driver->waveDigChannelData_[c][i] = -100 - c;
}

/* Starts a block whose buffer the fake fills with values, then sets the points acquired */
static void acquire(int firstChan, int numChans, int numPoints, const std::vector<double> &values, int acquired)
{
    setScan(firstChan, numChans, numPoints, 0.001);
    cbFakeReset();
    cbFakeSetScanData(values.data(), (int32_t)values.size());
    start();
    // Stored directly, after the start, in place of the progress that a poll cycle would take from
    // the board.
    setInt("WAVEDIG_CURRENT_POINT", acquired);
}

// A braced list cannot be an operand of ==, but it can be an argument; this lets the checks write
// expected arrays in place. Length and values must both match.
static bool arrayIs(const std::vector<double> &array, const std::vector<double> &expected)
{
    return array == expected;
}

static void testUnpacking()
{
    HeldLock held(driver);
    markArrays();
    // Value j of point i is at i x 2 + j in the buffer: 22, at index 5, is point 2 of the second
    // channel, channel 4.
    acquire(3, 2, 4, {10, 20, 11, 21, 12, 22, 13, 23}, 4);
    // Channels 2 and 5 are monitored only to show that the neighbours of the block are not sent.
    ArrayMonitor<epicsFloat64> in2(driver, "WAVEDIG_VOLT_WF", 2), in3(driver, "WAVEDIG_VOLT_WF", 3),
        in4(driver, "WAVEDIG_VOLT_WF", 4), in5(driver, "WAVEDIG_VOLT_WF", 5);
    // Writes 0 where later calls write 1: any write to this parameter reads out, whatever its
    // value.
    RecordedWrite w = recordWrite(driver, "WAVEDIG_READ_WF", 0, 0);
    double *const *data = driver->waveDigChannelData_;
    testOk(in3.arrays.size() == 1 && arrayIs(in3.arrays[0], {10, 11, 12, 13}) && in4.arrays.size() == 1 &&
           arrayIs(in4.arrays[0], {20, 21, 22, 23}), "a0 b0 a1 b1 ... of channels 3 and 4: 4 values each, sent");
    // Each channel has 4 points, so element 4 is the first that must still hold its mark.
    testOk(data[3][4] == -103 && data[4][4] == -104 && data[2][0] == -102 && data[5][0] == -105 &&
           in2.arrays.empty() && in5.arrays.empty(),
           "the points beyond and the channels outside the block keep their values, and are not sent");
    testOk(w.trace == line("USB1608G:readWaveDig:, doing callbacks on input 3, first value=%f\n"
                                "USB1608G:readWaveDig:, doing callbacks on input 4, first value=%f\n"
                                "USB1608G:writeInt32, port %s, wrote 0 to address 0\n",
                                10.0, 20.0, driver->portName),
           "channel 3 then channel 4, each with its note: %s", w.trace.c_str());

    /* More points than one block of the read-out, and a part of one */
    std::vector<double> values;
    // Points outside, channels inside, gives the interleaved order of the buffer. A value names
    // its own place: 14005 is channel 14, point 5. Of the 40 points in the block 37 are filled and
    // reported, so element 37 of channel 13 stays at -113.
    for (int i = 0; i < 37; i++)
        for (int c = 13; c < 16; c++)
            values.push_back(c * 1000 + i);
    acquire(13, 3, 40, values, 37);
    recordWrite(driver, "WAVEDIG_READ_WF", 0, 0);
    bool everyValue = true;
    for (int c = 13; c < 16; c++)
        for (int i = 0; i < 37; i++)
            everyValue &= data[c][i] == c * 1000 + i;
    testOk(everyValue && data[13][37] == -113, "3 channels from 13, 37 points: every value in its place");

    acquire(3, 2, 4, {10, 20, 11, 21, 12, 22, 13, 23}, 4);
    /* The first channel changed during the scan: the values are filed under the new numbers */
    setInt("WAVEDIG_FIRST_CHAN", 4);
    in3.arrays.clear();
    in5.arrays.clear();
    recordWrite(driver, "WAVEDIG_READ_WF", 0, 1);
    testOk(in3.arrays.empty() && in5.arrays.size() == 1 && arrayIs(in5.arrays[0], {20, 21, 22, 23}),
           "first channel 4: the block goes to channels 4 and 5");
    // 15 would put the second channel at 16, and -1 lies below the first input. Nothing may be
    // sent, yet the write itself still succeeds.
    const int outside[] = {15, -1};
    for (size_t i = 0; i < sizeof outside / sizeof outside[0]; i++) {
        setInt("WAVEDIG_FIRST_CHAN", outside[i]);
        in5.arrays.clear();
        w = recordWrite(driver, "WAVEDIG_READ_WF", 0, 1);
        std::string message = line("USB1608G:readWaveDig: ERROR WAVEDIG_FIRST_CHAN=%d with 2 channels reaches "
                                        "outside inputs 0 to 15, nothing read out\n", outside[i]);
        testOk(in5.arrays.empty() && contains(w.trace, message) && w.status == asynSuccess,
               "first channel %d with 2 channels: nothing read out, the reason said", outside[i]);
    }
}

static void testPartialReadOut()
{
    HeldLock held(driver);
    markArrays();
    // The buffer holds 3 points of the 10 asked for, and the progress says none yet.
    acquire(3, 2, 10, {30, 40, 31, 41, 32, 42}, 0);
    ArrayMonitor<epicsFloat64> in3(driver, "WAVEDIG_VOLT_WF", 3), in4(driver, "WAVEDIG_VOLT_WF", 4);
    RecordedWrite w = recordWrite(driver, "WAVEDIG_READ_WF", 0, 0);
    testOk(in3.arrays.size() == 1 && in3.arrays[0].empty() && in4.arrays.size() == 1 && in4.arrays[0].empty() &&
           driver->waveDigChannelData_[3][0] == -103,
           "no point yet: nothing unpacked, each channel sent with 0 elements");
    // The note prints element 0 even when no element is sent, so it shows the mark of channel 3.
    testOk(contains(w.trace, line("USB1608G:readWaveDig:, doing callbacks on input 3, first value=%f\n",
                                         -103.0)), "... its note showing element 0 as it was");

    setInt("WAVEDIG_CURRENT_POINT", 3);
    recordWrite(driver, "WAVEDIG_READ_WF", 0, 0);
    testOk(arrayIs(in3.arrays.back(), {30, 31, 32}) && arrayIs(in4.arrays.back(), {40, 41, 42}),
           "3 of 10 points: 3 values sent");
    // The read goes by WAVEDIG_NUM_POINTS and the read-out by WAVEDIG_CURRENT_POINT. Reading now
    // returns 10 values, 3 of them new and 7 still marks.
    Request request(driver, "WAVEDIG_VOLT_WF", 3);
    std::vector<double> read(maxPoints, 0);
    size_t nIn = 0;
    asynStatus status = driver->readFloat64Array(request, read.data(), read.size(), &nIn);
    read.resize(nIn);
    testOk(status == asynSuccess && arrayIs(read, {30, 31, 32, -103, -103, -103, -103, -103, -103, -103}),
           "a read of channel 3 then gives its 10 points, the older ones from index 3");

    // Progress is limited to the array length, 2000, and to 0 from below. The 10 points of the
    // block are not a limit here, as 5000 gives 2000 and not 10.
    const struct { epicsInt32 current; size_t sent; } bounds[] = {{5000, maxPoints}, {-4, 0}};
    for (size_t i = 0; i < sizeof bounds / sizeof bounds[0]; i++) {
        setInt("WAVEDIG_CURRENT_POINT", bounds[i].current);
        recordWrite(driver, "WAVEDIG_READ_WF", 0, 0);
        testOk(in3.arrays.back().size() == bounds[i].sent && in4.arrays.back().size() == bounds[i].sent,
               "current point %d: %zu points read out", bounds[i].current, bounds[i].sent);
    }
}

// At file scope because onArray is a plain function pointer without an argument to carry a result.
static int stopsAtReadOut;
static void noteStops()
{
    stopsAtReadOut = cbFakeCountOf(CBF_StopIOBackground);
}

/* A running acquisition of 2 channels from 3, of which 4 points are in */
static void runningScan(epicsInt32 autoRestart)
{
    acquire(3, 2, 10, {1, 2, 3, 4, 5, 6, 7, 8}, 4);
    // Set after acquire(), whose setScan() turns auto-restart off. The reset that follows removes
    // the calls of the start from the record and leaves the driver's flag at running.
    setInt("WAVEDIG_AUTO_RESTART", autoRestart);
    cbFakeReset();
}

static void testStopByWrite()
{
    struct Case { epicsInt32 autoRestart; int stopStatus, scanStatus; const char *calls; bool runningAfter; };
    // A failed board stop neither keeps the digitizer running nor prevents the restart; only a
    // failed scan leaves it stopped after auto-restart.
    const Case cases[] = {
        {0, 0, 0, "cbStopIOBackground", false},
        {0, CBW_ERR_BAD_BOARD, 0, "cbStopIOBackground", false},
        {1, 0, 0, "cbStopIOBackground cbALoadQueue cbAInScan", true},
        {1, CBW_ERR_BAD_BOARD, 0, "cbStopIOBackground cbALoadQueue cbAInScan", true},
        {1, 0, CBW_ERR_BUSY, "cbStopIOBackground cbALoadQueue cbAInScan", false},
        {1, CBW_ERR_BAD_BOARD, CBW_ERR_BUSY, "cbStopIOBackground cbALoadQueue cbAInScan", false},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        runningScan(c.autoRestart);
        cbFakeQueueStatus(CBF_StopIOBackground, c.stopStatus);
        cbFakeQueueStatus(CBF_AInScan, c.scanStatus);
        ArrayMonitor<epicsFloat64> in3(driver, "WAVEDIG_VOLT_WF", 3);
        in3.onArray = noteStops;
        // Stays -1 if no read-out happens, so the 0 expected below proves both that the hook ran
        // and that no stop had been called by then.
        stopsAtReadOut = -1;
        RecordedWrite w = recordWrite(driver, "WAVEDIG_RUN", 0, 0);
        // The driver joins the two statuses bit by bit, so the write succeeds only when both are
        // 0, and when both fail the message shows the combined number.
        int expected = c.stopStatus | c.scanStatus;
        bool statusOk = expected == 0 ? w.status == asynSuccess
                                      : w.status == asynError &&
                                        contains(w.trace, line("status=%d\n", expected));
        testOk(w.callNames() == c.calls && statusOk && driver->waveDigRunning_ == (c.runningAfter ? 1 : 0) &&
               storedRun() == (c.runningAfter ? 1 : 0),
               "0 written, auto-restart %d, stop status %d, restart status %d: %s; %s, status %d", c.autoRestart,
               c.stopStatus, c.scanStatus, w.callNames().c_str(), c.runningAfter ? "running" : "stopped",
               expected);
        testOk(in3.arrays.size() == 1 && in3.arrays[0].size() == 4 && stopsAtReadOut == 0,
               "... the 4 points read out before the board stop");
    }
    driver->waveDigRunning_ = 0;
    cbFakeReset();
    RecordedWrite w = recordWrite(driver, "WAVEDIG_RUN", 0, 0);
    testOk(w.calls.empty() && w.status == asynSuccess, "0 while stopped does nothing");
}

static void testStopByPoller()
{
    HeldLock held(driver);
    TestUSB1608G::PollerState state;
    // The same state is used for every cycle in this test, starting from all zeros.
    memset(&state, 0, sizeof state);
    const epicsInt32 autoRestarts[] = {0, 1};
    for (size_t i = 0; i < 2; i++) {
        runningScan(autoRestarts[i]);
        // Overrides the 4 points set by runningScan(), so that the values can be sent only if the
        // cycle takes over the board's last progress before it reads out.
        setInt("WAVEDIG_CURRENT_POINT", 0);
        ArrayMonitor<epicsFloat64> in4(driver, "WAVEDIG_VOLT_WF", 4);
        Int32Monitor run(driver, "WAVEDIG_RUN", 0);
        // Answers are used in the order queued, and the cycle asks about the output scan before
        // the input scan. In the second answer index 7 is, with 2 channels, the second value of
        // the 4th point.
        fakeQueue(CBF_GetIOStatus, 0, 0, 0, 0);     /* output scan, not running */
        fakeQueue(CBF_GetIOStatus, 0, 0, 20, 7);    /* input scan ended at its 4th point */
        driver->pollCycle(state);
        // Wrapped in a RecordedWrite only to have callNames() join the names; the status and the
        // empty trace are not looked at.
        std::string calls = RecordedWrite{asynSuccess, fakeCalls(), ""}.callNames();
        std::string expected = "cbDIn cbCIn32 cbCIn32 cbGetIOStatus cbGetIOStatus cbStopIOBackground";
        if (autoRestarts[i])
            expected += " cbALoadQueue cbAInScan";
        testOk(calls == expected && in4.arrays.size() == 1 && arrayIs(in4.arrays[0], {2, 4, 6, 8}),
               "auto-restart %d: the ended scan read out with its last progress, then stopped: %s",
               autoRestarts[i], calls.c_str());
        testOk(driver->waveDigRunning_ == autoRestarts[i] && !run.values.empty() &&
               run.values.back() == autoRestarts[i], "... %s when the cycle ends, WAVEDIG_RUN %d published",
               autoRestarts[i] ? "running again" : "stopped", autoRestarts[i]);
    }

    struct Case { int running; int status; };
    // The stop needs both conditions, running in the driver and idle on the board. A scan still
    // active on the board and a digitizer already stopped are the two cases with only one of them.
    const Case untouched[] = {{1, 1}, {0, 0}};
    for (size_t i = 0; i < 2; i++) {
        cbFakeReset();
        driver->waveDigRunning_ = untouched[i].running;
        fakeQueue(CBF_GetIOStatus, 0, 0, 0, 0);
        fakeQueue(CBF_GetIOStatus, 0, untouched[i].status, 0, 0);
        driver->pollCycle(state);
        testOk(fakeCalls(CBF_StopIOBackground).empty() && driver->waveDigRunning_ == untouched[i].running,
               "running %d, status %d: no stop", untouched[i].running, untouched[i].status);
    }
    driver->waveDigRunning_ = 0;
    cbFakeReset();
}

static void testTimeAxis()
{
    HeldLock held(driver);
    ArrayMonitor<epicsFloat32> timeAxis(driver, "WAVEDIG_TIME_WF", 0);
    recordWrite(driver, "WAVEDIG_DWELL", 0, 0.001);
    recordWrite(driver, "WAVEDIG_NUM_POINTS", 0, 5);
    // Element i is i x dwell, calculated in double and then narrowed to float, and the expected
    // values are narrowed the same way so that they can be compared exactly.
    const std::vector<float> expected = {0, (float)0.001, (float)0.002, (float)(3 * 0.001), (float)0.004};
    // Either write rebuilds the axis, hence two arrays. The first still has the number of points
    // left by an earlier test, so only the second is compared.
    testOk(timeAxis.arrays.size() == 2 && timeAxis.arrays[1] == expected,
           "5 points of 0.001 s: 0, 0.001 .. 0.004 as 32-bit floats, 5 elements");
    recordWrite(driver, "WAVEDIG_DWELL", 0, 0.5);
    testOk(timeAxis.arrays.size() == 3 && timeAxis.arrays[2].size() == 5 && timeAxis.arrays[2][4] == 2.0f,
           "a new dwell rebuilds it");
    recordWrite(driver, "WAVEDIG_NUM_POINTS", 0, 5000);
    // 5000 points are cut to 2000, so the last element is 1999 x 0.5 = 999.5, which a float holds
    // exactly.
    testOk(timeAxis.arrays.back().size() == (size_t)maxPoints && timeAxis.arrays.back().back() == (float)(1999 * 0.5),
           "points beyond the array: an axis as long as the array");
    // An axis is still published, with no elements, instead of the write being passed over.
    recordWrite(driver, "WAVEDIG_NUM_POINTS", 0, -2);
    testOk(timeAxis.arrays.back().empty(), "negative points: an empty axis");
}

static void testReadFloat64Array()
{
    HeldLock held(driver);
    // Each element holds its own index, so the last value delivered must be nIn - 1.
    for (int i = 0; i < maxPoints; i++)
        driver->waveDigChannelData_[15][i] = i;
    std::vector<double> read(5000);
    struct Case { epicsInt32 numPoints; size_t nElements, nIn; };
    // The result is the smallest of the room given, the points set and the array length: 100, then
    // 1000, then 2000. Negative points count as 0.
    const Case cases[] = {{1000, 100, 100}, {1000, 5000, 1000}, {3000, 5000, maxPoints}, {-5, 5000, 0}};
    Request atFifteen(driver, "WAVEDIG_VOLT_WF", 15);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        setInt("WAVEDIG_NUM_POINTS", c.numPoints);
        // An odd starting value shows whether the call has set the count; the refused reads below
        // must leave it alone.
        size_t nIn = 12345;
        asynStatus status = driver->readFloat64Array(atFifteen, read.data(), c.nElements, &nIn);
        testOk(status == asynSuccess && nIn == c.nIn && (nIn == 0 || read[nIn - 1] == nIn - 1),
               "points %d, room for %zu: %zu values of channel 15 (%zu)", c.numPoints, c.nElements, c.nIn, nIn);
    }

    TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
    // With address 0 silent, captured text must come from the request's own address. Declared
    // after the capture, so it puts the mask back before the capture ends.
    QuietAddress portsOwn(driver, 0);
    Request beyond(driver, "WAVEDIG_VOLT_WF", 16);
    size_t nIn = 12345;
    asynStatus status = driver->readFloat64Array(beyond, read.data(), read.size(), &nIn);
    std::string message = "USB1608G:readFloat64Array: ERROR: addr=16 max=15";
    testOk(status == asynError && nIn == 12345 && trace.text().find(message + "\n") != std::string::npos &&
           static_cast<asynUser *>(beyond)->errorMessage == message,
           "address 16: refused on the request's asynUser, nothing delivered, the reason in the request");

    // Address 1 is valid, so it is the parameter that gets refused. nIn still holds 12345 from the
    // read before, which failed as well.
    Request timeAxis(driver, "WAVEDIG_TIME_WF", 1);
    status = driver->readFloat64Array(timeAxis, read.data(), read.size(), &nIn);
    message = line("USB1608G:readFloat64Array: ERROR: unknown function=%d", driver->param("WAVEDIG_TIME_WF"));
    testOk(status == asynError && nIn == 12345 && trace.text().find(message + "\n") != std::string::npos &&
           static_cast<asynUser *>(timeAxis)->errorMessage == message,
           "the time axis' reason: refused as another reason");
}

MAIN(USB1608GWaveDigTest)
{
    // No fixed number of tests is announced, as many checks run in loops over tables; testDone()
    // reports what was run.
    testPlan(0);
    // Before the driver exists, so that publishing is already allowed when its poller starts.
    acceptInterrupts();
    driver = new TestUSB1608G("WAVEDIG", 0, maxPoints, 50);
    testOptionsWords();
    // The order matters in places: testQueue relies on channel 7 having no range yet, and each
    // test leaves its last settings to the next.
    testRate();
    testQueue();
    testBoardFailures();
    testMessageLevels();
    testRefusals();
    testUnsetSettings();
    testUnpacking();
    testPartialReadOut();
    testStopByWrite();
    testStopByPoller();
    testTimeAxis();
    testReadFloat64Array();
    return testDone();
}
