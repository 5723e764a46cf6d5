/* The driver's construction against the recording fake: the port's interfaces and
 * flags, its 56 parameters, their indexes and types on every address, the initial
 * values, the members and zeroed
 * buffers, the poller thread, report, and the configuration command with its
 * refusals (missing name, bad sizes, a name in use, buffers that cannot be had). The tests
 * see the driver through TestUSB1608G views, never through a subclass. */
#include <stdio.h>
#include <string.h>

#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <iocsh.h>
#include <epicsExport.h>
#include <testMain.h>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

extern "C" {
// The pointer variable that the driver's registrar export defines. Its name must match that export
// exactly. testConfigCommand calls through it, because this test runs no generated registration
// that would make the shell command known.
epicsShareExtern REGISTRAR pvar_func_registerUSB1608GConfigCommand;
}

// A row's position is the index the parameter must have, so the order matters: testParameters
// compares the two directly. ANALOG_OUT_VALUE, with 27 rows before it, must be parameter 27. The
// type column also decides which getter testInitialValues reads a parameter with. One row too many
// does not compile, but one too few leaves a null name at the end.
static const struct { const char *drvInfo; asynParamType type; } parameterTable[USB1608G_NUM_PARAMS] = {
    {"PULSE_RUN", asynParamInt32}, {"PULSE_PERIOD", asynParamFloat64}, {"PULSE_WIDTH", asynParamFloat64},
    {"PULSE_DELAY", asynParamFloat64}, {"PULSE_COUNT", asynParamInt32}, {"PULSE_IDLE_STATE", asynParamInt32},
    {"COUNTER_VALUE", asynParamInt32}, {"COUNTER_RESET", asynParamInt32}, {"ANALOG_IN_VALUE", asynParamInt32},
    {"ANALOG_IN_RANGE", asynParamInt32}, {"WAVEDIG_DWELL", asynParamFloat64},
    {"WAVEDIG_TOTAL_TIME", asynParamFloat64}, {"WAVEDIG_FIRST_CHAN", asynParamInt32},
    {"WAVEDIG_NUM_CHANS", asynParamInt32}, {"WAVEDIG_NUM_POINTS", asynParamInt32},
    {"WAVEDIG_CURRENT_POINT", asynParamInt32}, {"WAVEDIG_EXT_TRIGGER", asynParamInt32},
    {"WAVEDIG_EXT_CLOCK", asynParamInt32}, {"WAVEDIG_CONTINUOUS", asynParamInt32},
    {"WAVEDIG_AUTO_RESTART", asynParamInt32}, {"WAVEDIG_RETRIGGER", asynParamInt32},
    {"WAVEDIG_TRIGGER_COUNT", asynParamInt32}, {"WAVEDIG_BURST_MODE", asynParamInt32},
    {"WAVEDIG_RUN", asynParamInt32}, {"WAVEDIG_TIME_WF", asynParamFloat32Array},
    {"WAVEDIG_READ_WF", asynParamInt32}, {"WAVEDIG_VOLT_WF", asynParamFloat64Array},
    {"ANALOG_OUT_VALUE", asynParamInt32}, {"WAVEGEN_FREQ", asynParamFloat64}, {"WAVEGEN_DWELL", asynParamFloat64},
    {"WAVEGEN_TOTAL_TIME", asynParamFloat64}, {"WAVEGEN_NUM_POINTS", asynParamInt32},
    {"WAVEGEN_CURRENT_POINT", asynParamInt32}, {"WAVEGEN_INT_DWELL", asynParamFloat64},
    {"WAVEGEN_USER_DWELL", asynParamFloat64}, {"WAVEGEN_INT_NUM_POINTS", asynParamInt32},
    {"WAVEGEN_USER_NUM_POINTS", asynParamInt32}, {"WAVEGEN_EXT_TRIGGER", asynParamInt32},
    {"WAVEGEN_EXT_CLOCK", asynParamInt32}, {"WAVEGEN_CONTINUOUS", asynParamInt32},
    {"WAVEGEN_RETRIGGER", asynParamInt32}, {"WAVEGEN_TRIGGER_COUNT", asynParamInt32},
    {"WAVEGEN_RUN", asynParamInt32}, {"WAVEGEN_USER_TIME_WF", asynParamFloat32Array},
    {"WAVEGEN_INT_TIME_WF", asynParamFloat32Array}, {"WAVEGEN_WAVE_TYPE", asynParamInt32},
    {"WAVEGEN_ENABLE", asynParamInt32}, {"WAVEGEN_AMPLITUDE", asynParamFloat64},
    {"WAVEGEN_OFFSET", asynParamFloat64}, {"WAVEGEN_PULSE_WIDTH", asynParamFloat64},
    {"WAVEGEN_INT_WF", asynParamFloat32Array}, {"WAVEGEN_USER_WF", asynParamFloat32Array},
    {"TRIGGER_MODE", asynParamInt32}, {"DIGITAL_DIRECTION", asynParamUInt32Digital},
    {"DIGITAL_INPUT", asynParamUInt32Digital}, {"DIGITAL_OUTPUT", asynParamUInt32Digital},
};

