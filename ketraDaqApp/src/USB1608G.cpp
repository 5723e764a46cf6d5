/* USB1608G.cpp - construction of the driver: its parameters, buffers, initial
 * values and poller thread; and its report. */
#include <stdlib.h>
#include <stdio.h>

#include <epicsThread.h>
#include <asynPortDriver.h>
#include <cbw32.h>

#include "USB1608G.h"

// Builds one driver object in stages that depend on each other: asyn port, ownership check,
// parameters, buffers, starting values and finally the poller thread. Construction can stop early
// without reporting an error to its caller, so the buffer pointers double as the record of how far
// it got, and isReady() reads them together with the port registration. Buffers are allocated all
// or nothing; on failure the port is disabled and no thread is started. The report prints the port
// and board, and at higher detail the counter values held in the parameter library.
static const char *driverName = "USB1608G";

/* Every interface but asynOption and asynOctet; all but asynCommon and asynDrvUser interrupt */
static const int interfaceMask = asynCommonMask | asynDrvUserMask | asynInt32Mask | asynUInt32DigitalMask |
                                 asynFloat64Mask | asynInt32ArrayMask | asynFloat32ArrayMask |
                                 asynFloat64ArrayMask;
static const int interruptMask = asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask |
                                 asynInt32ArrayMask | asynFloat32ArrayMask | asynFloat64ArrayMask;

// Construction ends in one of three states: the port is not this object's and nothing was built;
// the port is this object's but disabled and without buffers; or everything is in place and the
// poller has been started. isReady() is true only in the last. ASYN_CANBLOCK gives the port its
// own thread on which queued requests run, and the two zeros after the autoconnect flag ask asyn
// for its default priority and stack size.
USB1608G::USB1608G(const char *portName, int boardNumber, int maxInputPoints, int maxOutputPoints)
    : asynPortDriver(portName, USB1608G_MAX_ADDR, USB1608G_NUM_PARAMS, interfaceMask, interruptMask,
                     ASYN_MULTIDEVICE | ASYN_CANBLOCK, 1, 0, 0),
      boardNumber_(boardNumber), pollPeriod_(0.01), forceDigitalInputUpdate_(1),
      maxInputPoints_(maxInputPoints), maxOutputPoints_(maxOutputPoints),
      waveDigTimeAxis_(NULL), waveGenUserTimeAxis_(NULL), waveGenIntTimeAxis_(NULL),
      waveDigScanBuffer_(NULL), waveGenScanBuffer_(NULL),
      numWaveGenChans_(1), numWaveDigChans_(1),
      pulseGenRunning_(0), waveGenRunning_(0), waveDigRunning_(0)
{
    // The pointer arrays are cleared before the first possible return, so that no early exit
    // leaves an indeterminate pointer. releaseBuffers() also depends on this, since it frees every
    // element without knowing which were allocated.
    for (int chan = 0; chan < USB1608G_NUM_INPUT_CHANNELS; chan++)
        waveDigChannelData_[chan] = NULL;
    for (int chan = 0; chan < USB1608G_NUM_OUTPUT_CHANNELS; chan++)
        waveGenIntWaveform_[chan] = waveGenUserWaveform_[chan] = NULL;
    // Starts as an empty string, so reading it before anything has been written there finds a
    // terminator.
    refusal_[0] = '\0';

    /* asyn refused the port (a name in use, an interface it could not register):
     * the port belongs to someone else or to nobody, so nothing more is built here. */
    if (!ownsPort())
        return;

    // Must come before the first setIntegerParam() below, because the P_ members hold no valid
    // index until createParam() has filled them in.
    createDriverParams();
    if (!allocateBuffers()) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: ERROR cannot allocate buffers for %d input and %d output points; port %s disabled\n",
                  driverName, driverName, maxInputPoints, maxOutputPoints, portName);
        // allocateBuffers() has already set every buffer pointer back to null, so isReady() stays
        // false for this object, and the return below skips the poller.
        refuseRequests();
        return;
    }

    // A parameter that was never set reads back as undefined, with an error status, so the point
    // counts and run flags get a value before the poller can look at them. All are set at address
    // 0.
    setIntegerParam(0, P_WaveGenUserNumPoints, 1);
    setIntegerParam(0, P_WaveGenIntNumPoints, 1);
    setIntegerParam(0, P_WaveDigNumPoints, 1);
    setIntegerParam(0, P_PulseRun, 0);
    setIntegerParam(0, P_WaveDigRun, 0);
    setIntegerParam(0, P_WaveGenRun, 0);

    /* Last, so that the poller finds every member, parameter and buffer in place */
    epicsThreadCreate("USB1608GPoller", epicsThreadPriorityLow,
                      epicsThreadGetStackSize(epicsThreadStackMedium), runUSB1608GPoller, this);
}

