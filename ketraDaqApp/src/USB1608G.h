/* USB1608G.h - the asyn port driver of one USB1608G data-acquisition board.
 *
 * One object serves one board through the cbw32 library: 56 parameters on 16
 * addresses for single-point analog and digital I/O, two counters, the pulse
 * generator, the waveform digitizer and the waveform generator, kept current by
 * a poller thread of its own.
 *
 * Operations are grouped in source files by feature:
 *   USB1608G.cpp             construction, parameters, buffers, report
 *   USB1608GConfig.cpp       the shell command USB1608GConfig and its registrar
 *   USB1608GSinglePoint.cpp  analog reads, bounds, digital writes
 *   USB1608GPulse.cpp        the pulse generator (timer 0)
 *   USB1608GWaveDig.cpp      the waveform digitizer: input scan, read-out, time axis
 *   USB1608GSettings.cpp     reads of settings that may have no value yet
 *   USB1608GWrite.cpp        the Int32/Float64 write frame and its routing tables
 *   USB1608GErrorMessage.cpp why a request failed, for its client
 *   USB1608GWaveGenShapes.cpp the generator's waveforms, time axes and Float32 arrays
 *   USB1608GWaveGenScan.cpp  the generator's output scan: start, stop, restart, end
 *   USB1608GPoller.cpp       the poller thread
 *
 * Locking: every operation runs with the port's lock (asynPortDriver::lock) held,
 * taken by asyn's interface layer around each request and by the poller around
 * each cycle; it is the only lock the driver takes.
 */
#ifndef USB1608G_H
#define USB1608G_H

#include <stdint.h>
#include <asynPortDriver.h>

#define USB1608G_MAX_ADDR           16  /* addresses 0 .. 15: the input channels */
#define USB1608G_NUM_PARAMS         56
#define USB1608G_NUM_INPUT_CHANNELS 16
#define USB1608G_NUM_OUTPUT_CHANNELS 2

/* The scan buffers hold 16 input values and 2 output values per point, and the board
 * library sizes them with a 32-bit count: the largest point counts a port can have */
#define USB1608G_SCAN_INPUT_VALUES  16
#define USB1608G_MAX_INPUT_POINTS   (INT32_MAX / USB1608G_SCAN_INPUT_VALUES)
#define USB1608G_MAX_OUTPUT_POINTS  (INT32_MAX / USB1608G_NUM_OUTPUT_CHANNELS)

/* Room for the reason a request was refused, handed to the request's asynUser */
#define USB1608G_REFUSAL_SIZE       256

extern "C" {
/* The poller thread's entry; drvPvt is the USB1608G object. Never returns. */
void runUSB1608GPoller(void *drvPvt);

/* Creates the port of one board; 0 on success, -1 when the port was refused. */
int USB1608GConfig(const char *portName, int boardNumber, int maxInputPoints, int maxOutputPoints);
}

class USB1608G : public asynPortDriver {
public:
    USB1608G(const char *portName, int boardNumber, int maxInputPoints, int maxOutputPoints);

    virtual asynStatus readInt32(asynUser *pasynUser, epicsInt32 *value);
    virtual asynStatus writeInt32(asynUser *pasynUser, epicsInt32 value);
    virtual asynStatus writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask);
    virtual asynStatus getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high);
    virtual asynStatus writeFloat64(asynUser *pasynUser, epicsFloat64 value);
    virtual asynStatus readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements,
                                        size_t *nIn);
    virtual asynStatus readFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements,
                                        size_t *nIn);
    virtual asynStatus writeFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements);
    virtual void report(FILE *fp, int details);
    virtual void pollerThread();

    /* True once construction has completed: the port is this object's, every buffer
     * exists and the poller has been started. A refused object serves nothing. */
    bool isReady() const;

