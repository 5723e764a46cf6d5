/* The driver's Int32 and Float64 writes against the recording fake: the frame
 * (address check, store first, publication of the written address, the traces at
 * their levels on the request's asynUser, the status) and the rows that go straight
 * to the board. */
#include <stdarg.h>
#include <stdio.h>
#include <memory>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

// The one driver that the helpers and tests share. MAIN creates it before the first test and
// nothing deletes it, so stored parameters and waveGenRunning_ carry over from test to test. A
// test that sets waveGenRunning_ must put it back to 0.
static TestUSB1608G *driver;

/* One write, with what the board saw, what was traced and what the request was told */
struct Write {
    asynStatus status;
    std::vector<cbFakeCall> calls;
    std::string trace;
    // Filled by writeInt alone. writeDouble leaves it empty, so an empty text there says nothing
    // about the request.
    std::string errorMessage;
};

// Both levels are captured by default, so an exact comparison of the trace also fails on an extra
// message at either level.
static const int bothLevels = ASYN_TRACE_ERROR | ASYN_TRACEIO_DRIVER;

/* The port's own asynUser (address 0) silenced for a write at another address: the write's
 * messages must come on the request's asynUser */
static QuietAddress *quietPortUser(int address)
{
    // At address 0 the request and the port's own asynUser share the address, and silencing it
    // would silence the messages under test, hence the null. The caller owns the object and has to
    // keep it alive until the write is over.
    return address != 0 ? new QuietAddress(driver, 0) : 0;
}

// Runs one Int32 write from a clean fake and copies the results out before the helpers go away.
// The caller must already hold the driver's lock, since the method is called directly and not
// through the asyn interface, which would take it.
static Write writeInt(const char *drvInfo, int address, epicsInt32 value, int boardStatus = 0,
                      int traceMask = bothLevels)
{
    Request request(driver, drvInfo, address);
    TraceCapture trace(driver->portName, traceMask);
    std::unique_ptr<QuietAddress> quiet(quietPortUser(address));
    cbFakeReset();
    // The status is queued for every kind of board call, so a test need not say which one it
    // expects. In the tests that expect no call, a nonzero status turns a stray call into a failed
    // write.
    for (int id = 0; id < CBF_NUM_CALLS; id++)
        cbFakeQueueStatus(static_cast<cbFakeCallId>(id), boardStatus);
    Write w;
    w.status = driver->writeInt32(request, value);
    w.calls = fakeCalls();
    w.trace = trace.text();
    // Copied here because the message belongs to the request's asynUser, which ends with this
    // function.
    w.errorMessage = static_cast<asynUser *>(request)->errorMessage;
    // The write uses at most a few of the queued statuses. The rest must not be left for the next
    // write.
    cbFakeReset();
    return w;
}

// The Float64 counterpart of writeInt. It queues no board status, so it suits writes expected to
// stay off the board or to be turned away by the address check.
static Write writeDouble(const char *drvInfo, int address, epicsFloat64 value, int traceMask = bothLevels)
{
    Request request(driver, drvInfo, address);
    TraceCapture trace(driver->portName, traceMask);
    std::unique_ptr<QuietAddress> quiet(quietPortUser(address));
    cbFakeReset();
    Write w;
    w.status = driver->writeFloat64(request, value);
    w.calls = fakeCalls();
    w.trace = trace.text();
    cbFakeReset();
    return w;
}

static std::string wroteInt(epicsInt32 value, int address)
{
    return line("USB1608G:writeInt32, port %s, wrote %d to address %d\n", driver->portName, value, address);
}

/* The write made exactly one board call, of that kind and with those arguments */
static bool oneCall(const Write &w, cbFakeCallId id, const std::vector<double> &args)
{
    // The argument count is compared before the values, so a missing or added argument fails, and
    // the loop never reads past what the call recorded. Exact comparison of doubles is sound here,
    // as a double holds every 32-bit integer exactly.
    if (w.calls.size() != 1 || w.calls[0].id != id || w.calls[0].nArgs != (int)args.size())
        return false;
    for (size_t i = 0; i < args.size(); i++)
        if (w.calls[0].arg[i] != args[i])
            return false;
    return true;
}

