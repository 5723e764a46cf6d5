/* The poller's cycle against the recording fake: digital inputs stored on the
 * first cycle and on a change, counters every cycle (their 32 bits as they are),
 * the progress of both scans, the stop of a finished output scan, and the
 * publication of all 16 addresses. Each check runs its cycles itself, holding
 * the port's lock, so that the driver's own poller thread waits meanwhile. */
#include <string.h>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

// Shared by all the tests. Parameter values, flags and channel counts carry over from one test to
// the next, so each test sets what it depends on.
static TestUSB1608G *driver;

/* The poller's state as a fresh thread starts with it */
static TestUSB1608G::PollerState freshState()
{
    TestUSB1608G::PollerState state;
    memset(&state, 0, sizeof state);
    return state;
}

static const epicsUInt32 untouched = 0xDEAD;    /* a stored word no board input can produce */

// Overwrites all 32 stored bits without publishing. If the marker is still there after a cycle,
// that cycle did not store the inputs, even where storing would have written the same value as
// before.
static void markInputs()
{
    driver->setUIntDigitalParam(driver->param("DIGITAL_INPUT"), untouched, 0xFFFFFFFF);
}

/* One cycle in which the fake reads the digital inputs as given */
static void cycleWithInputs(TestUSB1608G::PollerState &state, int inputs)
{
    // The reply is queued right before the cycle that uses it. Callers must leave no older cbDIn
    // reply in the queue, or the cycle would read that one instead.
    fakeQueue(CBF_DIn, 0, inputs);
    driver->pollCycle(state);
}

static void testDigitalInputs()
{
    // A cycle of the driver's own thread would also use up queued replies and add to the recorded
    // calls, so the lock is taken before the fake is reset.
    HeldLock held(driver);
    cbFakeReset();
    TestUSB1608G::PollerState state = freshState();
    // The fresh state remembers inputs of 0 and the fake also reads 0, so nothing has changed.
    // Only this flag makes the first cycle store the word.
    driver->forceDigitalInputUpdate_ = 1;
    markInputs();
    DigitalMonitor published(driver, "DIGITAL_INPUT");
    cycleWithInputs(state, 0);
    testOk(storedDigital(driver, "DIGITAL_INPUT") == 0 && driver->forceDigitalInputUpdate_ == 0,
           "first cycle with the inputs at 0: 0 stored, the forced update done");
    testOk(published.values.size() == 1 && published.values[0] == 0, "... and published");
    markInputs();
    cycleWithInputs(state, 0);
    testOk(storedDigital(driver, "DIGITAL_INPUT") == untouched, "the next cycle with the inputs still at 0 stores nothing");

    // This cycle makes 0x05 the remembered value. The marker is set after it, so the 0x07 found
    // below can only come from the following cycle.
    cycleWithInputs(state, 0x05);
    markInputs();
    cycleWithInputs(state, 0x07);
    testOk(storedDigital(driver, "DIGITAL_INPUT") == 0x07, "inputs from 0x05 to 0x07: 0x07 stored");
    markInputs();
    cycleWithInputs(state, 0x07);
    testOk(storedDigital(driver, "DIGITAL_INPUT") == untouched, "the same value in the next cycle stores nothing");

    TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
    // Only a status is queued, with no input value, so the driver's result keeps what it held
    // before, here 0x07 from the last good cycle.
    cbFakeQueueStatus(CBF_DIn, CBW_ERR_BAD_BOARD);
    driver->pollCycle(state);
    cbFakeQueueStatus(CBF_DIn, CBW_ERR_BAD_BOARD);
    driver->pollCycle(state);
    char line[128];
    snprintf(line, sizeof line, "USB1608G:pollerThread: ERROR calling cbDIn, status=%d\n", CBW_ERR_BAD_BOARD);
    testOk(trace.text() == std::string(line) + line, "a failing cbDIn is reported once per cycle");
    testOk(storedDigital(driver, "DIGITAL_INPUT") == untouched, "... and, the result unchanged, nothing is stored");
    {
        // This third failure is silenced at address 0, so the captured text must still be the same
        // two lines as before it.
        QuietAddress portsOwn(driver, 0);
        cbFakeQueueStatus(CBF_DIn, CBW_ERR_BAD_BOARD);
        driver->pollCycle(state);
    }
    testOk(trace.text() == std::string(line) + line, "... on the port's own asynUser, silent when it is");
    cbFakeReset();
}

