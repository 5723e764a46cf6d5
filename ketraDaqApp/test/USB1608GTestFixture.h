/* USB1608GTestFixture.h - what the driver's unit tests share: a driver whose inner
 * state a test may look at, requests at an address, the port's lock held for a
 * whole check, captured trace output, an address silenced, and recorders of
 * published values.
 *
 * The poller thread runs during every test and calls the board under the port's
 * lock; a check that resets, programs or reads the fake board holds that lock
 * (HeldLock) from start to end, so that the poller never interleaves with it. */
#ifndef USB1608GTestFixture_H
#define USB1608GTestFixture_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <asynPortDriver.h>

#include "USB1608G.h"

/* The driver as its tests see it: a view of one USB1608G object, made here or found by its
 * port name, through which a test reaches the driver's inner state, its poll cycle and its
 * operations. A view rather than a subclass: the poller thread starts at the end of the
 * driver's constructor and calls into the object at once, so the object must be complete by
 * then; a subclass's constructor would still be running. */
class TestUSB1608G {
public:
    /* Creates the port of a board and keeps its object */
    TestUSB1608G(const char *portName, int boardNumber = 0, int maxInputPoints = 100,
                 int maxOutputPoints = 50);
    explicit TestUSB1608G(USB1608G *driver);
    /* A view of the driver serving a port (e.g. made by USB1608GConfig), empty when the
     * port does not exist or is served by another driver */
    static std::unique_ptr<TestUSB1608G> find(const char *portName);

    USB1608G *object() const { return driver_; }

    /* The index of a parameter by its drvInfo string, -1 if there is none */
    int param(const char *drvInfo);

    typedef USB1608G::PollerState PollerState;
    void pollCycle(PollerState &state) { driver_->pollCycle(state); }

private:
    USB1608G *driver_;
public:
    const char *const portName;
    asynUser *&pasynUserSelf;
    int &boardNumber_;
    double &pollPeriod_;
    int &forceDigitalInputUpdate_;
    int &maxInputPoints_;
    int &maxOutputPoints_;
    double *(&waveDigChannelData_)[USB1608G_NUM_INPUT_CHANNELS];
    float *&waveDigTimeAxis_;
    float *(&waveGenIntWaveform_)[USB1608G_NUM_OUTPUT_CHANNELS];
    float *(&waveGenUserWaveform_)[USB1608G_NUM_OUTPUT_CHANNELS];
    float *&waveGenUserTimeAxis_;
    float *&waveGenIntTimeAxis_;
    double *&waveDigScanBuffer_;
    uint16_t *&waveGenScanBuffer_;
    int &numWaveGenChans_;
    int &numWaveDigChans_;
    int &pulseGenRunning_;
    int &waveGenRunning_;
    int &waveDigRunning_;

    /* The driver's operations and those of its base, by the same names and arguments. Each is
     * looked up only where a test calls it (D is always USB1608G). */
#define USB1608G_FORWARD(name) \
    template <typename... Args, typename D = USB1608G> auto name(Args &&...args) \
        -> decltype(std::declval<D &>().name(std::forward<Args>(args)...)) \
    { return static_cast<D *>(driver_)->name(std::forward<Args>(args)...); }
    USB1608G_FORWARD(lock)
    USB1608G_FORWARD(unlock)
    USB1608G_FORWARD(isReady)
    USB1608G_FORWARD(report)
    USB1608G_FORWARD(getAddress)
    USB1608G_FORWARD(readInt32)
    USB1608G_FORWARD(writeInt32)
    USB1608G_FORWARD(getBounds)
    USB1608G_FORWARD(readUInt32Digital)
    USB1608G_FORWARD(writeUInt32Digital)
    USB1608G_FORWARD(readFloat64)
    USB1608G_FORWARD(writeFloat64)
    USB1608G_FORWARD(readFloat32Array)
    USB1608G_FORWARD(writeFloat32Array)
    USB1608G_FORWARD(readFloat64Array)
    USB1608G_FORWARD(writeFloat64Array)
    USB1608G_FORWARD(findParam)
    USB1608G_FORWARD(getParamType)
    USB1608G_FORWARD(getNumParams)
    USB1608G_FORWARD(setIntegerParam)
    USB1608G_FORWARD(getIntegerParam)
    USB1608G_FORWARD(setDoubleParam)
    USB1608G_FORWARD(getDoubleParam)
    USB1608G_FORWARD(setUIntDigitalParam)
    USB1608G_FORWARD(getUIntDigitalParam)
    USB1608G_FORWARD(setParamStatus)
    USB1608G_FORWARD(getParamStatus)
    USB1608G_FORWARD(callParamCallbacks)
    USB1608G_FORWARD(doCallbacksFloat32Array)
    USB1608G_FORWARD(doCallbacksFloat64Array)
    USB1608G_FORWARD(startPulseGenerator)
    USB1608G_FORWARD(stopPulseGenerator)
    USB1608G_FORWARD(startWaveDig)
    USB1608G_FORWARD(stopWaveDig)
    USB1608G_FORWARD(readWaveDig)
    USB1608G_FORWARD(buildWaveDigTimeAxis)
    USB1608G_FORWARD(defineWaveform)
    USB1608G_FORWARD(buildWaveGenTimeAxes)
    USB1608G_FORWARD(startWaveGen)
    USB1608G_FORWARD(stopWaveGen)
#undef USB1608G_FORWARD
};