// Counts mismatches over all 16 x 56 = 896 address and parameter pairs and reports each total in a
// single test, so a failure says how many pairs are wrong but not which.
static void testParameters(TestUSB1608G *driver)
{
    int misplaced = 0, wrongType = 0, numParams = 0;
    for (int list = 0; list < USB1608G_MAX_ADDR; list++) {
        for (int i = 0; i < USB1608G_NUM_PARAMS; i++) {
            // Neither start value can match a row. The statuses of the two lookups are not looked
            // at: one that leaves its output untouched is counted as a mismatch.
            int index = -1;
            asynParamType type = asynParamNotDefined;
            driver->findParam(list, parameterTable[i].drvInfo, &index);
            driver->getParamType(list, i, &type);
            misplaced += index != i;
            wrongType += type != parameterTable[i].type;
        }
    }
    // The loop asks only for names in the table, so a parameter added to the driver behind the
    // last row would go unnoticed without this count, taken at the last address.
    driver->getNumParams(15, &numParams);
    testOk(misplaced == 0 && numParams == USB1608G_NUM_PARAMS,
           "the 56 parameters in their order on all 16 addresses (%d misplaced)", misplaced);
    testOk(wrongType == 0, "each with its type (%d wrong)", wrongType);
    testOk(driver->param("PULSE_RUN") == 0 && driver->param("ANALOG_OUT_VALUE") == 27 &&
           driver->param("DIGITAL_OUTPUT") == 55, "PULSE_RUN is 0, ANALOG_OUT_VALUE 27, DIGITAL_OUTPUT 55");
}

/* Whether a scalar parameter is one that the poller sets on its first cycle, at that address */
static bool setByPoller(const char *drvInfo, int address)
{
    // Addresses 0 and 1 stand for the two counters. From address 2 on the answer is false, so a
    // count stored there is reported as an unexpected value.
    if (!strcmp(drvInfo, "COUNTER_VALUE"))
        return address <= 1;
    return address == 0 && (!strcmp(drvInfo, "DIGITAL_INPUT") || !strcmp(drvInfo, "WAVEGEN_CURRENT_POINT") ||
                            !strcmp(drvInfo, "WAVEDIG_CURRENT_POINT"));
}

