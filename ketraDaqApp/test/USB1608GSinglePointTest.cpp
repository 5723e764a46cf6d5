/* The driver's single-point I/O against the recording fake: analog readings (two
 * conversions, the second decides), the raw bounds, and the digital direction and
 * output words (codes, masks, the direction word, the last board call decides). */
#include <memory>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

// Reads analog channels, asks for raw bounds and writes digital words through the driver, with the
// fake board answering from a queue. The tests compare the returned status and value, the stored
// and published parameters, the recorded calls and the trace. All of them use this one driver
// under its lock, so parameters stored by one test are still there in the next, and tests that
// depend on a stored word set it first. The output test without a direction has to run before any
// test that stores one.
static TestUSB1608G *driver;

/* One analog read at an address, the fake answering the two conversions as given */
static asynStatus readAnalog(int address, int status1, int count1, int status2, int count2, epicsInt32 *value)
{
    Request request(driver, "ANALOG_IN_VALUE", address);
    // Starts from an empty record, so that a caller can count the calls of this read alone. The
    // answers are then queued in the order of the conversions.
    cbFakeReset();
    fakeQueue(CBF_AIn, status1, count1);
    fakeQueue(CBF_AIn, status2, count2);
    return driver->readInt32(request, value);
}

// The counts 111 and 222 differ so that the result shows which conversion was used, and board 0,
// channel 3 and range 5 differ so that swapped arguments would be noticed.
static void testTwoConversions()
{
    HeldLock held(driver);
    driver->setIntegerParam(3, driver->param("ANALOG_IN_RANGE"), 5);
    Int32Monitor published(driver, "ANALOG_IN_VALUE", 3);
    epicsInt32 value = -7, stored = 0;
    asynStatus status = readAnalog(3, 0, 111, 0, 222, &value);

    std::vector<cbFakeCall> calls = fakeCalls();
    testOk(status == asynSuccess && value == 222, "channel 3: the second conversion's count 222 is returned");
    testOk(calls.size() == 2 && calls[0].id == CBF_AIn && calls[1].id == CBF_AIn,
           "two cbAIn calls and no other board call");
    // Argument 3 is the pointer the library writes the count through. Since both calls get the
    // same one, the second count overwrites the first.
    bool sameArgs = calls.size() == 2;
    for (size_t i = 0; i < calls.size(); i++)
        sameArgs = sameArgs && calls[i].arg[0] == 0 && calls[i].arg[1] == 3 && calls[i].arg[2] == 5 &&
                   calls[i].ptr[3] == calls[0].ptr[3];
    testOk(sameArgs, "both with board 0, channel 3, range 5 and the same result variable");
    testOk(storedInt(driver, 3, "ANALOG_IN_VALUE", &stored) && stored == 222, "222 stored at address 3");
    testOk(published.values.size() == 1 && published.values[0] == 222, "222 published at address 3");
}

// Only the status of the second conversion is returned, and the count is delivered and stored
// whatever that status is. The full-scale count 65535 would turn into -1 if it passed through a
// signed 16-bit variable.
static void testConversionStatuses()
{
    HeldLock held(driver);
    epicsInt32 value = 0, stored = 0;
    testOk(readAnalog(4, 0, 1, 0, 65535, &value) == asynSuccess && value == 65535,
           "a count of 65535 reads as 65535, not -1");
    testOk(readAnalog(4, CBW_ERR_BAD_RANGE, 1, 0, 900, &value) == asynSuccess && value == 900,
           "a failed first conversion goes unnoticed when the second succeeds");
    asynStatus status = readAnalog(4, 0, 901, CBW_ERR_BAD_RANGE, 77, &value);
    testOk(status == asynError && value == 77, "a failed second conversion is an error, its result still delivered");
    testOk(storedInt(driver, 4, "ANALOG_IN_VALUE", &stored) && stored == 77, "... and stored");
}

static void testDefaultRange()
{
    HeldLock held(driver);
    epicsInt32 value = 0;
    // No test stores a range for channel 9, so the read has to fall back on its default.
    readAnalog(9, 0, 1, 0, 2, &value);
    cbFakeCall call;
    testOk(cbFakeFindCall(CBF_AIn, -1, &call) == 0 && call.arg[2] == CBW_RANGE_BIP10V,
           "a channel with no range code yet is read on the +-10 V range");
}

