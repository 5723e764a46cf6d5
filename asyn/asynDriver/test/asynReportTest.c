/* asynReportTest.c: what pasynManager->report prints for each level of
 * detail, for one port, all ports and an unknown one. */
#include <stdio.h>
#include <string.h>

#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Compares the text that report prints with fixed strings. reportText has pasynManager write to
   one temporary file, reads that text back into a buffer and returns it, and MAIN searches it. The
   checks depend on the set-up: port RB has a connected device 2 and an unconnected device 5, and
   RS is a plain port without autoConnect. */
static FILE *reportFile;

static const char *reportText(int details, const char *portName)
{
    /* Static, so the next call overwrites the text returned by the last one; finish all checks on
       a text before asking for another. */
    static char text[8192];
    size_t n;

    rewind(reportFile);
    pasynManager->report(reportFile, details, portName);
    fflush(reportFile);
    /* The position after writing is the length of this report. Reading to the end of the file
       instead would pick up the tail of a longer earlier report. */
    n = (size_t)ftell(reportFile);
    /* Leaves room for the closing 0, so a report of more than 8191 bytes is cut off. */
    if (n >= sizeof(text)) n = sizeof(text) - 1;
    /* C requires a repositioning between writing to and reading from the same stream. */
    rewind(reportFile);
    n = fread(text, 1, n, reportFile);
    text[n] = 0;
    rewind(reportFile);
    return text;
}

static int contains(const char *text, const char *part)
{
    return strstr(text, part) != NULL;
}

MAIN(asynReportTest)
{
    testPort *pblocking, *psync;
    asynUser *pport, *pconnected, *pnotConnected;
    const char *text;

    testPlan(13);
    reportFile = tmpfile();
    pblocking = testPortCreate("RB", ASYN_CANBLOCK | ASYN_MULTIDEVICE, 1);
    psync = testPortCreate("RS", 0, 0);
    pport = testUserCreate("RB", -1, NULL, NULL);
    pconnected = testUserCreate("RB", 2, NULL, NULL);
    pnotConnected = testUserCreate("RB", 5, NULL, NULL);
    /* Marks device 2 as connected and leaves 5 as it is, which is what tells them apart at details
       0. */
    pasynManager->exceptionConnect(pconnected);

    text = reportText(0, "RS");
    /* 45 is the length of the whole line with its newline, so extra text at the end of the line
       would fail too. */
    testOk(strncmp(text, "RS multiDevice:No canBlock:No autoConnect:No\n", 45) == 0,
           "first line: name and attributes");
    /* reportCalls is 1 only because this is the first report that includes RS. */
    testOk(psync->reportCalls == 1 && psync->reportDetails == 0 &&
           contains(text, "testPort RS report details 0"),
           "the driver's report follows");
    text = reportText(0, "RB");
    testOk(strncmp(text, "RB multiDevice:Yes canBlock:Yes autoConnect:Yes\n", 48) == 0,
           "attributes of a can-block multi-device port");
    testOk(contains(text, "    addr 5 autoConnect Yes enabled Yes connected No") &&
           !contains(text, "addr 2"), "details 0 lists only devices not connected");
    testOk(!contains(text, "enabled:Yes"), "details 0 shows no port state");

    text = reportText(1, "RB");
    /* The 2 devices are addresses 2 and 5; pport, at -1, stands for the port itself and is not
       counted. */
    testOk(contains(text, "    enabled:Yes connected:Yes numberConnects 1\n") &&
           contains(text, "    nDevices 2 nQueued 0 blocked:No\n") &&
           contains(text, "    traceMask:0x1 traceIOMask:0x0 traceInfoMask:0x1\n"),
           "details 1 shows the port's state and trace masks");
    testOk(contains(text, "addr 2 autoConnect Yes enabled Yes connected Yes") &&
           contains(text, "addr 5"), "details 1 lists every device");
    testOk(pblocking->reportDetails == 1, "the driver gets the details");
    pasynManager->lockPort(pport);
    text = reportText(1, "RB");
    /* Unlocked before the check, as the text already shows the state at the time of the report. */
    pasynManager->unlockPort(pport);
    testOk(contains(text, "asynManagerLock:No synchronousLock:Yes"),
           "a lock held by the caller shows as held");

    text = reportText(2, "RB");
    testOk(contains(text, "    interfaceList\n        asynCommon pinterface"),
           "details 2 lists the interfaces");
    /* -1 still prints the port state that details 1 prints; just the device list is left out. */
    text = reportText(-1, "RB");
    testOk(!contains(text, "addr 5") && contains(text, "enabled:Yes"),
           "negative details hide the devices");
    text = reportText(0, NULL);
    testOk(contains(text, "RB multiDevice") && contains(text, "RS multiDevice"),
           "no port name reports every port");
    text = reportText(0, "nosuch");
    /* Compares the whole text, so nothing else may be printed for an unknown name. */
    testOk(strcmp(text, "port nosuch not found\n") == 0, "an unknown port");
    pasynManager->freeAsynUser(pnotConnected);
    pasynManager->freeAsynUser(pconnected);
    pasynManager->freeAsynUser(pport);
    return testDone();
}