// Checks the six parameters that start with a value, then walks all the others and expects
// asynParamUndefined. What the poller sets is left out altogether, since whether its first cycle
// has already run depends on timing.
static void testInitialValues(TestUSB1608G *driver)
{
    const char *ones[] = {"WAVEGEN_USER_NUM_POINTS", "WAVEGEN_INT_NUM_POINTS", "WAVEDIG_NUM_POINTS"};
    const char *zeros[] = {"PULSE_RUN", "WAVEDIG_RUN", "WAVEGEN_RUN"};
    HeldLock held(driver);
    for (int i = 0; i < 3; i++) {
        // Each variable starts at the opposite of the expected value, so a read that stores
        // nothing cannot pass.
        epicsInt32 one = 0, zero = 1;
        testOk(storedInt(driver, 0, ones[i], &one) && one == 1, "%s is 1 at address 0", ones[i]);
        testOk(storedInt(driver, 0, zeros[i], &zero) && zero == 0, "%s is 0 at address 0", zeros[i]);
    }
    int withValue = 0;
    for (int list = 0; list < USB1608G_MAX_ADDR; list++) {
        for (int i = 0; i < USB1608G_NUM_PARAMS; i++) {
            const char *name = parameterTable[i].drvInfo;
            // Only address 0 gets the initial values. The same six parameters at addresses 1 to 15
            // go on to the check below and must be undefined there.
            bool initial = list == 0 && (i == driver->param(ones[0]) || i == driver->param(ones[1]) ||
                                         i == driver->param(ones[2]) || i == driver->param(zeros[0]) ||
                                         i == driver->param(zeros[1]) || i == driver->param(zeros[2]));
            if (initial || setByPoller(name, list))
                continue;
            epicsInt32 ival;
            epicsUInt32 uval;
            double dval;
            asynStatus status = asynParamUndefined;
            // The getter has to fit the type: asyn answers a read of the wrong type with
            // asynParamWrongType, which the count below would take for a value.
            switch (parameterTable[i].type) {
            case asynParamInt32: status = driver->getIntegerParam(list, i, &ival); break;
            case asynParamUInt32Digital: status = driver->getUIntDigitalParam(list, i, &uval, 0xFFFFFFFF); break;
            case asynParamFloat64: status = driver->getDoubleParam(list, i, &dval); break;
            // Array parameters keep no value in the parameter library. This continue belongs to
            // the inner for loop, so it also skips the count after the switch.
            default: continue;
            }
            withValue += status != asynParamUndefined;
        }
    }
    testOk(withValue == 0, "every other scalar parameter of every address has no value (%d have one)", withValue);
}

// The length is in bytes, not elements, so callers multiply by the element size: 1600 doubles are
// 12800 bytes. A floating-point -0.0 would not pass, as its sign bit is set; a length of 0 does.
static bool allZero(const void *data, size_t bytes)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < bytes; i++)
        if (p[i])
            return false;
    return true;
}

// The expected numbers follow from the arguments MAIN constructs the driver with: board 4, 100
// input points and 50 output points. Change them together.
static void testMembersAndBuffers(TestUSB1608G *driver)
{
    HeldLock held(driver);
    testOk(driver->boardNumber_ == 4 && driver->maxInputPoints_ == 100 && driver->maxOutputPoints_ == 50,
           "board number and capacities as configured");
    testOk(driver->pollPeriod_ == 0.01 && driver->numWaveGenChans_ == 1 && driver->numWaveDigChans_ == 1 &&
           !driver->pulseGenRunning_ && !driver->waveGenRunning_ && !driver->waveDigRunning_,
           "poll period 0.01 s, channel counts 1, nothing running");
    // The per-point buffers hold 100 or 50 elements. The scan buffers hold every channel: 16 x 100
    // = 1600 doubles for input and 2 x 50 = 100 16-bit values for output.
    bool zero = allZero(driver->waveDigTimeAxis_, 100 * sizeof(float)) &&
                allZero(driver->waveGenUserTimeAxis_, 50 * sizeof(float)) &&
                allZero(driver->waveGenIntTimeAxis_, 50 * sizeof(float)) &&
                allZero(driver->waveDigScanBuffer_, 1600 * sizeof(double)) &&
                allZero(driver->waveGenScanBuffer_, 100 * sizeof(uint16_t));
    for (int chan = 0; chan < USB1608G_NUM_INPUT_CHANNELS; chan++)
        zero = zero && allZero(driver->waveDigChannelData_[chan], 100 * sizeof(double));
    for (int chan = 0; chan < USB1608G_NUM_OUTPUT_CHANNELS; chan++)
        zero = zero && allZero(driver->waveGenIntWaveform_[chan], 50 * sizeof(float)) &&
               allZero(driver->waveGenUserWaveform_[chan], 50 * sizeof(float));
    testOk(zero, "every buffer holds zeros at its full capacity");
}