// While a scan runs, a single reading leaves the board alone. The initial -5 would become 20 if
// the two queued conversions were made.
static void testDigitizerRunning()
{
    HeldLock held(driver);
    Int32Monitor published(driver, "ANALOG_IN_VALUE", 2);
    // Only the flag is set, and no scan is started. It is cleared again before the checks so that
    // later tests can read channels.
    driver->waveDigRunning_ = 1;
    epicsInt32 value = -5;
    asynStatus status = readAnalog(2, 0, 10, 0, 20, &value);
    driver->waveDigRunning_ = 0;
    testOk(status == asynSuccess && value == -5, "while the digitizer runs: success, the value untouched");
    testOk(cbFakeCallCount() == 0 && published.values.empty(), "... no board call and nothing published");
}

static void testOtherParametersAndAddresses()
{
    HeldLock held(driver);
    /* A value stored without publication goes out with the read's publication of its address */
    driver->setIntegerParam(1, driver->param("ANALOG_IN_RANGE"), 4);
    driver->setIntegerParam(1, driver->param("COUNTER_VALUE"), 12);
    Int32Monitor published(driver, "COUNTER_VALUE", 1);
    Request range(driver, "ANALOG_IN_RANGE", 1);
    epicsInt32 value = 0;
    cbFakeReset();
    testOk(driver->readInt32(range, &value) == asynSuccess && value == 4,
           "ANALOG_IN_RANGE reads its stored value through the base class");
    testOk(published.values.size() == 1 && published.values[0] == 12 && cbFakeCallCount() == 0,
           "... publishes its address and calls no board function");

    // No test here stores PULSE_COUNT, so the base class finds the parameter without a value.
    Request unset(driver, "PULSE_COUNT", 0);
    testOk(driver->readInt32(unset, &value) == asynError, "a parameter without a value reads as an error");

    // The analog inputs end at address 15, so 16 is the first address beyond them. The -3 shows
    // whether the read wrote to its result.
    Request beyond(driver, "ANALOG_IN_VALUE", 16);
    value = -3;
    testOk(driver->readInt32(beyond, &value) == asynError && value == -3 && cbFakeCallCount() == 0,
           "a read at address 16 is an error that touches nothing");
}

// The analog values have raw 16-bit bounds, 0 to 2^16 - 1 = 65535. The choice goes by the
// parameter and not by the address, so the output has the same bounds at address 7 as at address
// 1. Other parameters are refused.
static void testBounds()
{
    // For a refused parameter low and high are the values the variables had before the call, which
    // shows that an error leaves both untouched.
    struct Case { const char *drvInfo; int address; asynStatus status; epicsInt32 low, high; };
    const Case cases[] = {
        {"ANALOG_IN_VALUE", 0, asynSuccess, 0, 65535},
        {"ANALOG_IN_VALUE", 15, asynSuccess, 0, 65535},
        {"ANALOG_OUT_VALUE", 1, asynSuccess, 0, 65535},
        {"ANALOG_OUT_VALUE", 7, asynSuccess, 0, 65535},
        {"WAVEGEN_RUN", 0, asynError, -11, 22},
        {"ANALOG_IN_RANGE", 3, asynError, -11, 22},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        Request request(driver, c.drvInfo, c.address);
        // Set anew for each case, since a successful call overwrites them and a later refusal
        // could not be told from a success.
        epicsInt32 low = -11, high = 22;
        asynStatus status = driver->getBounds(request, &low, &high);
        testOk(status == c.status && low == c.low && high == c.high, "bounds of %s at address %d: %d .. %d",
               c.drvInfo, c.address, low, high);
    }
}

/* One digital write, the fake's calls of that write and what it traced */
struct DigitalWrite {
    asynStatus status;
    std::vector<cbFakeCall> calls;
    std::string trace;
};

static DigitalWrite writeDigital(const char *drvInfo, epicsUInt32 value, epicsUInt32 mask,
                                 const int *statuses = 0, int nStatuses = 0, int address = 0,
                                 int traceMask = ASYN_TRACE_ERROR | ASYN_TRACEIO_DRIVER)
{
    Request request(driver, drvInfo, address);
    TraceCapture trace(driver->portName, traceMask);
    /* At another address the port's own asynUser (address 0) is silenced: the write's
     * message must come on the request's */
    std::unique_ptr<QuietAddress> quiet(address != 0 ? new QuietAddress(driver, 0) : 0);
    cbFakeReset();
    // Each status is queued for both bit functions, because a direction write calls cbDConfigBit
    // and an output write cbDBitOut. The caller need not say which of them its word uses.
    for (int i = 0; i < nStatuses; i++) {
        cbFakeQueueStatus(CBF_DConfigBit, statuses[i]);
        cbFakeQueueStatus(CBF_DBitOut, statuses[i]);
    }
    DigitalWrite result;
    result.status = driver->writeUInt32Digital(request, value, mask);
    // Taken before the reset below, which empties the fake's record.
    result.calls = fakeCalls();
    result.trace = trace.text();
    // The statuses queued for the function this write did not call must not be left for a later
    // one.
    cbFakeReset();
    return result;
}

