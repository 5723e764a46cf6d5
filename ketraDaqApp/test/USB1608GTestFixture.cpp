/* USB1608GTestFixture.cpp - the shared pieces of the driver's unit tests */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define USE_TYPED_RSET
#include <dbAccessDefs.h>
#include <asynInt32.h>
#include <asynUInt32Digital.h>
#include <asynFloat32Array.h>
#include <asynFloat64Array.h>

#include "USB1608GTestFixture.h"

// The driver made here is not owned by the view: the class has no destructor, so the port and its
// poller outlive it.
TestUSB1608G::TestUSB1608G(const char *portName, int boardNumber, int maxInputPoints, int maxOutputPoints)
    : TestUSB1608G(new USB1608G(portName, boardNumber, maxInputPoints, maxOutputPoints))
{
}

// The reference members bind to the driver's own fields, so a test that assigns through the view
// changes the driver itself, not a copy.
TestUSB1608G::TestUSB1608G(USB1608G *driver)
    : driver_(driver), portName(driver->portName), pasynUserSelf(driver->pasynUserSelf),
      boardNumber_(driver->boardNumber_), pollPeriod_(driver->pollPeriod_),
      forceDigitalInputUpdate_(driver->forceDigitalInputUpdate_), maxInputPoints_(driver->maxInputPoints_),
      maxOutputPoints_(driver->maxOutputPoints_), waveDigChannelData_(driver->waveDigChannelData_),
      waveDigTimeAxis_(driver->waveDigTimeAxis_), waveGenIntWaveform_(driver->waveGenIntWaveform_),
      waveGenUserWaveform_(driver->waveGenUserWaveform_), waveGenUserTimeAxis_(driver->waveGenUserTimeAxis_),
      waveGenIntTimeAxis_(driver->waveGenIntTimeAxis_), waveDigScanBuffer_(driver->waveDigScanBuffer_),
      waveGenScanBuffer_(driver->waveGenScanBuffer_), numWaveGenChans_(driver->numWaveGenChans_),
      numWaveDigChans_(driver->numWaveDigChans_), pulseGenRunning_(driver->pulseGenRunning_),
      waveGenRunning_(driver->waveGenRunning_), waveDigRunning_(driver->waveDigRunning_)
{
}

std::unique_ptr<TestUSB1608G> TestUSB1608G::find(const char *portName)
{
    // The lookup returns an untyped pointer, so it is first cast back to the base class; only then
    // can dynamic_cast tell this driver from another one. A null result passes through both casts.
    USB1608G *driver = dynamic_cast<USB1608G *>(static_cast<asynPortDriver *>(findAsynPortDriver(portName)));
    return std::unique_ptr<TestUSB1608G>(driver ? new TestUSB1608G(driver) : NULL);
}

int TestUSB1608G::param(const char *drvInfo)
{
    int index = -1;
    // An unknown name yields -1 instead of an index left over from elsewhere.
    return driver_->findParam(drvInfo, &index) == asynSuccess ? index : -1;
}

/* An asynUser connected to a port's address; without a port name, one for the global trace */
static asynUser *connectedUser(const char *portName, int address)
{
    // No process or timeout callback is given, since these users are passed straight to interface
    // calls and never queued.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    if (portName)
        pasynManager->connectDevice(pasynUser, portName, address);
    return pasynUser;
}

// Also takes the user that was never connected to a port; the status of the disconnect is ignored.
static void disconnectedUser(asynUser *pasynUser)
{
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
}

Request::Request(TestUSB1608G *driver, const char *drvInfo, int address)
    : pasynUser_(connectedUser(driver->portName, address))
{
    // The reason selects the parameter; the address was already fixed when the user was connected.
    pasynUser_->reason = driver->param(drvInfo);
}

Request::~Request()
{
    disconnectedUser(pasynUser_);
}

TraceCapture::TraceCapture(const char *portName, int mask)
{
    // mkstemp replaces the six X in place, so the template has to sit in a writable array.
    strcpy(path_, "/tmp/USB1608GTraceXXXXXX");
    // Only the unique, existing file is wanted here; trace() opens the path again for each
    // asynUser.
    close(mkstemp(path_));
    if (!portName) {
        /* The global settings; only a NULL asynUser names the global info mask */
        users_.push_back(connectedUser(NULL, -1));
        pasynTrace->setTraceInfoMask(NULL, 0);
    }
    /* The port, its addresses, and the first address beyond them, which requests are refused at */
    for (int address = -1; portName && address <= USB1608G_MAX_ADDR; address++)
        users_.push_back(connectedUser(portName, address));
    for (size_t i = 0; i < users_.size(); i++)
        trace(users_[i], mask);
}