/* What the port offers asyn: its interfaces, which of them are interrupt sources, and its flags */
static void testPortRegistration()
{
    struct Interface { const char *type; bool offered, interrupts; };
    const Interface interfaces[] = {
        {asynCommonType, true, false},          {asynDrvUserType, true, false},
        {asynInt32Type, true, true},            {asynUInt32DigitalType, true, true},
        {asynFloat64Type, true, true},          {asynInt32ArrayType, true, true},
        {asynFloat32ArrayType, true, true},     {asynFloat64ArrayType, true, true},
        {asynOptionType, false, false},         {asynOctetType, false, false},
        {asynInt8ArrayType, false, false},      {asynInt16ArrayType, false, false},
    };
    // This asynUser has no callbacks because nothing is queued on it; it only identifies the port
    // in the queries below.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    pasynManager->connectDevice(pasynUser, "CONSTRUCT", 0);
    std::string wrong;
    for (size_t i = 0; i < sizeof interfaces / sizeof interfaces[0]; i++) {
        const Interface &c = interfaces[i];
        void *interruptPvt = 0;
        bool offered = pasynManager->findInterface(pasynUser, c.type, 1) != NULL;
        // Finding an interface does not show that it can deliver interrupts. This second query
        // succeeds only for a type that was registered as an interrupt source, so the two columns
        // are tested independently.
        bool interrupts = pasynManager->getInterruptPvt(pasynUser, c.type, &interruptPvt) == asynSuccess;
        if (offered != c.offered || interrupts != c.interrupts)
            wrong += std::string(" ") + c.type;
    }
    testOk(wrong.empty(), "eight interfaces, all but asynCommon and asynDrvUser interrupt sources (wrong:%s)",
           wrong.c_str());
    // All three start at 0, so a query that fails counts as a missing flag.
    int multiDevice = 0, canBlock = 0, autoConnect = 0;
    pasynManager->isMultiDevice(pasynUser, "CONSTRUCT", &multiDevice);
    pasynManager->canBlock(pasynUser, &canBlock);
    pasynManager->isAutoConnect(pasynUser, &autoConnect);
    testOk(multiDevice && canBlock && autoConnect, "the port has addresses, may block and connects by itself");
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
}

// Must run before a later test resets the fake, because it looks up the first allocation of each
// kind, made while CONSTRUCT was built. The 100 expected for output is 2 x 50 output points; that
// it equals the input capacity is a coincidence.
static void testBoardBuffers()
{
    cbFakeCall scaled, counts;
    testOk(cbFakeFindCall(CBF_ScaledWinBufAlloc, 0, &scaled) == 0 && scaled.arg[0] == 1600,
           "the input scan buffer: 16 values per input point");
    testOk(cbFakeFindCall(CBF_WinBufAlloc, 0, &counts) == 0 && counts.arg[0] == 100,
           "the output scan buffer: 2 values per output point");
}

/* Whether the fake has seen the poller of a board read its digital inputs */
static bool pollerPolls(int board)
{
    // Ten poll periods of 0.01 s, time enough for a running poller to be recorded. Pollers of
    // ports made earlier keep adding calls, so the result depends on the board number, and each
    // port here is given a different one.
    epicsThreadSleep(0.1);
    std::vector<cbFakeCall> calls = fakeCalls(CBF_DIn);
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i].arg[0] == board)
            return true;
    return false;
}

/* A new thread is known by name only once it has started running */
static epicsThreadId findThread(const char *name)
{
    epicsThreadId id = 0;
    // Gives up after 500 tries of 0.01 s, about 5 s, and then returns 0.
    for (int tries = 0; !id && tries < 500; tries++) {
        id = epicsThreadGetId(name);
        if (!id)
            epicsThreadSleep(0.01);
    }
    return id;
}

static void testPollerThread()
{
    // The lookup is by name alone, so this runs while CONSTRUCT is the only port the test has
    // made; testConfigCommand then adds more.
    epicsThreadId poller = findThread("USB1608GPoller");
    testOk(poller != 0 && epicsThreadGetPriority(poller) == epicsThreadPriorityLow,
           "thread USB1608GPoller runs at low priority");
    testOk(pollerPolls(4), "and polls the board");
}

// Returns what report prints, by way of a temporary file that disappears when closed. testReport
// calls this with the lock already held, so the lock taken here must be one that the same thread
// can take again.
static std::string reportOf(TestUSB1608G *driver, int details)
{
    FILE *fp = tmpfile();
    {
        HeldLock held(driver);
        driver->report(fp, details);
    }
    std::string text;
    rewind(fp);
    // The character is kept as an int so that EOF stays distinct from every byte value.
    for (int c; (c = fgetc(fp)) != EOF;)
        text += (char)c;
    fclose(fp);
    return text;
}