/* Holds the driver's lock for its lifetime, as asyn's interface layer does around a request */
class HeldLock {
public:
    explicit HeldLock(asynPortDriver *driver) : driver_(driver) { driver_->lock(); }
    explicit HeldLock(TestUSB1608G *driver) : driver_(driver->object()) { driver_->lock(); }
    ~HeldLock() { driver_->unlock(); }
private:
    asynPortDriver *driver_;
    HeldLock(const HeldLock &);
    HeldLock &operator=(const HeldLock &);
};

/* A second port for one test, on the same fake board: locked for good, so that its poller adds
 * nothing to the fake's record, and while this lives the first port locked too (after it, the
 * order that later tests keep), so that neither poller does. The port keeps its driver; only
 * the view goes. */
class SecondPort {
public:
    SecondPort(TestUSB1608G *first, const char *portName, int maxInputPoints = 100, int maxOutputPoints = 50);
    TestUSB1608G *get() const { return view_.get(); }
private:
    std::unique_ptr<TestUSB1608G> view_;
    HeldLock first_;
    SecondPort(const SecondPort &);
    SecondPort &operator=(const SecondPort &);
};

/* A request context at one address of a port, for one parameter */
class Request {
public:
    Request(TestUSB1608G *driver, const char *drvInfo, int address);
    ~Request();
    operator asynUser *() const { return pasynUser_; }
private:
    asynUser *pasynUser_;
    Request(const Request &);
    Request &operator=(const Request &);
};

/* Everything the port and its addresses trace at the given mask while it lives, without
 * prefixes; with a null port name, what is traced outside any port. Trace settings are
 * made on the port and on each of its addresses: asyn keeps them apart. */
class TraceCapture {
public:
    TraceCapture(const char *portName, int mask);
    ~TraceCapture();
    std::string text();
private:
    /* One asynUser per address (-1 for the port itself), each writing to a file of its own
     * opened on the one capture path: asyn closes a trace file when it is replaced */
    std::vector<asynUser *> users_;
    char path_[64];
    void trace(asynUser *pasynUser, int mask);
    TraceCapture(const TraceCapture &);
    TraceCapture &operator=(const TraceCapture &);
};

/* Silences the trace of one address of a port while it lives, whatever the port's mask: shows
 * on which asynUser a message is printed (the port's own asynUser is that of address 0) */
class QuietAddress {
public:
    QuietAddress(TestUSB1608G *driver, int address);
    ~QuietAddress();
private:
    asynUser *pasynUser_;
    int mask_;
    QuietAddress(const QuietAddress &);
    QuietAddress &operator=(const QuietAddress &);
};

/* The values published for one Int32 parameter at one address */
class Int32Monitor {
public:
    Int32Monitor(TestUSB1608G *driver, const char *drvInfo, int address);
    ~Int32Monitor();
    std::vector<epicsInt32> values;
private:
    static void callback(void *userPvt, asynUser *pasynUser, epicsInt32 value);
    asynUser *pasynUser_;
    void *interface_;
    void *drvPvt_;
    void *registrarPvt_;
};

/* The values published for one UInt32Digital parameter of address 0, through a mask */
class DigitalMonitor {
public:
    DigitalMonitor(TestUSB1608G *driver, const char *drvInfo, epicsUInt32 mask = 0xFFFFFFFF);
    ~DigitalMonitor();
    std::vector<epicsUInt32> values;
private:
    static void callback(void *userPvt, asynUser *pasynUser, epicsUInt32 value);
    asynUser *pasynUser_;
    void *interface_;
    void *drvPvt_;
    void *registrarPvt_;
};

/* The arrays published for one Float32Array or Float64Array parameter at one address, oldest
 * first, each with its place in the order of every array monitor's publications; onArray, when
 * set, runs at each publication (e.g. to note what else happened by then) */
template <typename T> class ArrayMonitor {
public:
    ArrayMonitor(TestUSB1608G *driver, const char *drvInfo, int address);
    ~ArrayMonitor();
    std::vector<std::vector<T> > arrays;
    std::vector<int> sequence;
    void (*onArray)();
private:
    static void callback(void *userPvt, asynUser *pasynUser, T *value, size_t nElements);
    asynUser *pasynUser_;
    void *interface_;
    void *drvPvt_;
    void *registrarPvt_;
    ArrayMonitor(const ArrayMonitor &);
    ArrayMonitor &operator=(const ArrayMonitor &);
};

/* Lets the driver publish, as it does once the IOC has started */
void acceptInterrupts();

/* printf's text as a string, for the messages a check expects */
std::string line(const char *format, ...) EPICS_PRINTF_STYLE(1, 2);

/* A parameter's stored value, and whether it has one */
bool storedInt(TestUSB1608G *driver, int address, const char *drvInfo, epicsInt32 *value);
epicsUInt32 storedDigital(TestUSB1608G *driver, const char *drvInfo);

#endif /* USB1608GTestFixture_H */
