/* testAsynRecord.cpp
 *
 * The asyn record in-process: binding and its failures, connect/disconnect
 * and enable, trace masks set through the record and seen by the driver's
 * asynPrint, Int32/UInt32Digital/Float64/octet I/O, options and EOS, I/O Intr.
 */
#define USE_TYPED_RSET
#include <stdio.h>
#include <string.h>
#include <string>

#include <alarm.h>
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <errlog.h>
#include <epicsThread.h>
#include <testMain.h>

#include "asynDriver.h"
#include "asynInt32SyncIO.h"
#include "asynOctetSyncIO.h"
#include "asynOptionSyncIO.h"
#include "asynShellCommands.h"
#include "echoPort.h"
#include "paramPort.h"

// Runs an IOC inside the test program, changes fields of its asyn records and checks the result in
// the records, in the two test ports and in a trace file. A put waits for the record to finish;
// values that arrive later through the callback task are polled for. Where it matters that a write
// reached the driver, the check asks the port directly and not the record. The tests share records
// and ports and depend on their order: the trace test needs the Int32 write setup that the
// register test leaves, and the echo tests need the Write/Read mode restored at the end of the
// octet test.
extern "C" int testAsynRecordIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

// Reads a field of any type as its string form. An unknown name aborts the whole run, because
// every later check would be meaningless.
std::string fieldString(const char *pv)
{
    char value[MAX_STRING_SIZE + 1] = "";
    DBADDR addr;
    long n = 1;
    if (dbNameToAddr(pv, &addr) != 0)
        testAbort("no field %s", pv);
    // Processing on another thread cannot change the field halfway through the read while the
    // record is locked.
    dbScanLock(addr.precord);
    dbGetField(&addr, DBR_STRING, value, NULL, &n, NULL);
    dbScanUnlock(addr.precord);
    return value;
}

/* Waits (up to 5 s) until a field shows expected: the record completes on
 * the port thread and refreshes through the callback task */
void waitFor(const char *pv, const char *expected)
{
    for (int i = 0; i < 500 && fieldString(pv) != expected; i++)
        epicsThreadSleep(0.01);
    // Reads the field once more as the actual test, so a timeout is counted as a failure that
    // shows both values, and the run goes on.
    testdbGetFieldEqual(pv, DBR_STRING, expected);
}

// Polls PACT until the asynchronous I/O is over. It gives up after 500 tries of 10 ms without
// counting a failure; the caller's next check has to notice a record that is still busy.
void waitIdle(const char *record)
{
    std::string pact = std::string(record) + ".PACT";
    for (int i = 0; i < 500 && fieldString(pact.c_str()) != "0"; i++)
        epicsThreadSleep(0.01);
}

// A put returns while the port thread may still be working, so this waits for the record before
// the caller looks at results. Fields refreshed by a port exception can still lag behind and need
// waitFor.
void put(const char *pv, const char *value)
{
    testdbPutFieldOk(pv, DBR_STRING, value);
    // Keeps the part before the dot: "R:echo.AOUT" has its first dot at index 6, which gives
    // "R:echo". A name without a dot is kept whole.
    std::string record(pv, strcspn(pv, "."));
    waitIdle(record.c_str());
}

// Counts as two tests, one for the status and one for the severity.
void expectAlarm(const char *record, int stat, int sevr)
{
    std::string name(record);
    testdbGetFieldEqual((name + ".STAT").c_str(), DBR_LONG, stat);
    testdbGetFieldEqual((name + ".SEVR").c_str(), DBR_LONG, sevr);
}

// ERRS is fetched as a char array because a DBR_STRING read would cut the message at
// MAX_STRING_SIZE. On a mismatch the real text goes to the test output.
bool errsContains(const char *record, const char *text)
{
    char errs[100] = "";
    DBADDR addr;
    long n = sizeof errs;
    std::string pv = std::string(record) + ".ERRS";
    dbNameToAddr(pv.c_str(), &addr);
    dbScanLock(addr.precord);
    dbGetField(&addr, DBR_CHAR, errs, NULL, &n, NULL);
    dbScanUnlock(addr.precord);
    // A message that fills all 100 bytes would otherwise leave strstr without a terminator to stop
    // at.
    errs[sizeof errs - 1] = 0;
    bool found = strstr(errs, text) != NULL;
    if (!found) testDiag("%s.ERRS is \"%s\"", record, errs);
    return found;
}

// Asks the driver itself, bypassing the record, to prove that a write arrived. The value starts at
// -1, so a read that stores nothing cannot pass for the expected number.
epicsInt32 readParam(const char *drvInfo, int addr)
{
    epicsInt32 value = -1;
    pasynInt32SyncIO->readOnce("PARAM", addr, &value, 1.0, drvInfo);
    return value;
}