// Has to run before testCounterReset. The check that nothing is stored at address 0 relies on
// COUNTER_RESET never having been written there, and testCounterReset writes 77 to it.
static void testAddressBeyondPort()
{
    HeldLock held(driver);
    Int32Monitor published(driver, "COUNTER_RESET", 0);
    Write w = writeInt("COUNTER_RESET", 16, 1);
    epicsInt32 stored;
    testOk(w.status == asynError && w.calls.empty() && published.values.empty(),
           "writeInt32 at address 16: error, no board call, nothing published");
    // Only the driver's own prefix is searched for, so a message from a layer below would not fail
    // the test.
    testOk(w.trace.find("USB1608G:writeInt32") == std::string::npos, "... and no message of the driver's own");
    testOk(!storedInt(driver, 0, "COUNTER_RESET", &stored), "... and nothing stored");
    w = writeDouble("WAVEGEN_FREQ", 16, 1.5);
    testOk(w.status == asynError && w.trace.find("USB1608G:writeFloat64") == std::string::npos,
           "writeFloat64 at address 16: error without a message of its own");
}

static void testInt32ThatOnlyStore()
{
    const char *params[] = {
        "COUNTER_VALUE", "ANALOG_IN_VALUE", "ANALOG_IN_RANGE", "WAVEDIG_FIRST_CHAN", "WAVEDIG_NUM_CHANS",
        "WAVEDIG_CURRENT_POINT", "WAVEDIG_EXT_TRIGGER", "WAVEDIG_EXT_CLOCK", "WAVEDIG_CONTINUOUS",
        "WAVEDIG_AUTO_RESTART", "WAVEDIG_RETRIGGER", "WAVEDIG_BURST_MODE", "WAVEGEN_NUM_POINTS",
        "WAVEGEN_CURRENT_POINT", "WAVEGEN_RETRIGGER",
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof params / sizeof params[0]; i++) {
        int address = (int)(i % 3) * 7;     /* 0, 7, 14 */
        // Each parameter gets its own value, so one stored under a neighbour's index shows up. For
        // i = 4 the address is 7 and the value 1004.
        epicsInt32 value = 1000 + (int)i, stored = 0;
        Int32Monitor published(driver, params[i], address);
        // With a failing status queued, asynSuccess is itself a sign that the board was not asked.
        Write w = writeInt(params[i], address, value, CBW_ERR_BAD_BOARD);
        bool ok = w.status == asynSuccess && w.calls.empty() && w.trace == wroteInt(value, address) &&
                  storedInt(driver, address, params[i], &stored) && stored == value &&
                  published.values.size() == 1 && published.values[0] == value;
        testOk(ok, "%s at address %d only stores, publishes and traces the write", params[i], address);
    }
}

static void testFloat64ThatOnlyStore()
{
    const char *params[] = {
        "WAVEDIG_TOTAL_TIME", "WAVEGEN_FREQ", "WAVEGEN_DWELL", "WAVEGEN_TOTAL_TIME",
        "PULSE_PERIOD", "PULSE_WIDTH", "PULSE_DELAY",   /* the pulse generator is stopped */
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof params / sizeof params[0]; i++) {
        // Multiples of 0.125, here 0.125 to 0.875, are exact in binary and fit the six decimals of
        // %f, so both the stored value and the trace can be compared with ==.
        double value = 0.125 * (double)(i + 1), stored = 0;
        Write w = writeDouble(params[i], 2, value);
        std::string expected = line("USB1608G:writeFloat64, port %s, wrote %f to address %d\n",
                                    driver->portName, value, 2);
        // getDoubleParam must succeed as well as match, because a parameter never set reports an
        // error instead of a value.
        bool ok = w.status == asynSuccess && w.calls.empty() && w.trace == expected &&
                  driver->getDoubleParam(2, driver->param(params[i]), &stored) == asynSuccess && stored == value;
        testOk(ok, "%s at address 2 only stores and traces the write", params[i]);
    }
}

static void testCounterReset()
{
    HeldLock held(driver);
    Write w = writeInt("COUNTER_RESET", 1, 0);
    testOk(w.status == asynSuccess && oneCall(w, CBF_CLoad32, {0, 1, 0}),
           "0 written to COUNTER_RESET at address 1 loads counter 1 with 0");
    // The written number only triggers the load: the board gets 0, while the trace, like the
    // stored parameter, keeps the 77.
    w = writeInt("COUNTER_RESET", 0, 77);
    testOk(oneCall(w, CBF_CLoad32, {0, 0, 0}) && w.trace == wroteInt(77, 0),
           "77 at address 0 loads counter 0 with 0 as well");

    // asynPortDriver publishes only changed values. Address 1 holds 0 from the first write, so the
    // 5 below is a change and gives exactly one callback.
    Int32Monitor published(driver, "COUNTER_RESET", 1);
    w = writeInt("COUNTER_RESET", 1, 5, CBW_ERR_BAD_COUNTER);
    epicsInt32 stored;
    testOk(w.status == asynError &&
           w.trace == line("USB1608G:writeInt32, port %s, ERROR writing 5 to address 1, status=%d\n",
                           driver->portName, CBW_ERR_BAD_COUNTER),
           "a failing load: error, and the error trace names the board's status");
    testOk(storedInt(driver, 1, "COUNTER_RESET", &stored) && stored == 5 && published.values.size() == 1,
           "... the value still stored and published");
}

