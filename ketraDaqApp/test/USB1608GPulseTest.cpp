/* The pulse generator against the recording fake: the timer's limits and what reaches
 * the library, the values in effect stored back at address 0 without publication,
 * both messages on the port's own asynUser at their levels, run and stop, the restart
 * of a running timer (stop before start, statuses OR-ed), and the settings it refuses. */
#include <math.h>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "USB1608GRecordedWrite.h"

// Writes PULSE_RUN and the pulse settings through the driver and compares three results: the calls
// the fake board library recorded, the parameters stored and the text traced. Most tests share
// this one driver, so stored settings and pulseGenRunning_ carry over from one to the next. They
// therefore hold its lock, store the settings they rely on and put pulseGenRunning_ in the state a
// case needs before writing. What the library is to answer is queued in the fake before the write
// that uses it. Only the test of missing settings needs a port of its own.
static TestUSB1608G *driver;

// Puts the five settings of address 0 straight into the parameter store. No write method of the
// driver runs, so a timer marked as running is not restarted and the fake records nothing; only
// the write under test goes through the driver.
static void setPulse(double period, double width, double delay, epicsInt32 count = 0, epicsInt32 idleState = 0)
{
    driver->setDoubleParam(0, driver->param("PULSE_PERIOD"), period);
    driver->setDoubleParam(0, driver->param("PULSE_WIDTH"), width);
    driver->setDoubleParam(0, driver->param("PULSE_DELAY"), delay);
    driver->setIntegerParam(0, driver->param("PULSE_COUNT"), count);
    driver->setIntegerParam(0, driver->param("PULSE_IDLE_STATE"), idleState);
}

static double storedDouble(const char *drvInfo, int address = 0)
{
    // If the call leaves the variable alone, NAN remains. It equals nothing, so a missing value
    // fails a comparison instead of matching by chance.
    double value = NAN;
    driver->getDoubleParam(address, driver->param(drvInfo), &value);
    return value;
}

/* Equal to within a few units of the last place */
static bool near(double a, double b)
{
    // The tolerance scales with b, so a period of 3.125e-8 s is checked as strictly as one of 67
    // s. With b at 0 only an exact 0 passes, and a NAN in a never does.
    return fabs(a - b) <= 1e-12 * fabs(b);
}

/* A fresh start from a stopped timer; the fake leaves the three values as they were passed */
static RecordedWrite start(int address = 0, int traceMask = everyDriverLevel, bool portUserQuiet = false)
{
    cbFakeReset();
    // A successful start leaves the flag at 1. Clearing it by hand gives every case the same
    // starting point without a stop call in the record.
    driver->pulseGenRunning_ = 0;
    return recordWrite(driver, "PULSE_RUN", address, 1, traceMask, portUserQuiet);
}