/* Appends, so that what each asynUser writes lands in the order written */
void TraceCapture::trace(asynUser *pasynUser, int mask)
{
    pasynTrace->setTraceFile(pasynUser, fopen(path_, "a"));
    // Without time, port or thread prefixes the captured text can be compared with an expected
    // line exactly.
    pasynTrace->setTraceInfoMask(pasynUser, 0);
    pasynTrace->setTraceMask(pasynUser, mask);
}

TraceCapture::~TraceCapture()
{
    /* asyn closes each capture file when it is replaced */
    for (size_t i = 0; i < users_.size(); i++) {
        // The mask goes back to errors only and the file to stderr, not to what was set before.
        // Captures on one port therefore do not nest: the end of the inner one also ends the outer
        // one.
        pasynTrace->setTraceMask(users_[i], ASYN_TRACE_ERROR);
        pasynTrace->setTraceFile(users_[i], stderr);
        disconnectedUser(users_[i]);
    }
    unlink(path_);
}

// Reads the file from its start through a stream of its own, so it can be called repeatedly and
// returns everything captured so far. A file that cannot be opened gives an empty string.
std::string TraceCapture::text()
{
    std::string text;
    FILE *reader = fopen(path_, "r");
    if (!reader)
        return text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, reader)) > 0)
        text.append(buffer, n);
    fclose(reader);
    return text;
}

// mask_ is read through pasynUser_, so pasynUser_ has to stay declared before it in the class.
QuietAddress::QuietAddress(TestUSB1608G *driver, int address)
    : pasynUser_(connectedUser(driver->portName, address)), mask_(pasynTrace->getTraceMask(pasynUser_))
{
    pasynTrace->setTraceMask(pasynUser_, 0);
}

QuietAddress::~QuietAddress()
{
    // Restored while the asynUser is still connected, as it is what names the address.
    pasynTrace->setTraceMask(pasynUser_, mask_);
    disconnectedUser(pasynUser_);
}

Int32Monitor::Int32Monitor(TestUSB1608G *driver, const char *drvInfo, int address)
    : pasynUser_(connectedUser(driver->portName, address)), registrarPvt_(0)
{
    // Reason and address of this asynUser decide which publications reach the callback, so both
    // are set before it is registered.
    pasynUser_->reason = driver->param(drvInfo);
    asynInterface *pif = pasynManager->findInterface(pasynUser_, asynInt32Type, 1);
    interface_ = pif->pinterface;
    drvPvt_ = pif->drvPvt;
    static_cast<asynInt32 *>(interface_)->registerInterruptUser(drvPvt_, pasynUser_, callback, this,
                                                                &registrarPvt_);
}

Int32Monitor::~Int32Monitor()
{
    // Cancelled before the asynUser is freed and the object goes, because the registration holds
    // pointers to both.
    static_cast<asynInt32 *>(interface_)->cancelInterruptUser(drvPvt_, pasynUser_, registrarPvt_);
    disconnectedUser(pasynUser_);
}

// Runs in the thread that publishes, and the vector has no lock of its own, so a test reads it
// with the port locked.
void Int32Monitor::callback(void *userPvt, asynUser *, epicsInt32 value)
{
    static_cast<Int32Monitor *>(userPvt)->values.push_back(value);
}

DigitalMonitor::DigitalMonitor(TestUSB1608G *driver, const char *drvInfo, epicsUInt32 mask)
    : pasynUser_(connectedUser(driver->portName, 0)), registrarPvt_(0)
{
    pasynUser_->reason = driver->param(drvInfo);
    asynInterface *pif = pasynManager->findInterface(pasynUser_, asynUInt32DigitalType, 1);
    interface_ = pif->pinterface;
    drvPvt_ = pif->drvPvt;
    // Unlike the other registrations this one takes the mask, which limits the callback to the
    // bits of interest.
    static_cast<asynUInt32Digital *>(interface_)->registerInterruptUser(drvPvt_, pasynUser_, callback, this,
                                                                        mask, &registrarPvt_);
}