static void testBoardSettings()
{
    HeldLock held(driver);
    Write w = writeInt("TRIGGER_MODE", 0, CBW_TRIG_FALLING_EDGE);
    testOk(w.status == asynSuccess && oneCall(w, CBF_SetTrigger, {0, CBW_TRIG_FALLING_EDGE, 0, 0}),
           "TRIGGER_MODE: cbSetTrigger(board, type, 0, 0)");
    // Every byte of this value is nonzero and different, so a cut to 16 bits would leave 0x5678
    // and fail the comparison.
    w = writeInt("TRIGGER_MODE", 0, 0x12345678);
    testOk(oneCall(w, CBF_SetTrigger, {0, 0x12345678, 0, 0}), "... with the full 32-bit value");
    w = writeInt("TRIGGER_MODE", 0, 9, CBW_ERR_BAD_TRIGGER);
    testOk(w.status == asynError, "... whose failure fails the write");

    w = writeInt("WAVEDIG_TRIGGER_COUNT", 0, 250);
    testOk(w.status == asynSuccess && oneCall(w, CBF_SetConfig, {2, 0, 0, 219, 250}),
           "WAVEDIG_TRIGGER_COUNT: cbSetConfig(2, board, 0, 219, value)");
    w = writeInt("WAVEGEN_TRIGGER_COUNT", 0, 250);
    testOk(w.status == asynSuccess && oneCall(w, CBF_SetConfig, {2, 0, 0, 284, 250}),
           "WAVEGEN_TRIGGER_COUNT: cbSetConfig(2, board, 0, 284, value)");
    // Address 3 does not appear among the arguments, unlike with the counters and analog outputs,
    // where it picks the channel. The -1 goes through unclamped: judging it is left to the board.
    w = writeInt("WAVEGEN_TRIGGER_COUNT", 3, -1, CBW_ERR_BAD_CONFIG);
    testOk(w.status == asynError && oneCall(w, CBF_SetConfig, {2, 0, 0, 284, -1}),
           "... at any address, the board's refusal failing the write");
}

static void testAnalogOut()
{
    HeldLock held(driver);
    // 40000 is above 32767, so passing it through a signed 16-bit type would turn it into -25536.
    Write w = writeInt("ANALOG_OUT_VALUE", 1, 40000);
    testOk(w.status == asynSuccess && oneCall(w, CBF_AOut, {0, 1, 1, 40000}) && w.trace == wroteInt(40000, 1),
           "ANALOG_OUT_VALUE at address 1: cbAOut(board, 1, 1, value)");
    w = writeInt("ANALOG_OUT_VALUE", 5, 10, CBW_ERR_BAD_CHANNEL);
    testOk(w.status == asynError && oneCall(w, CBF_AOut, {0, 5, 1, 10}),
           "at address 5 the channel passed is 5, and the board's status decides");

    // Only the flag is set, no generator is started, so an empty call list speaks for the write
    // alone.
    driver->waveGenRunning_ = 1;
    Int32Monitor published(driver, "ANALOG_OUT_VALUE", 0);
    // The queued board status is 0, so the error can only come from the driver's own refusal.
    w = writeInt("ANALOG_OUT_VALUE", 0, 1234);
    epicsInt32 stored;
    testOk(w.status == asynError && w.calls.empty(), "while the generator runs: refused, no board call");
    testOk(w.trace == "USB1608G:writeInt32: ERROR cannot write analog outputs while waveform generator is running.\n",
           "... with the refusal message alone: %s", w.trace.c_str());
    testOk(published.values.empty() && storedInt(driver, 0, "ANALOG_OUT_VALUE", &stored) && stored == 1234,
           "... the value stored but not published");
    driver->waveGenRunning_ = 0;
    // The refused write stored 1234 without running the callbacks, so the change is still pending.
    // Writing the same number again is no new change, yet this write's callbacks deliver the
    // pending one, and the monitor counts one value.
    w = writeInt("ANALOG_OUT_VALUE", 0, 1234);
    testOk(w.status == asynSuccess && oneCall(w, CBF_AOut, {0, 0, 1, 1234}) && published.values.size() == 1,
           "once the generator has stopped the same write reaches the board and is published");
}