static void testCounters()
{
    HeldLock held(driver);
    cbFakeReset();
    TestUSB1608G::PollerState state = freshState();
    Int32Monitor counter1(driver, "COUNTER_VALUE", 1);
    // Replies of one kind are used in the order queued: 3 goes to counter 0 and 12 to counter 1.
    fakeQueue(CBF_CIn32, 0, 3);
    fakeQueue(CBF_CIn32, 0, 12);
    driver->pollCycle(state);
    epicsInt32 count0 = 0, count1 = 0;
    std::vector<cbFakeCall> calls = fakeCalls(CBF_CIn32);
    testOk(calls.size() == 2 && calls[0].arg[1] == 0 && calls[1].arg[1] == 1, "counters 0 and 1 read in turn");
    testOk(storedInt(driver, 0, "COUNTER_VALUE", &count0) && count0 == 3 &&
           storedInt(driver, 1, "COUNTER_VALUE", &count1) && count1 == 12,
           "counter 0's count at address 0, counter 1's at address 1");
    testOk(counter1.values.size() == 1 && counter1.values[0] == 12, "counter 1's count published at address 1");

    // A double holds every 32-bit count exactly. 4294967295 has all 32 bits set, which is -1 as a
    // signed value; 2147483648 has only the top bit set, which is the smallest epicsInt32.
    fakeQueue(CBF_CIn32, 0, 4294967295.0);
    fakeQueue(CBF_CIn32, 0, 2147483648.0);
    driver->pollCycle(state);
    storedInt(driver, 0, "COUNTER_VALUE", &count0);
    storedInt(driver, 1, "COUNTER_VALUE", &count1);
    testOk(count0 == -1 && count1 == -2147483647 - 1, "4294967295 is stored as -1, 2147483648 as -2147483648");

    TraceCapture trace(driver->portName, ASYN_TRACE_ERROR);
    // Both counters are read into one variable. The failed read of counter 1 writes nothing to it,
    // so counter 0's 40 is still there and is stored at address 1 as well.
    fakeQueue(CBF_CIn32, 0, 40);
    cbFakeQueueStatus(CBF_CIn32, CBW_ERR_BAD_COUNTER);
    driver->pollCycle(state);
    storedInt(driver, 0, "COUNTER_VALUE", &count0);
    storedInt(driver, 1, "COUNTER_VALUE", &count1);
    char line[128];
    snprintf(line, sizeof line, "USB1608G:pollerThread: ERROR calling cbCIn32, status=%d\n", CBW_ERR_BAD_COUNTER);
    testOk(trace.text() == line, "a failing cbCIn32 is reported");
    testOk(count0 == 40 && count1 == 40, "... and the result variable, as the library left it, stored all the same");
    cbFakeReset();
}

static void testProgress()
{
    // The expected point is index / chans + 1 in integer division. Index 9 over 2 channels gives 4
    // + 1 = 5, and 47 over 4 gives 11 + 1 = 12. Index -1 must give point 1, not 0.
    struct Case { int chans; int index; epicsInt32 point; };
    const Case cases[] = {
        {2, 9, 5}, {2, 0, 1}, {2, 1, 1}, {2, -1, 1}, {1, 99, 100}, {4, 47, 12},
        {0, 6, 7},      /* a channel count that should never be 0 is taken as 1 */
    };
    HeldLock held(driver);
    cbFakeReset();
    TestUSB1608G::PollerState state = freshState();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        driver->numWaveGenChans_ = driver->numWaveDigChans_ = c.chans;
        // The three values are the scan's status, its count and its index. The output scan is
        // examined first and takes the first reply; both scans get the same index, so one expected
        // point serves both.
        fakeQueue(CBF_GetIOStatus, 0, 1, 0, c.index);   /* output scan */
        fakeQueue(CBF_GetIOStatus, 0, 1, 0, c.index);   /* input scan */
        driver->pollCycle(state);
        epicsInt32 outPoint = 0, inPoint = 0;
        storedInt(driver, 0, "WAVEGEN_CURRENT_POINT", &outPoint);
        storedInt(driver, 0, "WAVEDIG_CURRENT_POINT", &inPoint);
        testOk(outPoint == c.point && inPoint == c.point, "index %d over %d channels: point %d (output %d, input %d)",
               c.index, c.chans, c.point, outPoint, inPoint);
    }
    // Back to one channel, as testFinishedOutputScan expects index 99 to give point 100.
    driver->numWaveGenChans_ = driver->numWaveDigChans_ = 1;
    // There was no reset inside the loop, so the record covers all the cases: two status reads in
    // each of 7 cycles make 14 calls.
    std::vector<cbFakeCall> calls = fakeCalls(CBF_GetIOStatus);
    testOk(calls.size() == 2 * sizeof cases / sizeof cases[0] && calls[0].arg[4] == CBW_FUNCTION_AOUT &&
           calls[1].arg[4] == CBW_FUNCTION_AIN, "the output scan is examined before the input scan");
    cbFakeReset();
}

/* The names of the calls of one cycle, in order */
static std::string cycleCalls()
{
    // Covers everything recorded since the last cbFakeReset, so it describes a single cycle only
    // if the caller reset the fake just before that cycle.
    std::string names;
    std::vector<cbFakeCall> calls = fakeCalls();
    for (size_t i = 0; i < calls.size(); i++)
        names += (i ? " " : "") + std::string(cbFakeCallName(calls[i].id));
    return names;
}