// Each case starts a stopped timer and checks both what the library receives and what is stored
// back. The frequency is the reciprocal of the period, held between 0.0149 Hz and 32 MHz, and the
// duty cycle is the width over the period that results. Period 100 s asks for 0.01 Hz and gets
// 0.0149 Hz, so width 50 s gives 50 * 0.0149 = 0.745 and not 0.5. The duty cycle is replaced only
// at 0 or below (0.0001) and at 1 or above (0.9999), which is why 0.00005 and 0.99995 pass.
static void testLimits()
{
    // The longest period in effect, about 67.114 s, which belongs to the lowest frequency.
    const double periodAtMin = 1 / 0.0149;
    struct Case {
        double period, width, delay;
        double frequency, dutyCycle, delayPassed;   /* what the library receives */
        double storedPeriod, storedWidth;
        const char *what;
    } cases[] = {
        {1, 0.25, 0.5, 1, 0.25, 0.5, 1, 0.25, "period 1 s, width 0.25 s, delay 0.5 s"},
        {0, 1e-8, 0, 3.2e7, 0.32, 0, 3.125e-8, 0.32 * 3.125e-8, "period 0: 32 MHz"},
        {-1, 1, 0, 0.0149, 0.0149, 0, periodAtMin, 0.0149 * periodAtMin, "a negative period: 0.0149 Hz"},
        {100, 50, 0, 0.0149, 0.745, 0, periodAtMin, 0.745 * periodAtMin,
         "period 100 s, width 50 s: the width against the limited period"},
        {1, 0, 0, 1, 0.0001, 0, 1, 0.0001, "width 0: duty cycle 0.0001"},
        {1, -3, 0, 1, 0.0001, 0, 1, 0.0001, "a negative width: duty cycle 0.0001"},
        {1, 1, 0, 1, 0.9999, 0, 1, 0.9999, "width equal to the period: duty cycle 0.9999"},
        {0.5, 7, 0, 2, 0.9999, 0, 0.5, 0.5 * 0.9999, "width beyond the period: duty cycle 0.9999"},
        {1, 0.00005, 0, 1, 0.00005, 0, 1, 0.00005, "duty cycle 0.00005 passes"},
        {1, 0.99995, 0, 1, 0.99995, 0, 1, 0.99995, "duty cycle 0.99995 passes"},
        {1, 0.5, -1, 1, 0.5, 0, 1, 0.5, "delay -1 becomes 0"},
        {1, 0.5, 67.11, 1, 0.5, 67.11, 1, 0.5, "delay 67.11 stays"},
        {1, 0.5, 100, 1, 0.5, 67.11, 1, 0.5, "delay 100 becomes 67.11"},
    };
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        setPulse(c.period, c.width, c.delay);
        RecordedWrite w = start();
        // With no call recorded an empty one stands in, so the message below can still print its
        // figures while the size check fails the case. The conditional makes a temporary copy,
        // which the const reference keeps alive to the end of the loop body.
        const cbFakeCall &call = w.calls.empty() ? cbFakeCall() : w.calls[0];
        // Arguments 0 and 1 are the board and the timer, 2 the frequency, 3 the duty cycle, 5 the
        // delay and 7 the options. The frequency and delay are compared exactly, while the duty
        // cycle is a rounded product and needs near().
        bool passed = w.calls.size() == 1 && call.id == CBF_PulseOutStart && call.arg[0] == 0 && call.arg[1] == 0 &&
                      call.arg[2] == c.frequency && near(call.arg[3], c.dutyCycle) && call.arg[5] == c.delayPassed &&
                      call.arg[7] == 0;
        // The library works in frequency and duty cycle, so the stored values are converted back:
        // period = 1 / frequency, width = duty cycle * period. A width of 1 s on a period of 1 s
        // is therefore found as 0.9999 s afterwards.
        bool stored = near(storedDouble("PULSE_PERIOD"), c.storedPeriod) &&
                      near(storedDouble("PULSE_WIDTH"), c.storedWidth) &&
                      storedDouble("PULSE_DELAY") == c.delayPassed;
        testOk(passed && stored && w.status == asynSuccess && driver->pulseGenRunning_ == 1,
               "%s: library got %g Hz, %g, %g s; stored %g, %g, %g", c.what, call.arg[2], call.arg[3], call.arg[5],
               storedDouble("PULSE_PERIOD"), storedDouble("PULSE_WIDTH"), storedDouble("PULSE_DELAY"));
    }

    setPulse(1, 0.5, 0, 0, 1);
    RecordedWrite w = start();
    setPulse(1, 0.5, 0, -7, 5);
    RecordedWrite w2 = start();
    testOk(w.calls[0].arg[4] == 0 && w.calls[0].arg[6] == 1 && w2.calls[0].arg[4] == -7 && w2.calls[0].arg[6] == 5,
           "count 0, a negative count and any idle state reach the library unchanged");
}