/* Completed writes trace at the driver-I/O level only; failures and the refusal at ERROR only */
static void testTraceLevels()
{
    HeldLock held(driver);
    const std::string wrote = wroteInt(2, 3);
    const std::string failed = line("USB1608G:writeInt32, port %s, ERROR writing 2 to address 3, status=%d\n",
                                    driver->portName, CBW_ERR_BAD_TRIGGER);
    // The expected text is held by reference, so the table points at named strings that outlive
    // it. That is also why the empty text has a variable.
    struct Case { int mask; int boardStatus; const std::string &expected; };
    const std::string none;
    // Both outcomes are crossed with both masks: each message has to appear at its own level and
    // be absent at the other.
    const Case cases[] = {
        {ASYN_TRACEIO_DRIVER, 0, wrote}, {ASYN_TRACE_ERROR, 0, none},
        {ASYN_TRACE_ERROR, CBW_ERR_BAD_TRIGGER, failed}, {ASYN_TRACEIO_DRIVER, CBW_ERR_BAD_TRIGGER, none},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        // Value and address are the same in all four rounds, so the trace must not depend on the
        // stored value having changed.
        Write w = writeInt("TRIGGER_MODE", 3, 2, c.boardStatus, c.mask);
        testOk(w.trace == c.expected, "writeInt32 with board status %d, trace mask 0x%x: \"%s\"", c.boardStatus,
               c.mask, w.trace.c_str());
    }
    std::string wroteDouble = line("USB1608G:writeFloat64, port %s, wrote %f to address %d\n", driver->portName,
                                   2.5, 3);
    testOk(writeDouble("WAVEGEN_FREQ", 3, 2.5, ASYN_TRACEIO_DRIVER).trace == wroteDouble &&
           writeDouble("WAVEGEN_FREQ", 3, 2.5, ASYN_TRACE_ERROR).trace.empty(),
           "writeFloat64 traces a completed write at the driver-I/O level only");

    driver->waveGenRunning_ = 1;
    Write atError = writeInt("ANALOG_OUT_VALUE", 3, 5, 0, ASYN_TRACE_ERROR);
    Write atIO = writeInt("ANALOG_OUT_VALUE", 3, 5, 0, ASYN_TRACEIO_DRIVER);
    driver->waveGenRunning_ = 0;
    testOk(atError.trace == "USB1608G:writeInt32: ERROR cannot write analog outputs while waveform generator is "
                            "running.\n" && atIO.trace.empty(), "the refusal traces at ERROR only");
}

/* A failed write tells its client why: the operation, the board library's text and status */
static void testErrorMessages()
{
    struct Case { const char *drvInfo; int address; epicsInt32 value; int boardStatus; const char *expected; };
    // The numbers are spelled out in the expected texts, which ties the constants to 1016 and
    // 1002. Status 4242 has no text of its own and must still reach the client as a number. The
    // last row is a successful write, which leaves the message empty.
    const Case cases[] = {
        {"TRIGGER_MODE", 0, 9, CBW_ERR_BAD_TRIGGER,
         "USB1608G:writeInt32: TRIGGER_MODE: invalid trigger type, status=1016"},
        {"ANALOG_OUT_VALUE", 5, 10, CBW_ERR_BAD_CHANNEL,
         "USB1608G:writeInt32: ANALOG_OUT_VALUE: invalid analog channel, status=1002"},
        {"COUNTER_RESET", 1, 0, 4242, "USB1608G:writeInt32: COUNTER_RESET: unknown error code, status=4242"},
        {"TRIGGER_MODE", 0, 1, 0, ""},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        Write w = writeInt(c.drvInfo, c.address, c.value, c.boardStatus);
        testOk(w.errorMessage == c.expected, "%s with board status %d: \"%s\"", c.drvInfo, c.boardStatus,
               w.errorMessage.c_str());
    }
    // The refusal involves no board call, so its message ends without a status. It names the
    // parameter, which the traced version does not.
    driver->waveGenRunning_ = 1;
    Write refused = writeInt("ANALOG_OUT_VALUE", 0, 5);
    driver->waveGenRunning_ = 0;
    testOk(refused.errorMessage ==
               "USB1608G:writeInt32: ANALOG_OUT_VALUE: cannot write analog outputs while waveform generator is running",
           "the refusal while the generator runs: \"%s\"", refused.errorMessage.c_str());
}

MAIN(USB1608GWriteTest)
{
    testPlan(0);
    // asynPortDriver runs no parameter callbacks until interrupts are accepted, so without this
    // the tests that count published values would see none.
    acceptInterrupts();
    driver = new TestUSB1608G("WRITE");
    // First, while COUNTER_RESET is still undefined at address 0.
    testAddressBeyondPort();
    testInt32ThatOnlyStore();
    testFloat64ThatOnlyStore();
    testCounterReset();
    testBoardSettings();
    testAnalogOut();
    testTraceLevels();
    testErrorMessages();
    return testDone();
}
