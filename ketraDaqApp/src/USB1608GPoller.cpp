/* USB1608GPoller.cpp - the poller thread: keeps the digital inputs, the counters
 * and the progress of both scans current, stops a finished output scan and a finished
 * input scan (which the digitizer reads out and may start again), and
 * publishes every address once per cycle. */
#include <string.h>

#include <epicsThread.h>
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

void runUSB1608GPoller(void *drvPvt)
{
    static_cast<USB1608G *>(drvPvt)->pollerThread();
}

void USB1608G::pollerThread()
{
    PollerState state;
    memset(&state, 0, sizeof state);
    for (;;) {
        lock();
        pollCycle(state);
        unlock();
        epicsThreadSleep(pollPeriod_);
    }
}

/* Points of a scan so far: the buffer index of its last value over the values per point */
static int scanPoint(int32_t index, int numChans)
{
    return index / (numChans > 0 ? numChans : 1) + 1;
}

void USB1608G::pollCycle(PollerState &state)
{
    static const char *functionName = "pollerThread";

    int status = cbDIn(boardNumber_, CBW_DIGITAL_PORT, &state.input);
    if (status)
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: ERROR calling cbDIn, status=%d\n",
                  driverName, functionName, status);
    epicsUInt32 input = state.input;
    if (forceDigitalInputUpdate_ || input != state.previousInput) {
        forceDigitalInputUpdate_ = 0;
        setUIntDigitalParam(P_DigitalInput, input, 0xFFFFFFFF);
        state.previousInput = input;
    }

    for (int counter = 0; counter < CBW_NUM_COUNTERS; counter++) {
        status = cbCIn32(boardNumber_, counter, &state.count);
        if (status)
            asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: ERROR calling cbCIn32, status=%d\n",
                      driverName, functionName, status);
        /* The 32 bits as they are: counts from 2^31 up read as negative */
        setIntegerParam(counter, P_CounterValue, static_cast<epicsInt32>(state.count));
    }

    /* Progress is stored before the stop test, so a scan's last point goes out with its end */
    ScanProgress &out = state.outputScan;
    cbGetIOStatus(boardNumber_, &out.status, &out.count, &out.index, CBW_FUNCTION_AOUT);
    setIntegerParam(P_WaveGenCurrentPoint, scanPoint(out.index, numWaveGenChans_));
    endFinishedWaveGen(out);

    ScanProgress &in = state.inputScan;
    cbGetIOStatus(boardNumber_, &in.status, &in.count, &in.index, CBW_FUNCTION_AIN);
    setIntegerParam(P_WaveDigCurrentPoint, scanPoint(in.index, numWaveDigChans_));
    stopFinishedWaveDig(in);

    for (int address = 0; address < USB1608G_MAX_ADDR; address++)
        asynPortDriver::callParamCallbacks(address);
}
