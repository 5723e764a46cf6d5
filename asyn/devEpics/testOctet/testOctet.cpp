/* testOctet.cpp
 *
 * Octet device support against the echo port, on a port that can block and
 * on one that cannot; the EOS and flush interpose layers.
 */
#define USE_TYPED_RSET
#include <string.h>
#include <string>
#include <stdio.h>

#include <alarm.h>
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsThread.h>
#include <errlog.h>
#include <testMain.h>
#include <waveformRecord.h>

#include "asynDriver.h"
#include "asynOctet.h"
#include "asynOctetSyncIO.h"
#include "asynInterposeEos.h"
#include "asynInterposeFlush.h"
#include "asynShellCommands.h"
#include "echoPort.h"

extern "C" int testOctetIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

/* Processes a record and waits until an asynchronous completion is done */
void processAndWait(const char *name)
{
    dbCommon *prec = testdbRecordPtr(name);
    dbScanLock(prec);
    dbProcess(prec);
    dbScanUnlock(prec);
    for (int i = 0; i < 500; i++) {
        dbScanLock(prec);
        bool busy = prec->pact;
        dbScanUnlock(prec);
        if (!busy) return;
        epicsThreadSleep(0.01);
    }
    testAbort("%s did not complete", name);
}

/* NORD as the record's processing (on a callback thread) left it */
long lockedNord(waveformRecord *pwf)
{
    dbCommon *prec = reinterpret_cast<dbCommon *>(pwf);
    dbScanLock(prec);
    long nord = pwf->nord;
    dbScanUnlock(prec);
    return nord;
}

/* Stores a value without processing, then processes once and waits */
void putArrayAndWait(const char *name, short dbrType, const void *value, long count)
{
    DBADDR addr;
    if (dbNameToAddr(name, &addr) != 0)
        testAbort("no record %s", name);
    dbScanLock(addr.precord);
    long status = dbPut(&addr, dbrType, value, count);
    dbScanUnlock(addr.precord);
    testOk(status == 0, "%s = value", name);
    processAndWait(name);
}

void putAndWait(const char *name, const char *value)
{
    putArrayAndWait(name, DBR_STRING, value, 1);
}

void expectAlarm(const char *name, int stat, int sevr)
{
    char field[80];
    epicsSnprintf(field, sizeof field, "%s.STAT", name);
    testdbGetFieldEqual(field, DBR_LONG, stat);
    epicsSnprintf(field, sizeof field, "%s.SEVR", name);
    testdbGetFieldEqual(field, DBR_LONG, sevr);
}

void expectString(const char *prefix, const char *record, const char *value)
{
    char field[80];
    epicsSnprintf(field, sizeof field, "%s%s.VAL", prefix, record);
    testdbGetFieldEqual(field, DBR_STRING, value);
}

void expectChars(const char *prefix, const char *record, const char *value)
{
    char field[80];
    size_t len = strlen(value);
    epicsSnprintf(field, sizeof field, "%s%s.NORD", prefix, record);
    testdbGetFieldEqual(field, DBR_LONG, (long)len);
    epicsSnprintf(field, sizeof field, "%s%s", prefix, record);
    testdbGetArrFieldEqual(field, DBR_CHAR, (long)len, len, value);
}

void drain(const char *port)
{
    pasynOctetSyncIO->flushOnce(port, 0, NULL);
}

std::string pv(const char *prefix, const char *record)
{
    return std::string(prefix) + record;
}