protected:
    /* Parameter indexes, in the order the parameters are created (0 .. 55) */
    int P_PulseRun;
    int P_PulsePeriod;
    int P_PulseWidth;
    int P_PulseDelay;
    int P_PulseCount;
    int P_PulseIdleState;
    int P_CounterValue;
    int P_CounterReset;
    int P_AnalogInValue;
    int P_AnalogInRange;
    int P_WaveDigDwell;
    int P_WaveDigTotalTime;
    int P_WaveDigFirstChan;
    int P_WaveDigNumChans;
    int P_WaveDigNumPoints;
    int P_WaveDigCurrentPoint;
    int P_WaveDigExtTrigger;
    int P_WaveDigExtClock;
    int P_WaveDigContinuous;
    int P_WaveDigAutoRestart;
    int P_WaveDigRetrigger;
    int P_WaveDigTriggerCount;
    int P_WaveDigBurstMode;
    int P_WaveDigRun;
    int P_WaveDigTimeWF;
    int P_WaveDigReadWF;
    int P_WaveDigVoltWF;
    int P_AnalogOutValue;
    int P_WaveGenFreq;
    int P_WaveGenDwell;
    int P_WaveGenTotalTime;
    int P_WaveGenNumPoints;
    int P_WaveGenCurrentPoint;
    int P_WaveGenIntDwell;
    int P_WaveGenUserDwell;
    int P_WaveGenIntNumPoints;
    int P_WaveGenUserNumPoints;
    int P_WaveGenExtTrigger;
    int P_WaveGenExtClock;
    int P_WaveGenContinuous;
    int P_WaveGenRetrigger;
    int P_WaveGenTriggerCount;
    int P_WaveGenRun;
    int P_WaveGenUserTimeWF;
    int P_WaveGenIntTimeWF;
    int P_WaveGenWaveType;
    int P_WaveGenEnable;
    int P_WaveGenAmplitude;
    int P_WaveGenOffset;
    int P_WaveGenPulseWidth;
    int P_WaveGenIntWF;
    int P_WaveGenUserWF;
    int P_TriggerMode;
    int P_DigitalDirection;
    int P_DigitalInput;
    int P_DigitalOutput;

    int boardNumber_;
    double pollPeriod_;                 /* seconds between poll cycles */
    int forceDigitalInputUpdate_;       /* the next cycle stores the inputs even if unchanged */
    int maxInputPoints_;
    int maxOutputPoints_;
    double *waveDigChannelData_[USB1608G_NUM_INPUT_CHANNELS];     /* volts per input channel */
    float *waveDigTimeAxis_;
    float *waveGenIntWaveform_[USB1608G_NUM_OUTPUT_CHANNELS];     /* volts */
    float *waveGenUserWaveform_[USB1608G_NUM_OUTPUT_CHANNELS];
    float *waveGenUserTimeAxis_;
    float *waveGenIntTimeAxis_;
    double *waveDigScanBuffer_;         /* the board's scaled input samples, channels interleaved */
    uint16_t *waveGenScanBuffer_;       /* the board's output counts, channels interleaved */
    int numWaveGenChans_;               /* divisors of the scans' progress: never below 1 */
    int numWaveDigChans_;
    int pulseGenRunning_;
    int waveGenRunning_;
    int waveDigRunning_;

    /* What one poll cycle keeps from the previous one (the poller thread's own state) */
    struct ScanProgress {
        int16_t status;
        int32_t count;
        int32_t index;
    };
    struct PollerState {
        epicsUInt32 previousInput;
        uint16_t input;
        uint32_t count;
        ScanProgress outputScan;
        ScanProgress inputScan;
    };
    /* One cycle of the poller; the caller holds the lock. */
    void pollCycle(PollerState &state);

    /* The pulse generator: 0 or the board library's status (-1: settings refused) */
    int startPulseGenerator();
    int stopPulseGenerator();

    /* The waveform digitizer: 0 or the board library's status (-1: settings refused) */
    int startWaveDig();
    int stopWaveDig();
    int readWaveDig();
    int buildWaveDigTimeAxis();
    /* The poller's digitizer step: a running scan that the board reports ended is stopped */
    void stopFinishedWaveDig(const ScanProgress &inputScan);

    /* The generator: waveforms and time axes (0 done, -1 refused with a message) */
    int defineWaveform(int channel);
    int buildWaveGenTimeAxes();
    /* Its output scan: 0 running, -1 refused, else the board's status; stop: the board's status */
    int startWaveGen();
    int stopWaveGen();
    /* The poller's generator step: a running scan that the board reports ended is stopped */
    void endFinishedWaveGen(const ScanProgress &outputScan);