static void testFinishedOutputScan()
{
    HeldLock held(driver);
    TestUSB1608G::PollerState state = freshState();
    Int32Monitor run(driver, "WAVEGEN_RUN", 0);
    Int32Monitor point(driver, "WAVEGEN_CURRENT_POINT", 0);

    cbFakeReset();
    // The flag and the parameter are set by hand and no scan is started, so the record holds only
    // what the cycles call.
    driver->waveGenRunning_ = 1;
    driver->setIntegerParam(driver->param("WAVEGEN_RUN"), 1);
    fakeQueue(CBF_GetIOStatus, 0, 1, 100, 41);
    driver->pollCycle(state);
    testOk(driver->waveGenRunning_ == 1 && fakeCalls(CBF_StopIOBackground).empty(),
           "a running output scan whose status reads 1 is left running");

    // The first cycle published too: the run value 1 and, from index 41, a point of 42. Clearing
    // the monitors makes the size checks below count the next cycle alone.
    cbFakeReset();
    run.values.clear();
    point.values.clear();
    // Status 0 with index 99 describes a scan that has ended on its last point, 99 / 1 + 1 = 100.
    fakeQueue(CBF_GetIOStatus, 0, 0, 200, 99);
    driver->pollCycle(state);
    epicsInt32 stored = -1;
    cbFakeCall stop;
    testOk(driver->waveGenRunning_ == 0 && storedInt(driver, 0, "WAVEGEN_RUN", &stored) && stored == 0,
           "status 0 while running: the flag and WAVEGEN_RUN cleared");
    testOk(cbFakeFindCall(CBF_StopIOBackground, 0, &stop) == 0 && stop.arg[0] == 0 && stop.arg[1] == 2,
           "... cbStopIOBackground(board, 2) called");
    // The first cbGetIOStatus is for the output scan and the second for the input scan, so the
    // stop comes as soon as the end is seen and before the input scan is examined.
    testOk(cycleCalls() == "cbDIn cbCIn32 cbCIn32 cbGetIOStatus cbStopIOBackground cbGetIOStatus",
           "... between the two status reads: %s", cycleCalls().c_str());
    testOk(run.values.size() == 1 && run.values[0] == 0 && point.values.size() == 1 && point.values[0] == 100,
           "WAVEGEN_RUN 0 and the last point published together");

    cbFakeReset();
    // The parameter says 1 while waveGenRunning_ is still 0 from the cycle before. This shows that
    // the stop depends on the flag and not on WAVEGEN_RUN.
    driver->setIntegerParam(driver->param("WAVEGEN_RUN"), 1);
    fakeQueue(CBF_GetIOStatus, 0, 0, 200, 99);
    driver->pollCycle(state);
    testOk(fakeCalls(CBF_StopIOBackground).empty() && storedInt(driver, 0, "WAVEGEN_RUN", &stored) && stored == 1,
           "status 0 while not running: no stop, WAVEGEN_RUN unchanged");
    cbFakeReset();
}

static void testPublicationOfEveryAddress()
{
    HeldLock held(driver);
    cbFakeReset();
    TestUSB1608G::PollerState state = freshState();
    Int32Monitor analog9(driver, "ANALOG_IN_VALUE", 9);
    Int32Monitor analog15(driver, "ANALOG_IN_VALUE", 15);
    // setIntegerParam stores without calling the interrupt users, so the monitors stay empty until
    // the cycle publishes. Address 15 is the last of the 16, which catches a loop that ends too
    // early.
    driver->setIntegerParam(9, driver->param("ANALOG_IN_VALUE"), 4242);
    driver->setIntegerParam(15, driver->param("ANALOG_IN_VALUE"), 1515);
    driver->pollCycle(state);
    testOk(analog9.values.size() == 1 && analog9.values[0] == 4242 && analog15.values.size() == 1 &&
           analog15.values[0] == 1515, "values stored without publication at addresses 9 and 15 go out in the cycle");
    // Nothing new was stored at address 9, so its monitor must still hold the single value from
    // the first cycle.
    driver->pollCycle(state);
    testOk(analog9.values.size() == 1, "unchanged values are not published again");
}

MAIN(USB1608GPollerTest)
{
    // A plan of 0 means the number of checks is not fixed beforehand, so checks can be added
    // without keeping a count here.
    testPlan(0);
    // Comes before the driver is created and before any cycle, because the tests count what
    // reaches their interrupt users.
    acceptInterrupts();
    driver = new TestUSB1608G("POLLER");
    testDigitalInputs();
    testCounters();
    testProgress();
    testFinishedOutputScan();
    testPublicationOfEveryAddress();
    return testDone();
}