static bool endsWith(const std::string &text, const std::string &end)
{
    // The size test must come first: with a text of 3 characters and an end of 5 the subtraction
    // would wrap round to a huge position, and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

static void testReport(TestUSB1608G *driver)
{
    HeldLock held(driver);      /* the poller keeps these counts until the reports are done */
    driver->setIntegerParam(0, driver->param("COUNTER_VALUE"), 3);
    driver->setIntegerParam(1, driver->param("COUNTER_VALUE"), -12);
    // Two different counts, one of them negative, show that each is read from its own address and
    // printed in order with its sign.
    std::string level0 = reportOf(driver, 0), level1 = reportOf(driver, 1);
    const std::string portLine = "  Port: CONSTRUCT, board number=4\n";
    // The lines asyn prints first are not compared, only required to exist, hence the size test.
    // Ending in the port line also proves that level 0 prints no counts.
    testOk(endsWith(level0, portLine) && level0.size() > portLine.size(),
           "level 0: asyn's lines, then the port and board number");
    testOk(endsWith(level1, portLine + "  counterCounts =  3 -12\n"), "level 1 adds both counters' counts");
}

static void testConfigCommand()
{
    TraceCapture trace(NULL, ASYN_TRACE_ERROR);
    struct Case { const char *port; int in, out; const char *message; };
    // The upper limits are tied to the buffer sizes. At 16 values per input point, 134217727
    // points make 2147483632 values, which fit a signed 32-bit integer, while one point more makes
    // 2147483648, which does not. At 2 values per output point, 1073741823 points make 2147483646.
    const Case refusals[] = {
        {NULL, 10, 10, "USB1608G:USB1608GConfig: ERROR a port name is required\n"},
        {"", 10, 10, "USB1608G:USB1608GConfig: ERROR a port name is required\n"},
        {"NEG_IN", -1, 10, "USB1608G:USB1608GConfig: ERROR port NEG_IN: maxInputPoints=-1 must be from 0 to 134217727\n"},
        {"NEG_OUT", 10, -5, "USB1608G:USB1608GConfig: ERROR port NEG_OUT: maxOutputPoints=-5 must be from 0 to 1073741823\n"},
        {"HUGE_IN", 134217728, 10,
         "USB1608G:USB1608GConfig: ERROR port HUGE_IN: maxInputPoints=134217728 must be from 0 to 134217727\n"},
    };
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; i++) {
        const Case &c = refusals[i];
        // The capture keeps growing over the whole function, so each case compares only what was
        // added after this point.
        std::string before = trace.text();
        int result = USB1608GConfig(c.port, 1, c.in, c.out);
        std::string said = trace.text().substr(before.size());
        testOk(result == -1 && said == c.message, "refused: %s", said.c_str());
        // The tests on the name come first, so a null or empty one is never looked up.
        testOk(c.port == NULL || !c.port[0] || !findAsynPortDriver(c.port),
               "... and no port %s made", c.port ? c.port : "(null)");
    }

    testOk(USB1608GConfig("ZERO", 5, 0, 0) == 0, "sizes of 0 are accepted");
    std::unique_ptr<TestUSB1608G> zero = TestUSB1608G::find("ZERO");
    testOk(zero && zero->waveDigScanBuffer_ && zero->waveGenScanBuffer_ && zero->waveDigTimeAxis_,
           "... with buffers that are never null");

    (*pvar_func_registerUSB1608GConfigCommand)();
    // Three different numbers, so any two arguments exchanged on the way would show in the members
    // checked below.
    iocshCmd("USB1608GConfig SHELL 6 20 30");
    std::unique_ptr<TestUSB1608G> shell = TestUSB1608G::find("SHELL");
    testOk(shell && shell->boardNumber_ == 6 && shell->maxInputPoints_ == 20 && shell->maxOutputPoints_ == 30,
           "the shell command passes its four arguments in order");
    // An argument left out of a shell line arrives as a null string, so this ends in the same
    // message as the first row of the table.
    std::string before = trace.text();
    iocshCmd("USB1608GConfig");
    testOk(trace.text().substr(before.size()) == "USB1608G:USB1608GConfig: ERROR a port name is required\n",
           "the shell command without arguments is refused with a message");
}