// The fake answers with 1000 Hz, duty cycle 0.5 and delay 0.25 s where 1 Hz, 0.25 and 0.5 s were
// asked for, so the stored values can only come from what the library wrote back. They become
// period 1 / 1000 = 0.001 s and width 0.5 * 0.001 = 0.0005 s.
static void testValuesInEffect()
{
    HeldLock held(driver);
    setPulse(1, 0.25, 0.5);
    // A different period at the address the write will use: if the start took its settings from
    // there, the library would get 1 / 5 = 0.2 Hz instead of 1 Hz.
    driver->setDoubleParam(2, driver->param("PULSE_PERIOD"), 5);
    // Stored without a callback, so the value waits at address 0. Publishing that address during
    // the start would hand it to the monitor below.
    driver->setIntegerParam(0, driver->param("PULSE_RUN"), 0);
    Int32Monitor run(driver, "PULSE_RUN", 0);
    cbFakeReset();
    driver->pulseGenRunning_ = 0;
    fakeQueue(CBF_PulseOutStart, 0, 1000, 0.5, 0.25);   /* the library's own figures */
    RecordedWrite w = recordWrite(driver, "PULSE_RUN", 2, 1);
    testOk(w.calls.size() == 1 && w.calls[0].arg[2] == 1,
           "a start from a write at address 2 uses address 0's period, not address 2's");
    testOk(storedDouble("PULSE_PERIOD") == 0.001 && storedDouble("PULSE_WIDTH") == 0.0005 &&
           storedDouble("PULSE_DELAY") == 0.25 && storedDouble("PULSE_PERIOD", 2) == 5,
           "the frequency, duty cycle and delay the library left are stored at address 0 only");
    std::string flow = line("USB1608G:startPulseGenerator: started pulse generator 0 actual frequency=%f, "
                                 "actual period=%f, actual width=%f, actual delay=%f\n", 1000.0, 0.001, 0.0005, 0.25);
    // Position 0 matters: the start's message has to come before the line the write itself traces
    // once it has completed.
    testOk(w.trace.find(flow) == 0, "the success message shows them: %s", w.trace.c_str());
    testOk(run.values.empty(), "nothing of address 0 is published by a start from address 2");
    // The -1 differs from both expected values. The && also fixes the order, so the variable holds
    // address 2's value for the first comparison and address 0's for the last.
    epicsInt32 runValue = -1;
    testOk(storedInt(driver, 2, "PULSE_RUN", &runValue) && runValue == 1 && storedInt(driver, 0, "PULSE_RUN", &runValue) &&
           runValue == 0, "PULSE_RUN is what the write stored, at its address only");

    /* The port's own asynUser silenced, the messages of the start go */
    w = start(3, everyDriverLevel, true);
    testOk(w.trace == line("USB1608G:writeInt32, port %s, wrote 1 to address 3\n", driver->portName),
           "the start's message is printed on the port's own asynUser, the write's on the request's: %s",
           w.trace.c_str());
    testOk(start(0, ASYN_TRACE_ERROR).trace.empty() &&
           start(0, ASYN_TRACE_FLOW).trace.find("started pulse generator 0 actual") != std::string::npos,
           "the success message is at FLOW only");
}

// A refused start stores nothing back. The message shows the period and width as requested, not as
// limited, and the library's status becomes the write's.
static void testLibraryRefusal()
{
    HeldLock held(driver);
    // On success both times would be replaced: period 0 becomes 1 / 32 MHz, and a width of 2 s is
    // far beyond that. Finding 0 and 2 afterwards shows that the limited values were not stored.
    setPulse(0, 2, 0.5, 3, 1);
    driver->setDoubleParam(0, driver->param("PULSE_PERIOD"), 0);
    cbFakeReset();
    driver->pulseGenRunning_ = 0;
    cbFakeQueueStatus(CBF_PulseOutStart, CBW_ERR_BAD_ARGUMENT);
    RecordedWrite w = recordWrite(driver, "PULSE_RUN", 0, 1);
    std::string message = line("USB1608G:startPulseGenerator: started pulse generator 0 period=0.000000, "
                                    "width=2.000000, count=3, delay=0.500000, idleState=1, status=%d\n",
                                    CBW_ERR_BAD_ARGUMENT);
    std::string failed = line("USB1608G:writeInt32, port %s, ERROR writing 1 to address 0, status=%d",
                                   driver->portName, CBW_ERR_BAD_ARGUMENT);
    testOk(w.trace == message + failed + "\n", "the library refuses: its message, then the write's: %s",
           w.trace.c_str());
    testOk(w.status == asynError, "... and the write fails");
    testOk(driver->pulseGenRunning_ == 0 && storedDouble("PULSE_PERIOD") == 0 && storedDouble("PULSE_WIDTH") == 2,
           "... the flag kept, nothing stored");
    // The same refusal with the timer already running. PULSE_RUN starts again without a stop, so
    // the refused call has ended nothing and the flag has to stay at 1.
    driver->pulseGenRunning_ = 1;
    cbFakeQueueStatus(CBF_PulseOutStart, CBW_ERR_BAD_ARGUMENT);
    w = recordWrite(driver, "PULSE_RUN", 0, 1, ASYN_TRACE_FLOW);
    testOk(driver->pulseGenRunning_ == 1 && w.trace.empty(),
           "a refused start while running leaves the flag at 1; its message is at ERROR only");
}