private:
    /* The driver's unit tests look at its inner state through this class */
    friend class TestUSB1608G;

    /* A row of a write routing table: a write of `reason` runs `action` with the
     * write's address and value; when setsStatus, the action's result becomes the
     * write's status (0 success, anything else failure), otherwise it is dropped. */
    template <typename T> struct WriteRoute {
        int USB1608G::*reason;
        int (USB1608G::*action)(int address, T value);
        bool setsStatus;
    };
    typedef WriteRoute<epicsInt32> Int32Route;
    typedef WriteRoute<epicsFloat64> Float64Route;
    static const Int32Route int32Routes[];
    static const Float64Route float64Routes[];

    template <typename T> asynStatus storeWrite(asynUser *pasynUser, T value, int *address);
    template <typename T> int routeWrite(const WriteRoute<T> *routes, int reason, int address, T value);
    template <typename T> asynStatus finishWrite(asynUser *pasynUser, const char *functionName,
                                                 T value, int address, int status);
    asynStatus storeValue(int address, int reason, epicsInt32 value);
    asynStatus storeValue(int address, int reason, epicsFloat64 value);

    /* Sets the request's errorMessage: the operation (function and parameter) and why it
     * failed; the board's variant gives the library's text for the status and the status. */
    void setErrorMessage(asynUser *pasynUser, const char *functionName, const char *why);
    void setBoardErrorMessage(asynUser *pasynUser, const char *functionName, int status);

    /* Actions of the Int32 routing table that go straight to the board */
    int resetCounter(int address, epicsInt32 value);
    int setTriggerMode(int address, epicsInt32 value);
    int setWaveDigTriggerCount(int address, epicsInt32 value);
    int writeAnalogOut(int address, epicsInt32 value);
    int setWaveGenTriggerCount(int address, epicsInt32 value);

    /* A routing action that runs an operation taking neither the write's address nor its value */
    template <int (USB1608G::*operation)(), typename T> int runOperation(int, T)
    {
        return (this->*operation)();
    }

    /* The run row of a scan: non-zero starts it while it is stopped, 0 stops it while it
     * runs, anything else does nothing */
    template <int USB1608G::*running, int (USB1608G::*start)(), int (USB1608G::*stop)()>
    int runScan(int, epicsInt32 value)
    {
        if (value && !(this->*running))
            return (this->*start)();
        if (!value && this->*running)
            return (this->*stop)();
        return 0;
    }

    /* Actions of the pulse generator's and the digitizer's routing rows */
    int writePulseRun(int address, epicsInt32 value);
    int restartRunningPulseGenerator();

    struct PulseSettings;
    bool readPulseSettings(PulseSettings *settings);
    struct WaveDigScan;
    bool readWaveDigScan(WaveDigScan *scan);

    /* Settings that may have no value yet (USB1608GSettings.cpp): the stored value, else the
     * fallback; or, for a setting without which nothing sensible can be done, false and an
     * error message naming it */
    epicsInt32 intSetting(int list, int index, epicsInt32 fallback);
    double doubleSetting(int index, double fallback);
    bool requiredSetting(const char *functionName, int index, epicsInt32 *value);
    bool requiredSetting(const char *functionName, int index, double *value);
    void refuseUnset(const char *functionName, int index);
    /* A read of a channel's setting that an operation needs: false, with a message naming the
     * setting and the channel, when it failed */
    bool hasValue(asynStatus read, const char *functionName, int channel, const char *setting);
    /* A scan's options word: the given bits and the bit of each switch of address 0 that is
     * on; a switch that no record has written is off */
    struct OptionSwitch {
        int USB1608G::*index;
        int32_t bit;
    };
    int32_t switchedOptions(int32_t options, const OptionSwitch *switches, size_t count);
    /* A point count of address 0 held within 0 .. capacity, so that it never reaches beyond an
     * array; one that no record has written is 0 */
    int pointCount(int index, int capacity);
    /* The range code of an input channel, the widest range while none was written */
    int inputRange(int channel);

    /* The action of the generator's settings rows, for writes of either type */
    template <typename T> int redefineWaveGen(int address, T)
    {
        return redefineAndRestartWaveGen(address);
    }
    int redefineAndRestartWaveGen(int address);
    bool selectWaveGenChannels(int *firstChan, int *lastChan, bool *userScan);
    bool fillWaveGenScanBuffer(int firstChan, bool userScan, int numPoints);

    /* The reason the current request was refused: traced at ERROR on the port's own
     * asynUser and kept for the request's errorMessage */
    void refuse(const char *format, ...) EPICS_PRINTF_STYLE(2, 3);
    /* A failed write's errorMessage: the refusal's text when there is one, else the board's */
    void passRefusal(asynUser *pasynUser, const char *functionName, int status);
    char refusal_[USB1608G_REFUSAL_SIZE];

    void createDriverParams();
    bool allocateBuffers();
    void releaseBuffers();
    void refuseRequests();
    bool ownsPort() const;
};

#endif /* USB1608G_H */
