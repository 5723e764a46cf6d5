/* USB1608GRecordedWrite.cpp - a write with what the board saw and what was traced */
#include <stdio.h>
#include <memory>

#include "USB1608GRecordedWrite.h"

// Makes one write on the driver and gathers its status, the board calls made during it and the
// trace text. Both recordWrite overloads pass through one template, in which the type of the value
// selects writeInt32 or writeFloat64. callNames turns the recorded calls into a string that a test
// can compare in one step.
std::string RecordedWrite::callNames() const
{
    std::string names;
    for (size_t i = 0; i < calls.size(); i++)
        names += (i ? " " : "") + std::string(cbFakeCallName(calls[i].id));
    return names;
}

static asynStatus callWrite(TestUSB1608G *driver, asynUser *pasynUser, epicsInt32 value)
{
    return driver->writeInt32(pasynUser, value);
}

static asynStatus callWrite(TestUSB1608G *driver, asynUser *pasynUser, epicsFloat64 value)
{
    return driver->writeFloat64(pasynUser, value);
}

template <typename T>
static RecordedWrite record(TestUSB1608G *driver, const char *drvInfo, int address, T value, int traceMask,
                            bool portUserQuiet)
{
    Request request(driver, drvInfo, address);
    TraceCapture trace(driver->portName, traceMask);
    /* After the capture, whose mask covers every address */
    std::unique_ptr<QuietAddress> quiet(portUserQuiet ? new QuietAddress(driver, 0) : 0);
    // The fake's record may already hold earlier calls. Remembering its length lets the copy below
    // start at the first call of this write; a reset in between would make that offset wrong.
    int first = cbFakeCallCount();
    RecordedWrite w;
    w.status = callWrite(driver, request, value);
    std::vector<cbFakeCall> calls = fakeCalls();
    w.calls.assign(calls.begin() + first, calls.end());
    w.trace = trace.text();
    return w;
}

RecordedWrite recordWrite(TestUSB1608G *driver, const char *drvInfo, int address, epicsInt32 value, int traceMask,
                          bool portUserQuiet)
{
    return record(driver, drvInfo, address, value, traceMask, portUserQuiet);
}

RecordedWrite recordWrite(TestUSB1608G *driver, const char *drvInfo, int address, epicsFloat64 value,
                          int traceMask, bool portUserQuiet)
{
    return record(driver, drvInfo, address, value, traceMask, portUserQuiet);
}