// Zero stops and any other value starts. A stop reaches the library only while the flag is 1, and
// it clears the flag whatever status the library returns.
static void testRunAndStop()
{
    HeldLock held(driver);
    setPulse(1, 0.5, 0);
    start();
    // Goes through recordWrite because start() would clear the flag first and so test a stopped
    // timer again.
    RecordedWrite w = recordWrite(driver, "PULSE_RUN", 0, 5);
    testOk(w.callNames() == "cbPulseOutStart" && driver->pulseGenRunning_ == 1,
           "any non-zero PULSE_RUN while running starts again without a stop: %s", w.callNames().c_str());
    w = recordWrite(driver, "PULSE_RUN", 0, 0);
    testOk(w.callNames() == "cbPulseOutStop" && w.calls[0].arg[0] == 0 && w.calls[0].arg[1] == 0 &&
           driver->pulseGenRunning_ == 0 && w.status == asynSuccess, "0 while running: cbPulseOutStop(board, 0)");
    w = recordWrite(driver, "PULSE_RUN", 0, 0);
    testOk(w.calls.empty() && w.status == asynSuccess &&
           w.trace == line("USB1608G:writeInt32, port %s, wrote 0 to address 0\n", driver->portName),
           "0 while stopped: no board call, success");
    // The stops above cleared the flag. Without setting it again the write of 0 would make no
    // board call, and the queued refusal would not be met.
    driver->pulseGenRunning_ = 1;
    cbFakeQueueStatus(CBF_PulseOutStop, CBW_ERR_BAD_TIMER);
    w = recordWrite(driver, "PULSE_RUN", 0, 0);
    testOk(w.status == asynError && driver->pulseGenRunning_ == 0 &&
           w.trace == line("USB1608G:writeInt32, port %s, ERROR writing 0 to address 0, status=%d\n",
                                driver->portName, CBW_ERR_BAD_TIMER),
           "a stop the library refuses: the flag 0 all the same, its status the write's");
}

/* Every setting restarts a running timer, stop before start, and only stores while it is stopped */
static void testRestart()
{
    struct Case { const char *drvInfo; bool isInt; };
    // isInt selects the recordWrite overload, and with it writeInt32 or writeFloat64.
    const Case params[] = {
        {"PULSE_COUNT", true}, {"PULSE_IDLE_STATE", true},
        {"PULSE_PERIOD", false}, {"PULSE_WIDTH", false}, {"PULSE_DELAY", false},
    };
    // stop and start are the statuses the fake returns, and expected is their bitwise OR. A failed
    // stop does not prevent the start, so the second row reports an error and yet leaves the timer
    // running. runningAfter follows the start alone: the stop half has already cleared the flag,
    // so a refused start leaves 0 here, unlike a refused start through PULSE_RUN.
    struct Statuses { int stop, start, expected; bool runningAfter; };
    const Statuses statuses[] = {
        {0, 0, 0, true}, {CBW_ERR_BAD_TIMER, 0, CBW_ERR_BAD_TIMER, true},
        {0, CBW_ERR_BAD_ARGUMENT, CBW_ERR_BAD_ARGUMENT, false},
        {CBW_ERR_BAD_TIMER, CBW_ERR_BAD_ARGUMENT, CBW_ERR_BAD_TIMER | CBW_ERR_BAD_ARGUMENT, false},
    };
    HeldLock held(driver);
    for (size_t p = 0; p < sizeof params / sizeof params[0]; p++) {
        const Case &c = params[p];
        for (size_t s = 0; s < sizeof statuses / sizeof statuses[0]; s++) {
            // Needed in every round, since a start stores its values back at address 0 and the
            // stopped write at the end of the outer loop changes a setting there.
            setPulse(1, 0.5, 0);
            cbFakeReset();
            driver->pulseGenRunning_ = 1;
            cbFakeQueueStatus(CBF_PulseOutStop, statuses[s].stop);
            cbFakeQueueStatus(CBF_PulseOutStart, statuses[s].start);
            /* Written at address 1: address 0's settings are restarted with */
            RecordedWrite w = c.isInt ? recordWrite(driver, c.drvInfo, 1, (epicsInt32)1)
                                      : recordWrite(driver, c.drvInfo, 1, 0.25);
            // Only the end of the trace is compared, because a refused start puts its own message
            // ahead of the write's line, which carries the combined status.
            std::string status = line("status=%d\n", statuses[s].expected);
            // Argument 2 of the second call is the frequency. Address 0's period of 1 s gives 1
            // Hz; the 0.25 s written at address 1 in the PULSE_PERIOD case would give 4 Hz.
            bool ok = w.callNames() == "cbPulseOutStop cbPulseOutStart" && w.calls[1].arg[2] == 1 &&
                      driver->pulseGenRunning_ == (statuses[s].runningAfter ? 1 : 0) &&
                      (statuses[s].expected == 0 ? w.status == asynSuccess
                                                 : w.status == asynError &&
                                                   w.trace.compare(w.trace.size() - status.size(), status.size(),
                                                                   status) == 0);
            testOk(ok, "%s while running, stop status %d, start status %d: %s, write status %d", c.drvInfo,
                   statuses[s].stop, statuses[s].start, w.callNames().c_str(), w.status);
        }
        cbFakeReset();
        driver->pulseGenRunning_ = 0;
        // Address 0 this time, whose settings a start would use, so it is the cleared flag that
        // keeps the board from being called.
        RecordedWrite w = c.isInt ? recordWrite(driver, c.drvInfo, 0, (epicsInt32)1)
                                  : recordWrite(driver, c.drvInfo, 0, 0.25);
        testOk(w.calls.empty() && w.status == asynSuccess, "%s while stopped only stores", c.drvInfo);
    }
}

