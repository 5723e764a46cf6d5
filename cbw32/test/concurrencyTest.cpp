/* concurrencyTest.cpp - a blocking scan waits without its board's lock, other
 * boards are never held up, and the default clock is real time. */
#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "simFixture.h"

/* A clock whose sleeps last until the test lets them end. */
class GatedClock : public SimClock {
public:
    // Both events start empty, so waitForSleeper() blocks until a sleep has begun, and a sleep
    // blocks until wakeSleeper().
    GatedClock() : ticks_(0), asleep_(epicsEventMustCreate(epicsEventEmpty)),
                   wake_(epicsEventMustCreate(epicsEventEmpty)) {}
    ~GatedClock() { epicsEventDestroy(asleep_); epicsEventDestroy(wake_); }
    SimTicks now() { return ticks_; }
    // Runs on the sleeping thread: it reports the sleep, parks, and once released jumps the time
    // to the requested moment.
    void sleepUntil(SimTicks when)
    {
        epicsEventSignal(asleep_);
        epicsEventMustWait(wake_);
        // A moment already passed leaves the time alone, so the clock does not run backwards.
        if (when > ticks_)
            ticks_ = when;
    }
    void waitForSleeper() { epicsEventMustWait(asleep_); }
    void wakeSleeper() { epicsEventSignal(wake_); }
private:
    volatile SimTicks ticks_;
    epicsEventId asleep_, wake_;
};

// Handed to the scan thread by address, so it must outlive that thread's use of it; status is
// valid once done is signalled.
struct BlockingScan {
    epicsEventId done;
    int status;
    double buffer[10];
};

static void runBlockingScan(void *arg)
{
    BlockingScan *scan = static_cast<BlockingScan *>(arg);
    int32_t rate = 200;     /* 50 ms: one sleep */
    // The options lack the background bit, so this call returns only when the scan is over.
    scan->status = cbAInScan(2, 3, 3, 10, &rate, CBW_RANGE_BIP10V, scan->buffer, CBW_OPT_SCALEDATA);
    epicsEventSignal(scan->done);
}

static void testBlockingScanHoldsNoLock()
{
    GatedClock clock;
    simUseClock(&clock);
    simResetBoards();
    BlockingScan scan;
    scan.done = epicsEventMustCreate(epicsEventEmpty);
    scan.status = -1;
    epicsThreadMustCreate("blockingScan", epicsThreadPriorityMedium,
                          epicsThreadGetStackSize(epicsThreadStackMedium), runBlockingScan, &scan);
    // Without this wait the checks below could run before the scan has started.
    clock.waitForSleeper();
    uint16_t value = 0;
    testOk(cbAIn(3, 4, CBW_RANGE_BIP10V, &value) == CBW_OK, "another board answers meanwhile");
    // The gated time has not moved, so no value can be due yet.
    ScanProgress p = progressOf(2, CBW_FUNCTION_AIN);
    testOk(p.status == 1 && p.count == 0, "the scanning board answers too: running, nothing yet");
    int32_t rate = 100;
    testOk(cbAInScan(2, 3, 3, 10, &rate, CBW_RANGE_BIP10V, scan.buffer, 0x11) == CBW_ERR_BUSY,
           "a second start meanwhile is busy");
    clock.wakeSleeper();
    // The scan thread writes into this stack frame; leave it only after done.
    epicsEventMustWait(scan.done);
    p = progressOf(2, CBW_FUNCTION_AIN);
    testOk(scan.status == CBW_OK && p.status == 0 && p.count == 10, "the blocking scan returns when its values are in");
    epicsEventDestroy(scan.done);
    // The clock is a local object, so the default one must be back before it is destroyed.
    simUseClock(0);
}

static void testRealTime()
{
    simUseClock(0);
    simResetBoards();
    uint16_t buffer[1000];
    int32_t rate = 1000;
    // 1000 values at 1000/s take 1 s, so a look after 50 ms falls well inside the scan.
    cbAInScan(4, 2, 2, 1000, &rate, CBW_RANGE_BIP10V, buffer, 0x1);
    epicsThreadSleep(0.05);
    ScanProgress p = progressOf(4, CBW_FUNCTION_AIN);
    testOk(p.status == 1 && p.count > 0 && p.count < 1000,
           "the default clock runs: %d values after about 50 ms at 1000/s", p.count);
    cbStopIOBackground(4, CBW_FUNCTION_AIN);
}

MAIN(concurrencyTest)
{
    testPlan(0);
    testBlockingScanHoldsNoLock();
    testRealTime();
    return testDone();
}