bool USB1608G::ownsPort() const
{
    // The lookup goes by name, so it finds another driver's object when the name was already
    // taken, and null when no port was registered; both compare unequal. The cast makes the
    // comparison use the asynPortDriver part of this object, which is the part asyn knows.
    return findAsynPortDriver(portName) == static_cast<const asynPortDriver *>(this);
}

bool USB1608G::isReady() const
{
    // One pointer stands for all buffers: it is the last one allocated, and a failure anywhere
    // makes releaseBuffers() clear it again. A capacity of 0 points still counts as ready, since
    // one value is allocated even then.
    return ownsPort() && waveGenScanBuffer_ != NULL;
}

void USB1608G::createDriverParams()
{
    // The table holds pointers to members, not addresses within one object, so a single static
    // copy serves every board and each driver keeps its own indexes. A new parameter needs both a
    // row here and a higher USB1608G_NUM_PARAMS: a surplus row does not compile, but a missing one
    // leaves a zero-filled row that the loop below would still use.
    static const struct {
        const char *drvInfo;
        asynParamType type;
        int USB1608G::*index;
    } params[USB1608G_NUM_PARAMS] = {
        {"PULSE_RUN",               asynParamInt32,         &USB1608G::P_PulseRun},
        {"PULSE_PERIOD",            asynParamFloat64,       &USB1608G::P_PulsePeriod},
        {"PULSE_WIDTH",             asynParamFloat64,       &USB1608G::P_PulseWidth},
        {"PULSE_DELAY",             asynParamFloat64,       &USB1608G::P_PulseDelay},
        {"PULSE_COUNT",             asynParamInt32,         &USB1608G::P_PulseCount},
        {"PULSE_IDLE_STATE",        asynParamInt32,         &USB1608G::P_PulseIdleState},
        {"COUNTER_VALUE",           asynParamInt32,         &USB1608G::P_CounterValue},
        {"COUNTER_RESET",           asynParamInt32,         &USB1608G::P_CounterReset},
        {"ANALOG_IN_VALUE",         asynParamInt32,         &USB1608G::P_AnalogInValue},
        {"ANALOG_IN_RANGE",         asynParamInt32,         &USB1608G::P_AnalogInRange},
        {"WAVEDIG_DWELL",           asynParamFloat64,       &USB1608G::P_WaveDigDwell},
        {"WAVEDIG_TOTAL_TIME",      asynParamFloat64,       &USB1608G::P_WaveDigTotalTime},
        {"WAVEDIG_FIRST_CHAN",      asynParamInt32,         &USB1608G::P_WaveDigFirstChan},
        {"WAVEDIG_NUM_CHANS",       asynParamInt32,         &USB1608G::P_WaveDigNumChans},
        {"WAVEDIG_NUM_POINTS",      asynParamInt32,         &USB1608G::P_WaveDigNumPoints},
        {"WAVEDIG_CURRENT_POINT",   asynParamInt32,         &USB1608G::P_WaveDigCurrentPoint},
        {"WAVEDIG_EXT_TRIGGER",     asynParamInt32,         &USB1608G::P_WaveDigExtTrigger},
        {"WAVEDIG_EXT_CLOCK",       asynParamInt32,         &USB1608G::P_WaveDigExtClock},
        {"WAVEDIG_CONTINUOUS",      asynParamInt32,         &USB1608G::P_WaveDigContinuous},
        {"WAVEDIG_AUTO_RESTART",    asynParamInt32,         &USB1608G::P_WaveDigAutoRestart},
        {"WAVEDIG_RETRIGGER",       asynParamInt32,         &USB1608G::P_WaveDigRetrigger},
        {"WAVEDIG_TRIGGER_COUNT",   asynParamInt32,         &USB1608G::P_WaveDigTriggerCount},
        {"WAVEDIG_BURST_MODE",      asynParamInt32,         &USB1608G::P_WaveDigBurstMode},
        {"WAVEDIG_RUN",             asynParamInt32,         &USB1608G::P_WaveDigRun},
        {"WAVEDIG_TIME_WF",         asynParamFloat32Array,  &USB1608G::P_WaveDigTimeWF},
        {"WAVEDIG_READ_WF",         asynParamInt32,         &USB1608G::P_WaveDigReadWF},
        {"WAVEDIG_VOLT_WF",         asynParamFloat64Array,  &USB1608G::P_WaveDigVoltWF},
        {"ANALOG_OUT_VALUE",        asynParamInt32,         &USB1608G::P_AnalogOutValue},
        {"WAVEGEN_FREQ",            asynParamFloat64,       &USB1608G::P_WaveGenFreq},
        {"WAVEGEN_DWELL",           asynParamFloat64,       &USB1608G::P_WaveGenDwell},
        {"WAVEGEN_TOTAL_TIME",      asynParamFloat64,       &USB1608G::P_WaveGenTotalTime},
        {"WAVEGEN_NUM_POINTS",      asynParamInt32,         &USB1608G::P_WaveGenNumPoints},
        {"WAVEGEN_CURRENT_POINT",   asynParamInt32,         &USB1608G::P_WaveGenCurrentPoint},
        {"WAVEGEN_INT_DWELL",       asynParamFloat64,       &USB1608G::P_WaveGenIntDwell},
        {"WAVEGEN_USER_DWELL",      asynParamFloat64,       &USB1608G::P_WaveGenUserDwell},
        {"WAVEGEN_INT_NUM_POINTS",  asynParamInt32,         &USB1608G::P_WaveGenIntNumPoints},
        {"WAVEGEN_USER_NUM_POINTS", asynParamInt32,         &USB1608G::P_WaveGenUserNumPoints},
        {"WAVEGEN_EXT_TRIGGER",     asynParamInt32,         &USB1608G::P_WaveGenExtTrigger},
        {"WAVEGEN_EXT_CLOCK",       asynParamInt32,         &USB1608G::P_WaveGenExtClock},
        {"WAVEGEN_CONTINUOUS",      asynParamInt32,         &USB1608G::P_WaveGenContinuous},
        {"WAVEGEN_RETRIGGER",       asynParamInt32,         &USB1608G::P_WaveGenRetrigger},
        {"WAVEGEN_TRIGGER_COUNT",   asynParamInt32,         &USB1608G::P_WaveGenTriggerCount},
        {"WAVEGEN_RUN",             asynParamInt32,         &USB1608G::P_WaveGenRun},
        {"WAVEGEN_USER_TIME_WF",    asynParamFloat32Array,  &USB1608G::P_WaveGenUserTimeWF},
        {"WAVEGEN_INT_TIME_WF",     asynParamFloat32Array,  &USB1608G::P_WaveGenIntTimeWF},
        {"WAVEGEN_WAVE_TYPE",       asynParamInt32,         &USB1608G::P_WaveGenWaveType},
        {"WAVEGEN_ENABLE",          asynParamInt32,         &USB1608G::P_WaveGenEnable},
        {"WAVEGEN_AMPLITUDE",       asynParamFloat64,       &USB1608G::P_WaveGenAmplitude},
        {"WAVEGEN_OFFSET",          asynParamFloat64,       &USB1608G::P_WaveGenOffset},
        {"WAVEGEN_PULSE_WIDTH",     asynParamFloat64,       &USB1608G::P_WaveGenPulseWidth},
        {"WAVEGEN_INT_WF",          asynParamFloat32Array,  &USB1608G::P_WaveGenIntWF},
        {"WAVEGEN_USER_WF",         asynParamFloat32Array,  &USB1608G::P_WaveGenUserWF},
        {"TRIGGER_MODE",            asynParamInt32,         &USB1608G::P_TriggerMode},
        {"DIGITAL_DIRECTION",       asynParamUInt32Digital, &USB1608G::P_DigitalDirection},
        {"DIGITAL_INPUT",           asynParamUInt32Digital, &USB1608G::P_DigitalInput},
        {"DIGITAL_OUTPUT",          asynParamUInt32Digital, &USB1608G::P_DigitalOutput},
    };
    // createParam() writes the index it assigns through the pointer, here into the member of this
    // object that the row selects.
    for (int i = 0; i < USB1608G_NUM_PARAMS; i++)
        createParam(params[i].drvInfo, params[i].type, &(this->*params[i].index));
}