void testPort(const char *port, const char *p)
{
    testDiag("port %s", port);
    drain(port);

    /* The command is sent as given, its escapes translated; the reply keeps
     * its terminators because this port does no EOS processing. */
    processAndWait(pv(p, "cmd").c_str());
    expectString(p, "cmd", "hello\r\n");
    expectAlarm(pv(p, "cmd").c_str(), NO_ALARM, NO_ALARM);

    processAndWait(pv(p, "wr").c_str());
    expectString(p, "wr", "ping\n");

    putAndWait(pv(p, "out").c_str(), "abc");
    processAndWait(pv(p, "in").c_str());
    expectString(p, "in", "abc");

    /* Nothing to read: a timeout alarm, the value kept */
    processAndWait(pv(p, "in").c_str());
    expectAlarm(pv(p, "in").c_str(), TIMEOUT_ALARM, INVALID_ALARM);
    expectString(p, "in", "abc");

    /* A reply longer than the waveform: the read takes NELM bytes, the last
     * gives way to the NUL and the record is alarmed; the rest is read next */
    putArrayAndWait(pv(p, "wfout").c_str(), DBR_CHAR, "0123456789ABC", 14);
    processAndWait(pv(p, "wfin").c_str());
    expectChars(p, "wfin", "012345678");
    expectAlarm(pv(p, "wfin").c_str(), READ_ALARM, MINOR_ALARM);
    processAndWait(pv(p, "wfin").c_str());
    expectChars(p, "wfin", "ABC");
    expectAlarm(pv(p, "wfin").c_str(), NO_ALARM, NO_ALARM);

    /* A reply that fills the buffer with its own NUL (a string parameter
     * counts it) is whole: nothing cut, nothing left for the next read */
    size_t n;
    static const char full40[] = "012345678901234567890123456789012345678";  /* 39 + NUL */
    pasynOctetSyncIO->writeOnce(port, 0, "012345678", 10, 1.0, &n, NULL);
    processAndWait(pv(p, "wfin").c_str());
    expectChars(p, "wfin", "012345678");
    expectAlarm(pv(p, "wfin").c_str(), NO_ALARM, NO_ALARM);
    pasynOctetSyncIO->writeOnce(port, 0, full40, 40, 1.0, &n, NULL);
    processAndWait(pv(p, "in").c_str());
    expectString(p, "in", full40);
    expectAlarm(pv(p, "in").c_str(), NO_ALARM, NO_ALARM);
    processAndWait(pv(p, "in").c_str());
    expectAlarm(pv(p, "in").c_str(), TIMEOUT_ALARM, INVALID_ALARM);

    processAndWait(pv(p, "wfcmd").c_str());
    expectChars(p, "wfcmd", "AB\tC");
    processAndWait(pv(p, "wfwr").c_str());
    expectChars(p, "wfwr", "ping\n");

    /* A short write is flagged */
    testOk1(asynSetOption(port, 0, "writeLimit", "2") == 0);
    putAndWait(pv(p, "out").c_str(), "abcdef");
    expectAlarm(pv(p, "out").c_str(), WRITE_ALARM, MINOR_ALARM);
    testOk1(asynSetOption(port, 0, "writeLimit", "1000") == 0);
    drain(port);

    /* Every write reaches the I/O Intr reader */
    putAndWait(pv(p, "out").c_str(), "xyz");
    testSyncCallback();
    for (int i = 0; i < 100; i++) {
        char value[MAX_STRING_SIZE] = "";
        long n = 1;
        DBADDR addr;
        dbNameToAddr(pv(p, "intr").c_str(), &addr);
        dbGetField(&addr, DBR_STRING, value, NULL, &n, NULL);
        if (strcmp(value, "xyz") == 0) break;
        epicsThreadSleep(0.01);
    }
    expectString(p, "intr", "xyz");
    drain(port);

    /* An I/O Intr waveform counts a delivered string's NUL in NORD, as a
     * read of the same bytes does; one that fills it exactly is not cut */
    static const struct { const char *text; long nord; } deliveries[] = {
        {"abc", 4}, {"012345678", 9}
    };
    for (size_t i = 0; i < sizeof deliveries / sizeof deliveries[0]; i++) {
        waveformRecord *pwf = reinterpret_cast<waveformRecord *>(testdbRecordPtr(pv(p, "wfintr").c_str()));
        size_t len = strlen(deliveries[i].text) + 1;
        dbScanLock(reinterpret_cast<dbCommon *>(pwf));
        pwf->nord = 0;
        dbScanUnlock(reinterpret_cast<dbCommon *>(pwf));
        pasynOctetSyncIO->writeOnce(port, 0, deliveries[i].text, len, 1.0, &n, NULL);
        for (int t = 0; t < 100 && lockedNord(pwf) == 0; t++)
            epicsThreadSleep(0.01);
        char field[80];
        epicsSnprintf(field, sizeof field, "%swfintr.NORD", p);
        testdbGetFieldEqual(field, DBR_LONG, deliveries[i].nord);
        epicsSnprintf(field, sizeof field, "%swfintr", p);
        testdbGetArrFieldEqual(field, DBR_CHAR, deliveries[i].nord, deliveries[i].nord,
                               deliveries[i].text);
        expectAlarm(pv(p, "wfintr").c_str(), NO_ALARM, NO_ALARM);
        drain(port);
    }
}