// Has to run first: it checks the bindings made at IOC start, and later tests change REASON and
// the port of R:none.
void testBinding()
{
    testDiag("binding to a port");
    testdbGetFieldEqual("R:param.PCNCT", DBR_STRING, "Connect");
    testdbGetFieldEqual("R:param.I32IV", DBR_LONG, 1);
    testdbGetFieldEqual("R:param.F64IV", DBR_LONG, 1);
    testdbGetFieldEqual("R:param.UI32IV", DBR_LONG, 1);
    testdbGetFieldEqual("R:param.OCTETIV", DBR_LONG, 1);
    testdbGetFieldEqual("R:param.REASON", DBR_LONG, 0);   /* INT is the first parameter */
    testdbGetFieldEqual("R:echo.OPTIONIV", DBR_LONG, 1);
    testdbGetFieldEqual("R:echo.I32IV", DBR_LONG, 0);
    testdbGetFieldEqual("R:none.PCNCT", DBR_STRING, "Disconnect");
}

void testRegisterIo()
{
    testDiag("Int32, UInt32Digital and Float64 by drvInfo");
    put("R:param.I32OUT", "42");
    testOk1(readParam("INT", 0) == 42);
    /* The device connected for the first request */
    waitFor("R:param.CNCT", "Connect");
    expectAlarm("R:param", NO_ALARM, NO_ALARM);

    put("R:param.DRVINFO", "FLOAT");
    // Parameters count from 0, so with INT at 0 and BITS at 1, FLOAT is 2.
    testdbGetFieldEqual("R:param.REASON", DBR_LONG, 2);
    put("R:param.IFACE", "asynFloat64");
    put("R:param.TMOD", "Write/Read");
    put("R:param.F64OUT", "2.5");
    testdbGetFieldEqual("R:param.F64INP", DBR_DOUBLE, 2.5);

    put("R:param.DRVINFO", "BITS");
    put("R:param.IFACE", "asynUInt32Digital");
    put("R:param.UI32MASK", "15");
    // The mask 15 lets only the low four bits through: 255 & 15 = 15, which is the value read
    // back.
    put("R:param.UI32OUT", "255");
    waitFor("R:param.UI32INP", "15");

    put("R:param.DRVINFO", "TEXT");
    put("R:param.IFACE", "asynOctet");
    put("R:param.AOUT", "words");
    waitFor("R:param.AINP", "words");

    /* Back to Int32 writes for the trace test */
    put("R:param.DRVINFO", "INT");
    put("R:param.IFACE", "asynInt32");
    put("R:param.TMOD", "Write");
}

void testOctetIo()
{
    testDiag("octet I/O on the echo port");
    // The field receives the four characters h, i, backslash, r. The record turns the escape into
    // one carriage return, so three bytes go out and come back; AINP holds the raw byte, TINP the
    // escaped form.
    put("R:echo.AOUT", "hi\\r");
    waitFor("R:echo.AINP", "hi\r");
    testdbGetFieldEqual("R:echo.TINP", DBR_STRING, "hi\\r");
    testdbGetFieldEqual("R:echo.NAWT", DBR_LONG, 3);
    testdbGetFieldEqual("R:echo.NORD", DBR_LONG, 3);
    testdbGetFieldEqual("R:echo.EOMR", DBR_STRING, "End");

    /* Binary output and input: NOWT raw bytes, NRRD limits the read */
    static const char bytes[] = {'a', 0, 'b', 'c'};
    put("R:echo.OFMT", "Binary");
    put("R:echo.IFMT", "Binary");
    put("R:echo.NRRD", "3");
    // The zero in the middle shows that binary transfers go by count and not by string end. Four
    // bytes are written, NRRD stops the read at three, and EOMR therefore reports Count.
    testdbPutArrFieldOk("R:echo.BOUT", DBR_CHAR, 4, bytes);
    waitIdle("R:echo");
    testdbGetFieldEqual("R:echo.NAWT", DBR_LONG, 4);
    testdbGetFieldEqual("R:echo.NORD", DBR_LONG, 3);
    testdbGetArrFieldEqual("R:echo.BINP", DBR_CHAR, 3, 3, bytes);
    testdbGetFieldEqual("R:echo.EOMR", DBR_STRING, "Count");
    // Clears whatever the short read left in the port, since the read below must find nothing to
    // echo.
    pasynOctetSyncIO->flushOnce("ECHO", 0, NULL);
    put("R:echo.OFMT", "ASCII");
    put("R:echo.IFMT", "ASCII");
    put("R:echo.NRRD", "0");

    /* Nothing comes back: a read alarm and the driver's message */
    put("R:echo.TMOD", "Read");
    put("R:echo.PROC", "1");
    expectAlarm("R:echo", READ_ALARM, MAJOR_ALARM);
    testOk1(errsContains("R:echo", "nothing to echo"));
    put("R:echo.TMOD", "Write/Read");
}