/* A zero-filled array of count elements, at least one so that it is never null when it succeeds */
template <typename T> static T *zeroedArray(int count)
{
    // calloc() may return null for a size of 0, which the caller could not tell from running out
    // of memory.
    return static_cast<T *>(calloc(count > 0 ? count : 1, sizeof(T)));
}

/* Every buffer at its full capacity, once; false (and no buffer kept) when one cannot be had */
bool USB1608G::allocateBuffers()
{
    // Checked before anything is allocated, so a refusal here has nothing to release. The limits
    // also bound the products of points and channels computed further down.
    bool ok = maxInputPoints_ >= 0 && maxInputPoints_ <= USB1608G_MAX_INPUT_POINTS &&
              maxOutputPoints_ >= 0 && maxOutputPoints_ <= USB1608G_MAX_OUTPUT_POINTS;
    if (!ok)
        return false;

    // The &= does not short-circuit: after one failure the remaining allocations are still tried,
    // and ok stays false. Each pointer therefore ends up either valid or null, which is what
    // releaseBuffers() needs.
    for (int chan = 0; chan < USB1608G_NUM_INPUT_CHANNELS; chan++)
        ok &= (waveDigChannelData_[chan] = zeroedArray<double>(maxInputPoints_)) != NULL;
    for (int chan = 0; chan < USB1608G_NUM_OUTPUT_CHANNELS; chan++) {
        ok &= (waveGenIntWaveform_[chan] = zeroedArray<float>(maxOutputPoints_)) != NULL;
        ok &= (waveGenUserWaveform_[chan] = zeroedArray<float>(maxOutputPoints_)) != NULL;
    }
    ok &= (waveGenUserTimeAxis_ = zeroedArray<float>(maxOutputPoints_)) != NULL;
    ok &= (waveGenIntTimeAxis_ = zeroedArray<float>(maxOutputPoints_)) != NULL;
    ok &= (waveDigTimeAxis_ = zeroedArray<float>(maxInputPoints_)) != NULL;
    /* The board library gives no buffer for 0 values; one value of room keeps the pointers valid */
    int inputValues = maxInputPoints_ * USB1608G_SCAN_INPUT_VALUES;
    // Each output point takes one value per output channel, so 1000 points need 1000 times the
    // channel count, whatever number of channels a scan later uses.
    int outputValues = maxOutputPoints_ * USB1608G_NUM_OUTPUT_CHANNELS;
    // Input scans are stored as doubles, output scans as 16-bit counts, hence the two different
    // allocation calls.
    ok &= (waveDigScanBuffer_ = cbScaledWinBufAlloc(inputValues > 0 ? inputValues : 1)) != NULL;
    // Keep this allocation last, because isReady() takes this pointer as proof that all the others
    // succeeded.
    ok &= (waveGenScanBuffer_ = cbWinBufAlloc(outputValues > 0 ? outputValues : 1)) != NULL;
    if (!ok)
        releaseBuffers();
    return ok;
}