void testBindingErrors()
{
    static const char *const records[] = {
        "noPort", "badDrvInfo", "noCommand", "noSourcePv", "wrongFtvl", "badLink"
    };
    testDiag("records that cannot bind are disabled with a link alarm");
    for (size_t i = 0; i < sizeof records / sizeof records[0]; i++) {
        dbCommon *prec = testdbRecordPtr(records[i]);
        testOk(prec->pact == 1, "%s never processes", records[i]);
        expectAlarm(records[i], LINK_ALARM, INVALID_ALARM);
    }
}

/* Outputs that take the driver's value instead of writing it */
void testReadback()
{
    testDiag("output readback");
    expectString("", "initOut", "init");
    drain("ECHO_SYNC");
    putAndWait("S:out", "follow");
    for (int i = 0; i < 200; i++) {
        char value[MAX_STRING_SIZE] = "";
        long n = 1;
        DBADDR addr;
        dbNameToAddr("followOut", &addr);
        dbGetField(&addr, DBR_STRING, value, NULL, &n, NULL);
        if (strcmp(value, "follow") == 0) break;
        epicsThreadSleep(0.01);
    }
    expectString("", "followOut", "follow");
    /* followOut did not write it again: the echo holds it once */
    processAndWait("S:in");
    expectString("S:", "in", "follow");
    processAndWait("S:in");
    expectAlarm("S:in", TIMEOUT_ALARM, INVALID_ALARM);
}

struct EosRead {
    size_t maxchars;
    const char *data;
    int eomReason;
};

/* Reads through the EOS layer: each read ends at the EOS (removed), at the
 * count, and buffered bytes wait for the next read */
void testEosLayer()
{
    static const EosRead reads[] = {
        {100, "abc", ASYN_EOM_EOS},
        {100, "def", ASYN_EOM_EOS},
        {2,   "gh",  ASYN_EOM_CNT},
        {100, "i",   ASYN_EOM_EOS},
    };
    asynUser *pasynUser;
    size_t n;
    testDiag("EOS layer");
    testOk1(pasynOctetSyncIO->connect("ECHO_EOS", 0, &pasynUser, NULL) == asynSuccess);
    testOk1(pasynOctetSyncIO->setInputEos(pasynUser, "\r\n", 2) == asynSuccess);
    testOk1(pasynOctetSyncIO->setOutputEos(pasynUser, "\r\n", 2) == asynSuccess);
    testOk1(pasynOctetSyncIO->setInputEos(pasynUser, "abc", 3) != asynSuccess);

    /* The output EOS is appended and not counted */
    testOk1(pasynOctetSyncIO->write(pasynUser, "abc", 3, 1.0, &n) == asynSuccess && n == 3);
    testOk1(pasynOctetSyncIO->write(pasynUser, "def", 3, 1.0, &n) == asynSuccess);
    testOk1(pasynOctetSyncIO->write(pasynUser, "ghi", 3, 1.0, &n) == asynSuccess);
    for (size_t i = 0; i < sizeof reads / sizeof reads[0]; i++) {
        char buffer[100];
        int eom = 0;
        asynStatus status = pasynOctetSyncIO->read(pasynUser, buffer, reads[i].maxchars, 0.2,
                                                   &n, &eom);
        testOk(status == asynSuccess && n == strlen(reads[i].data) &&
               memcmp(buffer, reads[i].data, n) == 0 && (eom & reads[i].eomReason),
               "read %lu: \"%.*s\" eom 0x%x", (unsigned long)i, (int)n, buffer, eom);
    }

    /* Records see the terminated messages without their terminators */
    processAndWait("E:cmd");
    expectString("E:", "cmd", "hello");
    expectAlarm("E:cmd", NO_ALARM, NO_ALARM);
    drain("ECHO_EOS");              /* the command's own "\r\n" came back as an empty message */
    putAndWait("E:out", "one");
    putAndWait("E:out", "two");
    processAndWait("E:in");
    expectString("E:", "in", "one");
    processAndWait("E:in");
    expectString("E:", "in", "two");
    pasynOctetSyncIO->disconnect(pasynUser);
}

