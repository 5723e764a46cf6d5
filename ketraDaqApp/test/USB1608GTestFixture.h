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

#include <string>
#include <vector>

#include <asynPortDriver.h>

#include "USB1608G.h"

/* The driver with the state its tests inspect and the poll cycle made callable */
class TestUSB1608G : public USB1608G {
public:
    TestUSB1608G(const char *portName, int boardNumber = 0, int maxInputPoints = 100,
                 int maxOutputPoints = 50)
        : USB1608G(portName, boardNumber, maxInputPoints, maxOutputPoints) {}

    using USB1608G::PollerState;
    using USB1608G::pollCycle;
    using USB1608G::boardNumber_;
    using USB1608G::pollPeriod_;
    using USB1608G::forceDigitalInputUpdate_;
    using USB1608G::maxInputPoints_;
    using USB1608G::maxOutputPoints_;
    using USB1608G::waveDigChannelData_;
    using USB1608G::waveDigTimeAxis_;
    using USB1608G::waveGenIntWaveform_;
    using USB1608G::waveGenUserWaveform_;
    using USB1608G::waveGenUserTimeAxis_;
    using USB1608G::waveGenIntTimeAxis_;
    using USB1608G::waveDigScanBuffer_;
    using USB1608G::waveGenScanBuffer_;
    using USB1608G::numWaveGenChans_;
    using USB1608G::numWaveDigChans_;
    using USB1608G::pulseGenRunning_;
    using USB1608G::waveGenRunning_;
    using USB1608G::waveDigRunning_;

    /* The index of a parameter by its drvInfo string, -1 if there is none */
    int param(const char *drvInfo);
};

/* Holds the driver's lock for its lifetime, as asyn's interface layer does around a request */
class HeldLock {
public:
    explicit HeldLock(asynPortDriver *driver) : driver_(driver) { driver_->lock(); }
    ~HeldLock() { driver_->unlock(); }
private:
    asynPortDriver *driver_;
    HeldLock(const HeldLock &);
    HeldLock &operator=(const HeldLock &);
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
 * prefixes; with a null port name, what is traced outside any port */
class TraceCapture {
public:
    TraceCapture(const char *portName, int mask);
    ~TraceCapture();
    std::string text();
private:
    asynUser *pasynUser_;
    FILE *file_;
    char path_[64];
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

/* The arrays published for one Float32Array parameter at one address, each with its place
 * in the order of every such monitor's publications */
class Float32ArrayMonitor {
public:
    Float32ArrayMonitor(TestUSB1608G *driver, const char *drvInfo, int address);
    ~Float32ArrayMonitor();
    std::vector<std::vector<epicsFloat32> > arrays;
    std::vector<int> sequence;
private:
    static void callback(void *userPvt, asynUser *pasynUser, epicsFloat32 *data, size_t nElements);
    asynUser *pasynUser_;
    void *interface_;
    void *drvPvt_;
    void *registrarPvt_;
};

/* Lets the driver publish, as it does once the IOC has started */
void acceptInterrupts();

/* printf's text as a string, for the messages a check expects */
std::string line(const char *format, ...) EPICS_PRINTF_STYLE(1, 2);

/* A parameter's stored value, and whether it has one */
bool storedInt(TestUSB1608G *driver, int address, const char *drvInfo, epicsInt32 *value);
epicsUInt32 storedDigital(TestUSB1608G *driver, const char *drvInfo);

#endif /* USB1608GTestFixture_H */