/* The command refuses a name in use before it constructs anything */
static void testPortInUse(TestUSB1608G *original)
{
    TraceCapture trace(NULL, ASYN_TRACE_ERROR);
    // Forgets the allocations of the ports made so far; any found afterwards can only come from
    // the refused command.
    cbFakeReset();
    testOk(USB1608GConfig("CONSTRUCT", 9, 10, 10) == -1 &&
           trace.text() == "USB1608G:USB1608GConfig: ERROR port CONSTRUCT already exists\n",
           "a port name in use is refused with a message");
    testOk(!fakeCalls(CBF_ScaledWinBufAlloc).size() && !pollerPolls(9), "... allocates nothing, starts no poller");
    testOk(findAsynPortDriver("CONSTRUCT") == static_cast<asynPortDriver *>(original->object()) && original->isReady(),
           "... and leaves the port as it was");
}

static void testBuffersRefused()
{
    TraceCapture trace(NULL, ASYN_TRACE_ERROR);
    cbFakeReset();
    // Fails only the output scan buffer, since the input one comes from CBF_ScaledWinBufAlloc. The
    // null input pointers checked below therefore show that one failure makes the driver give up
    // the other buffers too.
    cbFakeQueueStatus(CBF_WinBufAlloc, 1);
    testOk(USB1608GConfig("NOBUFFERS", 11, 10, 10) == -1 &&
           trace.text() == "USB1608G:USB1608GConfig: ERROR port NOBUFFERS not created\n",
           "an output scan buffer that cannot be had: refused with a message");
    std::unique_ptr<TestUSB1608G> refused = TestUSB1608G::find("NOBUFFERS");
    testOk(refused && !refused->isReady() && !refused->waveDigScanBuffer_ && !refused->waveDigChannelData_[0],
           "... keeping no buffer");
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    // Starts at 1, so a query that fails cannot pass for a disabled port. Address -1 in the next
    // call means the port itself rather than one of its addresses.
    int enabled = 1;
    pasynManager->connectDevice(pasynUser, "NOBUFFERS", -1);
    pasynManager->isEnabled(pasynUser, &enabled);
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    testOk(!enabled, "... its port disabled");
    testOk(!pollerPolls(11), "... and no poller started");
    // No poller ran for this port, so COUNTER_VALUE was never set at either address.
    std::string report = reportOf(refused.get(), 1);
    testOk(endsWith(report, "  counterCounts =  undefined undefined\n"), "counters without a value report as undefined");
}

static void testTwoPorts(TestUSB1608G *first)
{
    cbFakeReset();
    testOk(USB1608GConfig("SECOND", 12, 10, 10) == 0, "a second port on another board");
    std::unique_ptr<TestUSB1608G> second = TestUSB1608G::find("SECOND");
    {
        // This lock ends with its block, before the one on the first driver is taken, so the two
        // are never held together here.
        HeldLock held(second.get());
        second->setIntegerParam(0, second->param("TRIGGER_MODE"), 2);
    }
    epicsInt32 mode;
    {
        HeldLock held(first);
        // TRIGGER_MODE has had no value on the first port since construction. If the 2 stored on
        // SECOND showed up here, the ports would be sharing parameters.
        testOk(!storedInt(first, 0, "TRIGGER_MODE", &mode) && second->waveGenScanBuffer_ != first->waveGenScanBuffer_,
               "with parameters and buffers of its own");
    }
    testOk(pollerPolls(12), "and a poller of its own");
}

MAIN(USB1608GConstructionTest)
{
    // A plan of 0 leaves the number of tests open; testDone reports the count that was reached.
    testPlan(0);
    // The reset must come before the constructor, whose recorded allocations testBoardBuffers
    // reads.
    cbFakeReset();
    TestUSB1608G construct("CONSTRUCT", 4, 100, 50);
    TestUSB1608G *driver = &construct;
    testBoardBuffers();
    testPortRegistration();
    testParameters(driver);
    testInitialValues(driver);
    testMembersAndBuffers(driver);
    testPollerThread();
    testConfigCommand();
    testPortInUse(driver);
    testBuffersRefused();
    testTwoPorts(driver);
    testReport(driver);
    return testDone();
}