/* The flush layer discards pending input, and says so through the trace */
void testFlushLayer()
{
    const char *traceFile = "testOctetFlush.trace";
    testDiag("flush layer");
    testOk1(asynSetTraceFile("ECHO_FLUSH", -1, traceFile) == 0);
    testOk1(asynSetTraceMask("ECHO_FLUSH", -1, ASYN_TRACE_ERROR | ASYN_TRACEIO_FILTER) == 0);
    putAndWait("F:out", "junk");
    testOk1(pasynOctetSyncIO->flushOnce("ECHO_FLUSH", 0, NULL) == asynSuccess);
    processAndWait("F:in");
    expectAlarm("F:in", TIMEOUT_ALARM, INVALID_ALARM);
    asynSetTraceMask("ECHO_FLUSH", -1, ASYN_TRACE_ERROR);
    asynSetTraceFile("ECHO_FLUSH", -1, "stderr");

    char line[200];
    bool seen = false;
    FILE *fp = fopen(traceFile, "r");
    while (fp && fgets(line, sizeof line, fp))
        seen = seen || strstr(line, "asynInterposeFlush discarded");
    if (fp) fclose(fp);
    testOk(seen, "the flush went through the layer");

    /* A port without an octet interface below cannot take a layer */
    testOk1(asynInterposeFlushConfig("NOPORT", 0, 10) != 0);
    testOk1(asynInterposeEosConfig("NOPORT", 0, 1, 1) != 0);
}

} // namespace

MAIN(testOctet)
{
    testPlan(0);
    testdbPrepare();
    testdbReadDatabase("testOctetIoc.dbd", NULL, NULL);
    testOctetIoc_registerRecordDeviceDriver(pdbbase);

    echoPortConfig("ECHO_SYNC", 0);
    echoPortConfig("ECHO_ASYNC", 1);
    echoPortConfig("ECHO_EOS", 1);
    echoPortConfig("ECHO_FLUSH", 1);
    testOk1(asynInterposeEosConfig("ECHO_EOS", -1, 1, 1) == 0);
    testOk1(asynInterposeFlushConfig("ECHO_FLUSH", -1, 20) == 0);

    testdbReadDatabase("testOctet.db", NULL, "P=S:,PORT=ECHO_SYNC");
    testdbReadDatabase("testOctet.db", NULL, "P=A:,PORT=ECHO_ASYNC");
    testdbReadDatabase("testOctet.db", NULL, "P=E:,PORT=ECHO_EOS");
    testdbReadDatabase("testOctet.db", NULL, "P=F:,PORT=ECHO_FLUSH");
    testdbReadDatabase("testOctetErrors.db", NULL, NULL);
    testdbReadDatabase("testOctetReadback.db", NULL, NULL);
    size_t n;
    pasynOctetSyncIO->writeOnce("ECHO_SYNC", 0, "init", 4, 1.0, &n, NULL);
    eltc(0);
    testIocInitOk();
    eltc(1);

    testPort("ECHO_SYNC", "S:");
    testPort("ECHO_ASYNC", "A:");
    testBindingErrors();
    testReadback();
    testEosLayer();
    testFlushLayer();

    testIocShutdownOk();
    testdbCleanup();
    return testDone();
}