DigitalMonitor::~DigitalMonitor()
{
    static_cast<asynUInt32Digital *>(interface_)->cancelInterruptUser(drvPvt_, pasynUser_, registrarPvt_);
    disconnectedUser(pasynUser_);
}

void DigitalMonitor::callback(void *userPvt, asynUser *, epicsUInt32 value)
{
    static_cast<DigitalMonitor *>(userPvt)->values.push_back(value);
}

/* The array interface of each element type */
template <typename T> struct ArrayInterface;
// Table and name() must belong together: the interface is looked up by name and then cast from
// void * without a check. The primary template has no body, so other element types do not compile.
template <> struct ArrayInterface<epicsFloat32> {
    typedef asynFloat32Array Table;
    static const char *name() { return asynFloat32ArrayType; }
};
template <> struct ArrayInterface<epicsFloat64> {
    typedef asynFloat64Array Table;
    static const char *name() { return asynFloat64ArrayType; }
};

/* Publications seen by every array monitor, in order */
static int publishedArrays = 0;

template <typename T> ArrayMonitor<T>::ArrayMonitor(TestUSB1608G *driver, const char *drvInfo, int address)
    : onArray(0), pasynUser_(connectedUser(driver->portName, address)), registrarPvt_(0)
{
    pasynUser_->reason = driver->param(drvInfo);
    asynInterface *pif = pasynManager->findInterface(pasynUser_, ArrayInterface<T>::name(), 1);
    interface_ = pif->pinterface;
    drvPvt_ = pif->drvPvt;
    static_cast<typename ArrayInterface<T>::Table *>(interface_)->registerInterruptUser(drvPvt_, pasynUser_,
                                                                                       callback, this,
                                                                                       &registrarPvt_);
}

template <typename T> ArrayMonitor<T>::~ArrayMonitor()
{
    static_cast<typename ArrayInterface<T>::Table *>(interface_)->cancelInterruptUser(drvPvt_, pasynUser_,
                                                                                     registrarPvt_);
    disconnectedUser(pasynUser_);
}

template <typename T> void ArrayMonitor<T>::callback(void *userPvt, asynUser *, T *value, size_t nElements)
{
    ArrayMonitor *monitor = static_cast<ArrayMonitor *>(userPvt);
    // Copied at once, since the pointer is valid only during the callback. Zero elements are
    // recorded as an empty array, not skipped.
    monitor->arrays.push_back(std::vector<T>(value, value + nElements));
    // One counter serves both element types: a Float32 array followed by a Float64 array gets 0
    // and 1, which lets a test compare order across monitors.
    monitor->sequence.push_back(publishedArrays++);
    if (monitor->onArray)
        monitor->onArray();
}

// The member definitions are in this source, so other test sources can link only to the element
// types instantiated here.
template class ArrayMonitor<epicsFloat32>;
template class ArrayMonitor<epicsFloat64>;

// Returns its argument so that the lock can be taken inside an initializer list.
static TestUSB1608G *lockedForGood(TestUSB1608G *driver)
{
    driver->lock();
    return driver;
}

// view_ is declared before first_, so the new port is locked before the first one is.
SecondPort::SecondPort(TestUSB1608G *first, const char *portName, int maxInputPoints, int maxOutputPoints)
    : view_(lockedForGood(new TestUSB1608G(portName, 0, maxInputPoints, maxOutputPoints))), first_(first)
{
}

void acceptInterrupts()
{
    // Until this flag is set asynPortDriver holds back its parameter callbacks, and the monitors
    // would stay empty.
    interruptAccept = 1;
}

bool storedInt(TestUSB1608G *driver, int address, const char *drvInfo, epicsInt32 *value)
{
    // False covers both a parameter never set and an unknown name, whose index is -1.
    return driver->getIntegerParam(address, driver->param(drvInfo), value) == asynSuccess;
}

epicsUInt32 storedDigital(TestUSB1608G *driver, const char *drvInfo)
{
    epicsUInt32 value = 0;
    // The status is dropped, so a caller cannot tell an unset parameter from a stored 0.
    driver->getUIntDigitalParam(driver->param(drvInfo), &value, 0xFFFFFFFF);
    return value;
}

std::string line(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off, still terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
