/* asynTraceTest.c: trace settings of the global trace, ports and devices,
 * the exceptions they raise, the trace file, and the format of what
 * asynPrint and asynPrintIO write. */
#include <stdio.h>
#include <string.h>
#include <ctype.h>

#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Checks the trace settings and trace output of asyn on one multi-device port, TM, through a user
   of the port itself (address -1) and a user of its device 1. Settings are checked first, while
   the defaults are still untouched, then the exceptions, then the text that is printed. From
   testPrint on, both users trace to one temporary file, and traceText returns what was added since
   its previous call, so a check sees only the output made just before it. The functions share the
   port's trace state, so later ones rely on masks, prefixes and sizes that earlier ones left
   behind. */
static FILE *traceFile;

/* Everything written to the trace file since the last call */
static const char *traceText(void)
{
    /* The returned text is valid only until the next call, which overwrites this buffer. */
    static char text[2048];
    static long readPosition;
    size_t n;

    fflush(traceFile);
    fseek(traceFile, readPosition, SEEK_SET);
    /* At most 2047 bytes are read, which leaves room for the terminator. Anything longer would be
       returned by the next call. */
    n = fread(text, 1, sizeof(text) - 1, traceFile);
    text[n] = 0;
    readPosition = ftell(traceFile);
    /* Go back to the end so that the next trace output is appended. The repositioning also allows
       the stream to switch from reading to writing. */
    fseek(traceFile, 0, SEEK_END);
    return text;
}

/* '#' in the pattern matches one digit */
static int matches(const char *text, const char *pattern)
{
    /* A text shorter than the pattern fails at its terminating zero, which is neither a digit nor
       equal to a pattern character, so the loop does not run past the end. */
    for (; *pattern; pattern++, text++) {
        /* The cast keeps bytes above 127 from reaching isdigit as negative values. */
        if (*pattern == '#' ? !isdigit((unsigned char)*text) : *pattern != *text)
            return 0;
    }
    /* Text left over after the pattern has ended is a mismatch too. */
    return *text == 0;
}

/* Must run before anything else touches the trace settings, since its first check expects the
   defaults. */
static void testSettings(asynUser *pport, asynUser *pdevice)
{
    asynUser *plater, *unconnected;

    testDiag("settings of the global trace, a port and its devices");
    testOk(pasynTrace->getTraceMask(NULL) == ASYN_TRACE_ERROR &&
           pasynTrace->getTraceIOMask(pport) == ASYN_TRACEIO_NODATA &&
           pasynTrace->getTraceInfoMask(pdevice) == ASYN_TRACEINFO_TIME &&
           pasynTrace->getTraceIOTruncateSize(pport) == 80,
           "defaults: ERROR, no IO data, time prefix, 80 bytes");
    /* All three values differ from the defaults, so a setting that leaked from the port to its
       device would show in the next check. */
    pasynTrace->setTraceMask(pport, ASYN_TRACE_ERROR | ASYN_TRACE_FLOW);
    pasynTrace->setTraceInfoMask(pport, ASYN_TRACEINFO_PORT);
    pasynTrace->setTraceFile(pport, stdout);
    testOk(pasynTrace->getTraceMask(pdevice) == ASYN_TRACE_ERROR &&
           pasynTrace->getTraceInfoMask(pdevice) == ASYN_TRACEINFO_TIME &&
           pasynTrace->getTraceFile(pdevice) == stderr,
           "setting the port leaves its existing devices alone");
    /* Despite its prefix, ASYN_TRACEIO_DRIVER is a bit of the trace mask, not of the I/O format
       mask. */
    pasynTrace->setTraceMask(pdevice, ASYN_TRACEIO_DRIVER);
    testOk(pasynTrace->getTraceMask(pdevice) == ASYN_TRACEIO_DRIVER &&
           pasynTrace->getTraceMask(pport) == (ASYN_TRACE_ERROR | ASYN_TRACE_FLOW),
           "setting a device leaves the port alone");
    pasynTrace->setTraceMask(NULL, 0x3f);
    testOk(pasynTrace->getTraceMask(NULL) == 0x3f &&
           pasynTrace->getTraceMask(pport) == (ASYN_TRACE_ERROR | ASYN_TRACE_FLOW),
           "the global mask is separate from the ports'");
    pasynTrace->setTraceMask(NULL, ASYN_TRACE_ERROR);
    /* At this point the port still has FLOW in its mask, the port prefix and stdout, while the
       global mask is back at ERROR. A new device that copied its port would therefore fail all
       three comparisons below. */
    plater = testUserCreate("TM", 7, NULL, NULL);
    testOk(pasynTrace->getTraceMask(plater) == ASYN_TRACE_ERROR &&
           pasynTrace->getTraceInfoMask(plater) == ASYN_TRACEINFO_TIME &&
           pasynTrace->getTraceFile(plater) == stderr,
           "a device created later starts from the defaults, not from its port");
    pasynTrace->setTraceIOTruncateSize(pport, 10);
    testOk(pasynTrace->getTraceIOTruncateSize(pport) == 10 &&
           pasynTrace->getTraceIOTruncateSize(pdevice) == 80, "truncate size of the port only");
    /* Put back what was changed. The port's trace mask is left with FLOW set, because
       testExceptions and testPrint set it themselves. */
    pasynTrace->setTraceIOTruncateSize(pport, 80);
    pasynTrace->setTraceMask(pdevice, ASYN_TRACE_ERROR);
    pasynTrace->setTraceInfoMask(pport, ASYN_TRACEINFO_TIME);
    pasynTrace->setTraceFile(pport, stderr);
    /* Never connected to a port, so the manager has no port or device whose settings it could
       change. */
    unconnected = pasynManager->createAsynUser(0, 0);
    testOk(pasynTrace->setTraceInfoMask(unconnected, ASYN_TRACEINFO_THREAD) == asynError &&
           pasynTrace->getTraceInfoMask(NULL) == ASYN_TRACEINFO_TIME,
           "the info mask through an asynUser connected to no port: asynError, the global one kept");
    testOk(pasynTrace->setTraceInfoMask(NULL, ASYN_TRACEINFO_THREAD) == asynSuccess &&
           pasynTrace->getTraceInfoMask(NULL) == ASYN_TRACEINFO_THREAD, "through NULL: the global info mask");
    /* Restore the global time prefix before leaving. */
    pasynTrace->setTraceInfoMask(NULL, ASYN_TRACEINFO_TIME);
    pasynManager->freeAsynUser(unconnected);
    pasynManager->freeAsynUser(plater);
}