/* The calls as "bit:code" pairs, e.g. "0:1 1:1" */
static std::string bitCalls(const std::vector<cbFakeCall> &calls, cbFakeCallId id)
{
    // A call of another kind, board or port is written as its name with a question mark, for
    // example "cbDBitOut?". It makes the comparison fail and names the unexpected call in the
    // output.
    std::string text;
    for (size_t i = 0; i < calls.size(); i++) {
        char pair[32];
        if (calls[i].id != id || calls[i].arg[0] != 0 || calls[i].arg[1] != CBW_DIGITAL_PORT)
            snprintf(pair, sizeof pair, "%s?", cbFakeCallName(calls[i].id));
        else
            snprintf(pair, sizeof pair, "%d:%d", (int)calls[i].arg[2], (int)calls[i].arg[3]);
        text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return text;
}

static const char *ioLine = "USB1608G:writeUInt32Digital, port %s, wrote outValue=0x%x, value=0x%x, mask=0x%x, "
                            "direction=0x%x\n";

// status is passed with either format. The I/O line has no conversion for it, and printf ignores
// surplus arguments; only the error line prints it.
static std::string expectedLine(const char *format, epicsUInt32 outValue, epicsUInt32 value, epicsUInt32 mask,
                                epicsUInt32 direction, int status = 0)
{
    char line[256];
    snprintf(line, sizeof line, format, driver->portName, outValue, value, mask, direction, status);
    return line;
}

// With no direction stored the word counts as 0, which makes every bit an input, so no bit is
// driven.
static void testOutputBeforeDirection()
{
    HeldLock held(driver);
    DigitalWrite w = writeDigital("DIGITAL_OUTPUT", 0xFF, 0xFF);
    testOk(w.status == asynSuccess && w.calls.empty(),
           "an output write before any direction write drives no bit and succeeds");
    // outValue is 1 although nothing was sent: it is worked out for each bit, and bit 7 of 0xFF
    // comes last.
    testOk(w.trace == expectedLine(ioLine, 1, 0xff, 0xff, 0), "... tracing direction=0x0");
}

// A set bit makes an output, code 1, and a clear bit an input, code 2. With 0x0F and mask 0xFF,
// bits 0 to 3 get 1 and bits 4 to 7 get 2. Bits outside the mask are neither sent nor changed in
// the stored word.
static void testDirection()
{
    HeldLock held(driver);
    DigitalMonitor published(driver, "DIGITAL_DIRECTION");
    DigitalWrite w = writeDigital("DIGITAL_DIRECTION", 0x0F, 0xFF);
    testOk(w.status == asynSuccess, "direction 0x0F mask 0xFF succeeds");
    testOk(bitCalls(w.calls, CBF_DConfigBit) == "0:1 1:1 2:1 3:1 4:2 5:2 6:2 7:2",
           "eight cbDConfigBit calls in bit order: %s", bitCalls(w.calls, CBF_DConfigBit).c_str());
    testOk(storedDigital(driver, "DIGITAL_DIRECTION") == 0x0F && published.values.size() == 1 &&
           published.values[0] == 0x0F, "0x0F stored and published");
    // outValue=0x2 is bit 7's code. The line shows direction=0x0 although 0x0F is now stored,
    // because only an output write reports the stored direction word.
    testOk(w.trace == expectedLine(ioLine, 2, 0x0f, 0xff, 0), "trace: %s", w.trace.c_str());

    // Stored without a board call. The masked write that follows changes bit 0 alone, so 0xF0
    // becomes 0xF1.
    driver->setUIntDigitalParam(driver->param("DIGITAL_DIRECTION"), 0xF0, 0xFF);
    w = writeDigital("DIGITAL_DIRECTION", 0x01, 0x01);
    testOk(bitCalls(w.calls, CBF_DConfigBit) == "0:1", "direction 0x01 mask 0x01: one call, bit 0 code 1");
    testOk(storedDigital(driver, "DIGITAL_DIRECTION") == 0xF1, "the other stored bits keep their values");
    testOk(w.trace == expectedLine(ioLine, 2, 0x01, 0x01, 0), "outValue is bit 7's code although it was not sent");
}

// A bit is driven only if the mask selects it and the stored direction makes it an output. Bits
// that fail the second condition are still stored, and the write succeeds.
static void testOutput()
{
    HeldLock held(driver);
    // The full mask replaces the whole word, so bits 4 to 7 are inputs whatever the tests before
    // this one stored.
    driver->setUIntDigitalParam(driver->param("DIGITAL_DIRECTION"), 0x0F, 0xFFFFFFFF);
    DigitalWrite w = writeDigital("DIGITAL_OUTPUT", 0xFF, 0xFF);
    testOk(bitCalls(w.calls, CBF_DBitOut) == "0:1 1:1 2:1 3:1",
           "output 0xFF with direction 0x0F: bits 0 to 3 driven high: %s", bitCalls(w.calls, CBF_DBitOut).c_str());
    testOk(w.trace == expectedLine(ioLine, 1, 0xff, 0xff, 0xf), "trace: %s", w.trace.c_str());

    // 0x05 is 0101 in binary: bits 0 and 2 go high, bits 1 and 3 low.
    w = writeDigital("DIGITAL_OUTPUT", 0x05, 0x0F);
    testOk(bitCalls(w.calls, CBF_DBitOut) == "0:1 1:0 2:1 3:0", "levels follow the value's bits");

    // The writes above left bits set in this word, bit 7 among them. Clearing them first means
    // that 0x80 can only come from the next write.
    driver->setUIntDigitalParam(driver->param("DIGITAL_OUTPUT"), 0, 0xFF);
    w = writeDigital("DIGITAL_OUTPUT", 0x80, 0x80);
    testOk(w.status == asynSuccess && w.calls.empty(), "bit 7, an input: no board call, success");
    testOk(storedDigital(driver, "DIGITAL_OUTPUT") == 0x80 && w.trace == expectedLine(ioLine, 1, 0x80, 0x80, 0xf),
           "... bit 7 stored, outValue=0x1");
}

// 0x100 is bit 8, one above the eight bits the port drives, so it is stored and never reaches the
// board.
static void testUpperBitsAndInputWord()
{
    HeldLock held(driver);
    const char *words[] = {"DIGITAL_DIRECTION", "DIGITAL_OUTPUT"};
    for (int i = 0; i < 2; i++) {
        DigitalWrite w = writeDigital(words[i], 0x100, 0x100);
        // Only bit 8 is tested, because the lower bits still hold what earlier tests stored.
        testOk(w.status == asynSuccess && w.calls.empty() && (storedDigital(driver, words[i]) & 0x100),
               "%s mask 0x100: stored, no board call", words[i]);
    }
    DigitalMonitor published(driver, "DIGITAL_INPUT");
    // The two zeros mean that no statuses are queued. Address 5 makes writeDigital silence address
    // 0, so the trace checked below can only have come through the request.
    DigitalWrite w = writeDigital("DIGITAL_INPUT", 0x3C, 0xFF, 0, 0, 5);
    testOk(w.status == asynSuccess && w.calls.empty() && storedDigital(driver, "DIGITAL_INPUT") == 0x3C,
           "a DIGITAL_INPUT write at address 5 is stored at address 0, with no board call");
    testOk(published.values.size() == 1 && published.values[0] == 0x3C, "... and published");
    testOk(w.trace == expectedLine(ioLine, 0, 0x3c, 0xff, 0), "... and traced on the request's asynUser");
}

// Every bit's call overwrites the status of the one before, so a write reports only its last call.
// Three bits with one failure show both outcomes: {error, 0, 0} succeeds and {0, 0, error} fails.
static void testLastCallDecides()
{
    HeldLock held(driver);
    // All bits are made outputs, so that mask 0x07 leads to three calls, one for each queued
    // status.
    driver->setUIntDigitalParam(driver->param("DIGITAL_DIRECTION"), 0xFF, 0xFFFFFFFF);
    const int firstFails[] = {CBW_ERR_NOT_OUTPUT, 0, 0};
    DigitalWrite w = writeDigital("DIGITAL_OUTPUT", 0x07, 0x07, firstFails, 3);
    testOk(w.calls.size() == 3 && w.status == asynSuccess && w.trace == expectedLine(ioLine, 0, 0x07, 0x07, 0xff),
           "the first of three calls fails, the last two succeed: success and the I/O trace");

    const int lastFails[] = {0, 0, CBW_ERR_NOT_OUTPUT};
    // Cleared so that the 0x07 found afterwards must come from the failed write: the word is
    // stored and is not taken back when the board refuses.
    driver->setUIntDigitalParam(driver->param("DIGITAL_DIRECTION"), 0, 0xFFFFFFFF);
    w = writeDigital("DIGITAL_DIRECTION", 0x07, 0x07, lastFails, 3);
    const char *errorLine = "USB1608G:writeUInt32Digital, port %s, ERROR writing outValue=0x%x, value=0x%x, "
                            "mask=0x%x, direction=0x%x, status=%d\n";
    // outValue is 2 because bit 7 is clear in 0x07 and so has the input code, even though the
    // failed call was for bit 2.
    testOk(w.status == asynError && w.trace == expectedLine(errorLine, 2, 0x07, 0x07, 0, CBW_ERR_NOT_OUTPUT),
           "the last call fails: an error naming its status: %s", w.trace.c_str());
    testOk(storedDigital(driver, "DIGITAL_DIRECTION") == 0x07, "... the requested bits stay stored");

    const int fails[] = {CBW_ERR_BAD_BIT};
    // Each of the four writes captures a single trace level, so an empty trace at one level and
    // text at the other show where the message belongs.
    bool failureAtErrorOnly = writeDigital("DIGITAL_DIRECTION", 0x01, 0x01, fails, 1, 0, ASYN_TRACEIO_DRIVER)
                                  .trace.empty() &&
                              !writeDigital("DIGITAL_DIRECTION", 0x01, 0x01, fails, 1, 0, ASYN_TRACE_ERROR)
                                  .trace.empty();
    bool successAtIOOnly = writeDigital("DIGITAL_DIRECTION", 0x01, 0x01, 0, 0, 0, ASYN_TRACE_ERROR).trace.empty() &&
                           !writeDigital("DIGITAL_DIRECTION", 0x01, 0x01, 0, 0, 0, ASYN_TRACEIO_DRIVER).trace.empty();
    testOk(failureAtErrorOnly && successAtIOOnly, "a failure traces at ERROR only, a completed write at driver I/O only");
}

/* A failed conversion or digital write tells its client why: the operation, the board
 * library's text and status */
static void testErrorMessages()
{
    HeldLock held(driver);
    // The message is left in the request's own asynUser, so the request has to outlive the read.
    // readAnalog would destroy its request on return.
    Request read(driver, "ANALOG_IN_VALUE", 6);
    cbFakeReset();
    fakeQueue(CBF_AIn, 0, 1);
    // The refusal is queued for the second conversion, since a failure of the first is not
    // reported.
    fakeQueue(CBF_AIn, CBW_ERR_BAD_RANGE, 2);
    epicsInt32 value = 0;
    driver->readInt32(read, &value);
    std::string message = static_cast<asynUser *>(read)->errorMessage;
    testOk(message == "USB1608G:readInt32: ANALOG_IN_VALUE: range not supported, status=1003",
           "a refused conversion: \"%s\"", message.c_str());

    Request write(driver, "DIGITAL_OUTPUT", 0);
    // Bit 0 has to be an output: for an input no board call would be made, and the queued refusal
    // would not be met.
    driver->setUIntDigitalParam(driver->param("DIGITAL_DIRECTION"), 0x01, 0xFFFFFFFF);
    cbFakeReset();
    cbFakeQueueStatus(CBF_DBitOut, CBW_ERR_NOT_OUTPUT);
    // Called directly and not through writeDigital, for the same reason as the read above: the
    // request must still exist when its message is looked at.
    driver->writeUInt32Digital(write, 0x01, 0x01);
    message = static_cast<asynUser *>(write)->errorMessage;
    testOk(message == "USB1608G:writeUInt32Digital: DIGITAL_OUTPUT: digital bit is not an output, status=1013",
           "a refused digital write: \"%s\"", message.c_str());
    cbFakeReset();
}

MAIN(USB1608GSinglePointTest)
{
    // A plan of 0 leaves the number of tests open until testDone.
    testPlan(0);
    acceptInterrupts();
    driver = new TestUSB1608G("SINGLE_POINT");
    // Has to stay first: testDirection and the tests after it store a direction word, and from
    // then on the state without one cannot be reached on this driver.
    testOutputBeforeDirection();
    testTwoConversions();
    testConversionStatuses();
    testDefaultRange();
    testDigitizerRunning();
    testOtherParametersAndAddresses();
    testBounds();
    testDirection();
    testOutput();
    testUpperBitsAndInputWord();
    testLastCallDecides();
    testErrorMessages();
    return testDone();
}