void testOptionsAndEos()
{
    char value[40] = "";
    int eosLen = 0;
    testDiag("serial options and EOS");
    put("R:echo.BAUD", "9600");
    put("R:echo.PRTY", "Even");
    waitFor("R:echo.PRTY", "Even");
    testOk1(pasynOptionSyncIO->getOptionOnce("ECHO", 0, "baud", value, sizeof value, 1.0, NULL)
            == asynSuccess && strcmp(value, "9600") == 0);
    /* A change made elsewhere shows when the record reads the options back */
    asynSetOption("ECHO", 0, "bits", "7");
    put("R:echo.PCNCT", "Connect");
    waitFor("R:echo.DBIT", "7");

    /* Any baud rate through LBAUD; BAUD shows it when its menu has it. The
     * IP options are options like the others. */
    put("R:echo.LBAUD", "14400");
    waitFor("R:echo.BAUD", "Unknown");
    testOk1(pasynOptionSyncIO->getOptionOnce("ECHO", 0, "baud", value, sizeof value, 1.0, NULL)
            == asynSuccess && strcmp(value, "14400") == 0);
    put("R:echo.BAUD", "921600");
    waitFor("R:echo.LBAUD", "921600");
    put("R:echo.DRTO", "Yes");
    put("R:echo.HOSTINFO", "ioc:5025");
    waitFor("R:echo.DRTO", "Yes");
    // The menu shows Yes, but the driver's option holds the single letter Y.
    testOk1(pasynOptionSyncIO->getOptionOnce("ECHO", 0, "disconnectOnReadTimeout", value,
                                             sizeof value, 1.0, NULL) == asynSuccess &&
            strcmp(value, "Y") == 0);
    testOk1(pasynOptionSyncIO->getOptionOnce("ECHO", 0, "hostInfo", value, sizeof value, 1.0,
                                             NULL) == asynSuccess && strcmp(value, "ioc:5025") == 0);
    waitFor("R:echo.HOSTINFO", "ioc:5025");

    put("R:echo.IEOS", "\\r\\n");
    // The four typed characters become two raw bytes in the port, hence the length check and
    // memcmp.
    testOk1(pasynOctetSyncIO->getInputEosOnce("ECHO", 0, value, sizeof value, &eosLen, NULL)
            == asynSuccess && eosLen == 2 && memcmp(value, "\r\n", 2) == 0);
    waitFor("R:echo.IEOS", "\\r\\n");
    put("R:echo.IEOS", "");
}

/* Trace masks set through the record reach the driver's asynPrint, and a
 * mask set from the shell shows in the record */
void testTrace()
{
    const char *traceFile = "testAsynRecord.trace";
    testDiag("trace through the record");
    // Trace files are opened for appending, so a line "wrote 6" from an earlier run would fail the
    // check below.
    remove(traceFile);
    put("R:param.TFIL", traceFile);
    put("R:param.TB4", "On");
    // TB4 is bit 4, which is FLOW (16). With ERROR (1) already on, the number field becomes 17.
    testdbGetFieldEqual("R:param.TMSK", DBR_LONG, ASYN_TRACE_ERROR | ASYN_TRACE_FLOW);
    put("R:param.I32OUT", "5");
    put("R:param.TMSK", "1");
    testdbGetFieldEqual("R:param.TB4", DBR_STRING, "Off");
    put("R:param.I32OUT", "6");
    put("R:param.TFIL", "<stderr>");

    char line[200];
    bool saw5 = false, saw6 = false;
    FILE *fp = fopen(traceFile, "r");
    // If the file cannot be opened both flags stay false, and the saw5 test reports it.
    while (fp && fgets(line, sizeof line, fp)) {
        saw5 = saw5 || strstr(line, "paramPort wrote 5");
        saw6 = saw6 || strstr(line, "paramPort wrote 6");
    }
    if (fp) fclose(fp);
    testOk(saw5, "FLOW on: the driver's trace is written");
    testOk(!saw6, "FLOW off: it is not");

    asynSetTraceMask("PARAM", 0, ASYN_TRACE_ERROR | ASYN_TRACE_WARNING);
    waitFor("R:param.TB5", "On");
    // No wait is needed here: the refresh stores the number field before the bit fields, so TMSK
    // is current once TB5 shows On.
    testdbGetFieldEqual("R:param.TMSK", DBR_LONG, ASYN_TRACE_ERROR | ASYN_TRACE_WARNING);
    asynSetTraceMask("PARAM", 0, ASYN_TRACE_ERROR);
    waitFor("R:param.TB5", "Off");
}

