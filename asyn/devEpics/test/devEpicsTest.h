/* devEpicsTest.h: the parts of the device-support test program. */
#ifndef devEpicsTestH
#define devEpicsTestH

#include "scriptedPort.h"

/* A port the records of one prefix are bound to. */
struct TestPort {
    const char *prefix;
    scriptedPort *driver;
    bool canBlock;
};

/* Driver values the outputs read at iocInit. */
void setInitialValues(scriptedPort *driver);

void testInitialReadback(const TestPort &port);
void testInt32(const TestPort &port);
void testUInt32Digital(const TestPort &port);
void testFloat64(const TestPort &port);
void testInterrupts(const TestPort &port);
void testReadbackShiftOutOfRange(const TestPort &port);
void testAlarms(const TestPort &port);
void testAverages(const TestPort &port);
void testArrays(const TestPort &port);
void testTimeSeries(const TestPort &port);

#endif /* devEpicsTestH */
