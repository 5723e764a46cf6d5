/* devEpicsTest.cpp: the generic device support in an IOC, on a synchronous and a can-block
 * port, and links that are wrong. */
#define USE_TYPED_RSET
#include <alarm.h>
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "devEpicsTest.h"
#include "testSupport.h"

// Runs the whole suite in one in-process IOC, with the same databases loaded once for each of two
// ports. Ports and their initial values must exist before iocInit, because output records read the
// driver then. Error capture also starts before iocInit, so that complaints about bad links are
// recorded for testBadLinks(), which runs last.
extern "C" int devEpicsTestIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

static const char *searchPath = ".:..:../O.Common";

static void testBadLinks()
{
    const char *records[] = {"bad:noPort", "bad:address", "bad:drvInfo", "bad:interface", "bad:syntax",
                             "bad:maskMissing", "bad:notAsyn", "bad:ftvl", "bad:seriesFtvl"};
    testDiag("records with bad links are disabled and say why once");
    for (size_t i = 0; i < sizeof records / sizeof records[0]; i++) {
        std::string name(records[i]);
        // A set PACT makes the record look active for good, which is what keeps it from being
        // processed.
        testLong((name + ".PACT").c_str(), 1);
        testAlarm(records[i], LINK_ALARM, INVALID_ALARM);
        // The colon ends the record name in the search. The count must be exactly 1, so a repeated
        // message fails as well as a missing one.
        std::string said = name + ":";
        testOk(errlogMentions(said.c_str()) == 1, "%s reported once", records[i]);
        testdbPutFieldOk((name + ".PROC").c_str(), DBF_LONG, 1);   /* refused quietly: PACT */
    }
    // The loop has put to PROC by now, so a message per processing attempt would raise this count.
    testOk(errlogMentions("bad:noPort") == 1, "processing a disabled record adds no message");
}

MAIN(devEpicsTest)
{
    testPlan(0);
    testdbPrepare();
    testdbReadDatabase("devEpicsTestIoc.dbd", searchPath, 0);
    devEpicsTestIoc_registerRecordDeviceDriver(pdbbase);

    TestPort ports[] = {
        {"S:", new scriptedPort("SYNC", false), false},
        {"A:", new scriptedPort("ASYNC", true), true},
    };
    new scriptedPort("INTONLY", false, false);
    for (size_t i = 0; i < 2; i++) {
        // For the first port this gives P=S:,PORT=SYNC, so the prefix keeps the two sets of
        // records apart.
        std::string macros = std::string("P=") + ports[i].prefix + ",PORT=" + ports[i].driver->portName;
        setInitialValues(ports[i].driver);
        testdbReadDatabase("scalars.db", searchPath, macros.c_str());
        testdbReadDatabase("arrays.db", searchPath, macros.c_str());
    }
    testdbReadDatabase("badLinks.db", searchPath, 0);

    captureErrlog();
    testIocInitOk();

    // The order matters: testInitialReadback() must see the outputs before testInt32() writes
    // them, and testInterrupts() needs the SHFT values that testReadbackShiftOutOfRange()
    // overwrites.
    for (size_t i = 0; i < 2; i++) {
        testDiag("---- %s port", ports[i].canBlock ? "can-block" : "synchronous");
        testInitialReadback(ports[i]);
        testInt32(ports[i]);
        testUInt32Digital(ports[i]);
        testFloat64(ports[i]);
        testInterrupts(ports[i]);
        testReadbackShiftOutOfRange(ports[i]);
        testAlarms(ports[i]);
        testAverages(ports[i]);
        testArrays(ports[i]);
        testTimeSeries(ports[i]);
    }
    testBadLinks();

    testIocShutdownOk();
    testdbCleanup();
    return testDone();
}