void testConnection()
{
    testDiag("connect, disconnect, enable");
    // With auto-connect on, the port could reconnect by itself and the disconnected state would
    // not last until the record processes.
    put("R:echo.AUCT", "noAutoConnect");
    put("R:echo.CNCT", "Disconnect");
    waitFor("R:echo.CNCT", "Disconnect");
    put("R:echo.PROC", "1");
    expectAlarm("R:echo", STATE_ALARM, MINOR_ALARM);
    put("R:echo.CNCT", "Connect");
    waitFor("R:echo.CNCT", "Connect");
    put("R:echo.AUCT", "autoConnect");

    put("R:echo.ENBL", "Disable");
    put("R:echo.PROC", "1");
    expectAlarm("R:echo", STATE_ALARM, MINOR_ALARM);
    put("R:echo.ENBL", "Enable");
    put("R:echo.AOUT", "ok");
    waitFor("R:echo.AINP", "ok");
    expectAlarm("R:echo", NO_ALARM, NO_ALARM);
}

/* A bad port, address or drvInfo is an alarm and a message, never a crash */
void testBadBinding()
{
    testDiag("bad port, address, drvInfo");
    put("R:none.PROC", "1");
    expectAlarm("R:none", COMM_ALARM, MAJOR_ALARM);
    testOk1(errsContains("R:none", "not connected"));

    put("R:none.PORT", "NOPORT");
    testdbGetFieldEqual("R:none.PCNCT", DBR_STRING, "Disconnect");
    testOk1(errsContains("R:none", "NOPORT"));
    put("R:none.PROC", "1");
    expectAlarm("R:none", COMM_ALARM, MAJOR_ALARM);
    // The put must be refused, as an unbound record has no port whose trace it could change.
    testdbPutFieldFail(S_db_noMod, "R:none.TB4", DBR_STRING, "On");

    put("R:none.PORT", "PARAM");
    put("R:none.DRVINFO", "NOPE");
    testOk1(errsContains("R:none", "NOPE"));
    testdbGetFieldEqual("R:none.REASON", DBR_LONG, 0);

    put("R:none.DRVINFO", "INT");
    put("R:none.IFACE", "asynInt32");
    // The port has two addresses, so 7 is out of range. The record is bound this time, and the
    // failure appears as a read alarm instead of a communication alarm.
    put("R:none.ADDR", "7");
    put("R:none.TMOD", "Read");
    put("R:none.PROC", "1");
    expectAlarm("R:none", READ_ALARM, MAJOR_ALARM);
}

// The writes go straight to the port, so the records can get these values only through the
// driver's callbacks.
void testIoIntr()
{
    testDiag("I/O Intr");
    testOk1(pasynInt32SyncIO->writeOnce("PARAM", 0, 77, 1.0, "INT") == asynSuccess);
    waitFor("R:intr.I32INP", "77");
    size_t n;
    // The length 8 counts the tab as one character and leaves out the terminator.
    testOk1(pasynOctetSyncIO->writeOnce("PARAM", 0, "new\ttext", 8, 1.0, &n, "TEXT")
            == asynSuccess);
    waitFor("R:textIntr.TINP", "new\\ttext");
    testdbGetFieldEqual("R:textIntr.AINP", DBR_STRING, "new\ttext");
    testdbGetFieldEqual("R:textIntr.NORD", DBR_LONG, 8);
}

} // namespace

MAIN(testAsynRecord)
{
    testPlan(0);
    testdbPrepare();
    testdbReadDatabase("testAsynRecordIoc.dbd", NULL, NULL);
    testAsynRecordIoc_registerRecordDeviceDriver(pdbbase);
    // Both ports must exist before the IOC starts, because the records bind to them during
    // initialization.
    paramPortConfig("PARAM");
    echoPortConfig("ECHO", 0);
    testdbReadDatabase("testAsynRecord.db", NULL, NULL);
    eltc(0);
    testIocInitOk();
    eltc(1);
    // Lets callbacks queued during startup finish before the first check.
    testSyncCallback();

    testBinding();
    testRegisterIo();
    testOctetIo();
    testOptionsAndEos();
    testTrace();
    testConnection();
    testBadBinding();
    testIoIntr();

    testIocShutdownOk();
    testdbCleanup();
    return testDone();
}