/* A time that is not a number would pass every limit: refused, the timer left as it was */
static void testNotANumber()
{
    const char *times[] = {"PULSE_PERIOD", "PULSE_WIDTH", "PULSE_DELAY"};
    HeldLock held(driver);
    for (size_t i = 0; i < sizeof times / sizeof times[0]; i++) {
        setPulse(1, 0.5, 0);
        cbFakeReset();
        driver->pulseGenRunning_ = 1;
        // The check has to come before the stop half of the restart: were it made only on the way
        // to cbPulseOutStart, the timer would already have been stopped by the refused write.
        RecordedWrite w = recordWrite(driver, times[i], 0, (double)NAN);
        std::string message = line("USB1608G:startPulseGenerator: ERROR %s is not a number\n", times[i]);
        testOk(w.calls.empty() && driver->pulseGenRunning_ == 1 && w.status == asynError &&
               w.trace.find(message) == 0, "%s not a number while running: refused, the timer runs on: %s", times[i],
               w.trace.c_str());
        // The refused value is still stored at address 0, so a plain start meets it as well. The
        // setPulse of the next round replaces it.
        driver->pulseGenRunning_ = 0;
        w = recordWrite(driver, "PULSE_RUN", 0, 1);
        testOk(w.calls.empty() && driver->pulseGenRunning_ == 0 && w.status == asynError,
               "... and no start from a stopped timer");
    }
}

/* A port whose records have written nothing yet */
static void testUnsetSettings()
{
    // setPulse has given the shared driver every setting by now, so only a new port can show how
    // missing ones are handled.
    SecondPort port(driver, "PULSEUNSET");
    TestUSB1608G *fresh = port.get();
    cbFakeReset();
    RecordedWrite w = recordWrite(fresh, "PULSE_RUN", 0, 1);
    testOk(w.calls.empty() && w.status == asynError &&
           w.trace.find("USB1608G:startPulseGenerator: ERROR PULSE_PERIOD has no value\n") != std::string::npos,
           "no period yet: the start is refused naming it: %s", w.trace.c_str());
    // The settings are added one at a time in the order the driver checks them, so each refusal
    // names the next one missing.
    fresh->setDoubleParam(0, fresh->param("PULSE_PERIOD"), 0.5);
    w = recordWrite(fresh, "PULSE_RUN", 0, 1);
    testOk(w.calls.empty() && w.trace.find("ERROR PULSE_WIDTH has no value\n") != std::string::npos,
           "no width yet: refused naming it");
    // Delay, count and idle state stay unset from here on. They have defaults, whereas the period
    // and the width do not.
    fresh->setDoubleParam(0, fresh->param("PULSE_WIDTH"), 0.25);
    w = recordWrite(fresh, "PULSE_RUN", 0, 1);
    testOk(w.status == asynSuccess && w.callNames() == "cbPulseOutStart" && w.calls[0].arg[4] == 0 &&
           w.calls[0].arg[5] == 0 && w.calls[0].arg[6] == CBW_IDLE_LOW,
           "period and width alone: no delay, pulses until stopped, idle low");
    cbFakeReset();
}

MAIN(USB1608GPulseTest)
{
    // A plan of 0 leaves the number of tests open; testDone reports how many ran.
    testPlan(0);
    acceptInterrupts();
    driver = new TestUSB1608G("PULSE");
    testLimits();
    testValuesInEffect();
    testLibraryRefusal();
    testRunAndStop();
    testRestart();
    testNotANumber();
    testUnsetSettings();
    return testDone();
}