// Works on a partly allocated set, as free() ignores null. Pointers are cleared after freeing, so
// nothing is left dangling and isReady() turns false. Nothing may be using the buffers at this
// point; in the constructor that holds because the poller has not been started.
void USB1608G::releaseBuffers()
{
    for (int chan = 0; chan < USB1608G_NUM_INPUT_CHANNELS; chan++) {
        free(waveDigChannelData_[chan]);
        waveDigChannelData_[chan] = NULL;
    }
    for (int chan = 0; chan < USB1608G_NUM_OUTPUT_CHANNELS; chan++) {
        free(waveGenIntWaveform_[chan]);
        free(waveGenUserWaveform_[chan]);
        waveGenIntWaveform_[chan] = waveGenUserWaveform_[chan] = NULL;
    }
    free(waveGenUserTimeAxis_);
    free(waveGenIntTimeAxis_);
    free(waveDigTimeAxis_);
    // The scan buffers came from the board library's allocators and go back through its own
    // release call, not through free().
    cbWinBufFree(waveDigScanBuffer_);
    cbWinBufFree(waveGenScanBuffer_);
    waveGenUserTimeAxis_ = waveGenIntTimeAxis_ = waveDigTimeAxis_ = NULL;
    waveDigScanBuffer_ = NULL;
    waveGenScanBuffer_ = NULL;
}

/* A port whose buffers could not be made stays registered with asyn (ports cannot be
 * removed) but disabled, so that no request reaches operations that need the buffers. */
void USB1608G::refuseRequests()
{
    // No callbacks are given because this asynUser is never queued; it serves only to name the
    // port in the enable call.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    // Address -1 means the port as a whole, so disabling it covers every address instead of a
    // single channel.
    if (pasynManager->connectDevice(pasynUser, portName, -1) == asynSuccess)
        pasynManager->enable(pasynUser, 0);
    // Reached whether or not the connection succeeded, so the asynUser is not leaked.
    pasynManager->freeAsynUser(pasynUser);
}

void USB1608G::report(FILE *fp, int details)
{
    // The base class prints its own part first, at the same level of detail.
    asynPortDriver::report(fp, details);
    fprintf(fp, "  Port: %s, board number=%d\n", portName, boardNumber_);
    if (details < 1)
        return;
    fprintf(fp, "  counterCounts = ");
    // The counter number is also the asyn address under which its value is stored. With 5 in
    // counter 0 and nothing yet in counter 1, the line ends in "5 undefined".
    for (int counter = 0; counter < 2; counter++) {
        epicsInt32 count;
        /* Before the poller's first cycle a counter has no value yet */
        if (getIntegerParam(counter, P_CounterValue, &count) == asynSuccess)
            fprintf(fp, " %d", count);
        else
            fprintf(fp, " undefined");
    }
    fprintf(fp, "\n");
}