/* Written by logException and read straight after a setter returns, without waiting, so the
   callback has to run within the setter call. */
static asynException lastException;
static int exceptionCount;
static void logException(asynUser *pasynUser, asynException exception)
{
    (void)pasynUser;
    lastException = exception;
    exceptionCount++;
}

static void testExceptions(asynUser *pport)
{
    /* Pairs each exception with the name used in the test message. The switch below picks the
       matching setter, and a new row needs its own case there, or it ends up in the truncate size
       branch. */
    static const struct { asynException exception; const char *name; } cases[] = {
        {asynExceptionTraceMask, "traceMask"},
        {asynExceptionTraceIOMask, "traceIOMask"},
        {asynExceptionTraceInfoMask, "traceInfoMask"},
        {asynExceptionTraceFile, "traceFile"},
        {asynExceptionTraceIOTruncateSize, "truncate size"}
    };
    size_t i;

    testDiag("trace changes raise exceptions");
    pasynManager->exceptionCallbackAdd(pport, logException);
    for (i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        /* Start from zero in each round, so that the check for exactly 1 catches a missing
           exception as well as a repeated one. */
        exceptionCount = 0;
        switch (cases[i].exception) {
        case asynExceptionTraceMask: pasynTrace->setTraceMask(pport, 1); break;
        case asynExceptionTraceIOMask: pasynTrace->setTraceIOMask(pport, 0); break;
        case asynExceptionTraceInfoMask: pasynTrace->setTraceInfoMask(pport, 1); break;
        /* The file is already stderr and the truncate size already 80 after testSettings, so these
           rounds also show that the exception is raised when the value stays the same. */
        case asynExceptionTraceFile: pasynTrace->setTraceFile(pport, stderr); break;
        default: pasynTrace->setTraceIOTruncateSize(pport, 80); break;
        }
        testOk(exceptionCount == 1 && lastException == cases[i].exception,
               "%s raises %s", cases[i].name, asynExceptionToString(cases[i].exception));
    }
    pasynManager->exceptionCallbackRemove(pport);
}

static void testPrint(asynUser *pport, asynUser *pdevice)
{
    char expected[256];
    int n;

    testDiag("asynPrint output");
    pasynTrace->setTraceFile(pport, traceFile);
    /* The device needs its own call, because setting the port does not reach devices that already
       exist. */
    pasynTrace->setTraceFile(pdevice, traceFile);
    testOk1(pasynTrace->getTraceFile(pdevice) == traceFile);
    pasynTrace->setTraceMask(pport, ASYN_TRACE_ERROR);
    n = asynPrint(pport, ASYN_TRACE_ERROR, "hello %d\n", 7);
    /* The port still has the time prefix from testExceptions. The pattern fixes the layout of the
       stamp but accepts any digits. */
    testOk(matches(traceText(), "####/##/## ##:##:##.### hello 7\n") && n > 0,
           "a line starts with the time stamp, then the text");
    /* The mask is ERROR only. The && guarantees that asynPrint has run before traceText looks for
       new output. */
    testOk(asynPrint(pport, ASYN_TRACE_FLOW, "hidden\n") == 0 && traceText()[0] == 0,
           "a reason outside the mask prints nothing and returns 0");
    pport->reason = 5;
    pasynTrace->setTraceInfoMask(pport, ASYN_TRACEINFO_PORT | ASYN_TRACEINFO_SOURCE);
    /* Both statements must stay on one line, so that __LINE__ gives the same number that asynPrint
       puts in its source prefix. */
    asynPrint(pport, ASYN_TRACE_ERROR, "x\n"); n = __LINE__;
    /* The port prefix holds port name, address and reason: TM, -1 for the port itself, and the 5
       set above. */
    sprintf(expected, "[TM,-1,5] [asynTraceTest.c:%d] x\n", n);
    testOk(strcmp(traceText(), expected) == 0, "port and source prefixes");
    pasynTrace->setTraceInfoMask(pport, ASYN_TRACEINFO_THREAD);
    asynPrint(pport, ASYN_TRACE_ERROR, "y\n");
    /* Only the part up to the comma after the name is compared. */
    sprintf(expected, "[%s,", epicsThreadGetNameSelf());
    testOk(strncmp(traceText(), expected, strlen(expected)) == 0,
           "thread prefix starts with the thread name");
    pasynTrace->setTraceInfoMask(pdevice, ASYN_TRACEINFO_PORT);
    pdevice->reason = 0;
    asynPrint(pdevice, ASYN_TRACE_ERROR, "z\n");
    testOk(strcmp(traceText(), "[TM,1,0] z\n") == 0, "a device user shows its address");
    /* Without prefixes, the following tests can compare whole lines exactly. */
    pasynTrace->setTraceInfoMask(pport, 0);
}

