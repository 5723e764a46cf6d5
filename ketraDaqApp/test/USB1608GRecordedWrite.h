/* USB1608GRecordedWrite.h - one Int32 or Float64 write through the driver, as asyn's
 * interface layer makes it, with what the recording fake board saw and what the port
 * traced meanwhile. The caller holds the driver's lock and programs the fake first. */
#ifndef USB1608GRecordedWrite_H
#define USB1608GRecordedWrite_H

#include <string>
#include <vector>

#include "USB1608GFakeBoard.h"
#include "USB1608GTestFixture.h"

struct RecordedWrite {
    asynStatus status;
    std::vector<cbFakeCall> calls;  /* the board calls the write made, in order */
    std::string trace;              /* the port's and its addresses' trace at the mask given */
    /* The names of the calls, space-separated */
    std::string callNames() const;
};

static const int everyDriverLevel = ASYN_TRACE_ERROR | ASYN_TRACEIO_DRIVER | ASYN_TRACE_FLOW;

/* With portUserQuiet the port's own asynUser (address 0's) is silenced: what is traced then
 * came on another asynUser */
RecordedWrite recordWrite(TestUSB1608G *driver, const char *drvInfo, int address, epicsInt32 value,
                          int traceMask = everyDriverLevel, bool portUserQuiet = false);
RecordedWrite recordWrite(TestUSB1608G *driver, const char *drvInfo, int address, epicsFloat64 value,
                          int traceMask = everyDriverLevel, bool portUserQuiet = false);

#endif /* USB1608GRecordedWrite_H */