static void testPrintIO(asynUser *pport)
{
    /* Every row prints the same 5 bytes, ab, newline, cd, after the text "io ". With truncate 4 in
       ASCII, ab, the newline and c remain; with 2 in hex, 61 62. A newline ends the output in
       every case, even when no data is shown. */
    static const struct { int ioMask; size_t truncate; const char *expected; } cases[] = {
        {ASYN_TRACEIO_NODATA, 80, "io \n"},
        {ASYN_TRACEIO_ASCII, 80, "io ab\ncd\n"},
        {ASYN_TRACEIO_ASCII, 4, "io ab\nc\n"},
        {ASYN_TRACEIO_ESCAPE, 80, "io ab\\ncd\n"},
        {ASYN_TRACEIO_HEX, 80, "io 61 62 0a 63 64 \n"},
        {ASYN_TRACEIO_HEX, 2, "io 61 62 \n"},
        {ASYN_TRACEIO_ASCII, 0, "io \n"},
    };
    /* 25 bytes fill one hex line of 20 and leave 5 for a second. */
    char data[25];
    size_t i;

    testDiag("asynPrintIO output");
    for (i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        pasynTrace->setTraceIOMask(pport, cases[i].ioMask);
        pasynTrace->setTraceIOTruncateSize(pport, cases[i].truncate);
        asynPrintIO(pport, ASYN_TRACE_ERROR, "ab\ncd", 5, "io ");
        testOk(strcmp(traceText(), cases[i].expected) == 0,
               "IO mask 0x%x, truncate %d", cases[i].ioMask, (int)cases[i].truncate);
    }
    /* The bytes 0xff are negative where char is signed, so a dump that extended the sign would
       print more than two digits for each. */
    memset(data, 0xff, sizeof(data));
    pasynTrace->setTraceIOMask(pport, ASYN_TRACEIO_HEX);
    pasynTrace->setTraceIOTruncateSize(pport, 80);
    asynPrintIO(pport, ASYN_TRACE_ERROR, data, sizeof(data), "\n");
    testOk(strcmp(traceText(), "\nff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff \n"
                               "ff ff ff ff ff \n") == 0, "hex dumps 20 bytes a line");
    pasynTrace->setTraceIOMask(pport, 0);
}

static void testTraceFiles(asynUser *pport, asynUser *pdevice)
{
    testDiag("trace files");
    /* Only the device leaves the temporary file here, while the port keeps writing to it. */
    pasynTrace->setTraceFile(pdevice, stderr);
    asynPrint(pport, ASYN_TRACE_ERROR, "still open\n");
    testOk(strcmp(traceText(), "still open\n") == 0,
           "a file the port still uses stays open when a device changes");
    /* The port stops using the temporary file here, and traceText is not called after this point. */
    pasynTrace->setTraceFile(pport, NULL);
    testOk(pasynTrace->getTraceFile(pport) == NULL, "NULL selects errlog");
    pasynTrace->setTraceFile(pport, stdout);
    testOk1(pasynTrace->getTraceFile(pport) == stdout);
    pasynTrace->setTraceFile(pport, stderr);
    testOk1(pasynTrace->getTraceFile(pport) == stderr);
}

MAIN(asynTraceTest)
{
    asynUser *pport, *pdevice;

    /* 8 checks in testSettings, 5 in testExceptions, 6 in testPrint, 8 in testPrintIO and 4 in
       testTraceFiles make 31. A new row in either table of cases adds one. */
    testPlan(31);
    traceFile = tmpfile();
    testPortCreate("TM", ASYN_MULTIDEVICE, 1);
    /* Address -1 stands for the port as a whole, address 1 for one of its devices. */
    pport = testUserCreate("TM", -1, NULL, NULL);
    pdevice = testUserCreate("TM", 1, NULL, NULL);
    testSettings(pport, pdevice);
    testExceptions(pport);
    testPrint(pport, pdevice);
    testPrintIO(pport);
    testTraceFiles(pport, pdevice);
    pasynManager->freeAsynUser(pdevice);
    pasynManager->freeAsynUser(pport);
    return testDone();
}
