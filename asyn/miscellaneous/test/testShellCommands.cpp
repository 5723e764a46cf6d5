/* testShellCommands.cpp
 *
 * asyn's shell commands through iocsh: each command's main path and its
 * bad-argument path, with the command's output captured by redirection.
 */
#define epicsStdioStdStreams
#include <stdio.h>
#include <string.h>
#include <string>

#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <iocsh.h>
#include <registryFunction.h>
#include <testMain.h>

#include "asynDriver.h"
#include "asynCommonSyncIO.h"
#include "echoPort.h"

extern "C" {
// Drives asyn's shell commands through iocshCmd against one port named ECHO and checks the status,
// the captured text and, where it matters, the state read back through the asyn interfaces. Most
// checks are table rows that runCases passes to run, which redirects each command into a file and
// reads it back. The port, its trace settings and the named connections carry over from row to row
// and from test to test, so order matters. testRegistrarsOnce comes last because it replaces
// asynReport for good.
typedef void (*REGISTRAR)(void);
extern REGISTRAR pvar_func_asynRegister;
extern REGISTRAR pvar_func_asynInterposeFlushRegister;
extern REGISTRAR pvar_func_asynInterposeEosRegister;
}

namespace {

// Shared by all the runs. The single > empties it each time, so a run sees only its own command's
// text.
const char *outputFile = "testShellCommands.out";

struct Run {
    int status;
    std::string output;
};

/* Runs one command line with its standard output captured */
Run run(const std::string &command)
{
    Run result;
    // The redirection is appended to the command text, so a command passed to run must not carry
    // one of its own.
    std::string line = command + " > " + outputFile;
    result.status = iocshCmd(line.c_str());
    FILE *fp = fopen(outputFile, "r");
    char buffer[512];
    size_t n;
    // If the file cannot be opened, the output stays empty and a case that expects text fails.
    while (fp && (n = fread(buffer, 1, sizeof buffer, fp)) > 0)
        result.output.append(buffer, n);
    if (fp) fclose(fp);
    return result;
}

/* One command, whether it succeeds, and text its output must contain */
struct Case {
    // A null output means that only the status is checked. Otherwise the text may appear anywhere
    // in what the command printed.
    const char *command;
    bool succeeds;
    const char *output;
};

void runCases(const Case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        Run r = run(cases[i].command);
        // Compares success with success rather than exact codes, so any nonzero status satisfies a
        // case that should fail.
        bool statusOk = (r.status == 0) == cases[i].succeeds;
        bool outputOk = !cases[i].output || r.output.find(cases[i].output) != std::string::npos;
        testOk(statusOk && outputOk, "%s -> %s%s%s", cases[i].command,
               cases[i].succeeds ? "ok" : "error", cases[i].output ? ", says " : "",
               cases[i].output ? cases[i].output : "");
        if (!statusOk || !outputOk)
            testDiag("status %d, output \"%s\"", r.status, r.output.c_str());
    }
}

/* A user of the port for checking what a command did */
asynUser *portUser(const char *port, int addr)
{
    // Created without callbacks, so it serves direct calls such as getTraceMask but not queued
    // requests. The caller frees it.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    pasynManager->connectDevice(pasynUser, port, addr);
    return pasynUser;
}

void testReportAndOptions()
{
    // The baud row must run before the one that shows baud=9600. Asking asynReport for an unknown
    // port counts as success, and only its text tells that nothing was found.
    static const Case cases[] = {
        {"asynReport 1 ECHO", true, "ECHO"},
        {"asynReport 0 NOPORT", true, "not found"},
        {"asynReport", true, "ECHO"},
        {"asynSetOption ECHO 0 baud 9600", true, 0},
        {"asynShowOption ECHO 0 baud", true, "baud=9600"},
        {"asynShowOption ECHO 0 nokey", false, "unknown option"},
        {"asynSetOption NOPORT 0 baud 9600", false, "NOPORT"},
        {"asynSetOption ECHO 0", false, "key"},
        {"asynShowOption", false, "key"},
    };
    testDiag("asynReport, asynSetOption, asynShowOption");
    runCases(cases, sizeof cases / sizeof cases[0]);
}

struct MaskCase {
    const char *command;
    bool succeeds;
    int mask;                       /* what the port's mask then is */
};

void testTraceMasks()
{
    // Each mask is what ECHO holds after the row, so failing rows show what was left alone. ERROR
    // is 0x01, DRIVER 0x08, FLOW 0x10 and WARNING 0x20, so ERROR|FLOW gives 0x11, which is also
    // decimal 17. ERROR|BOGUS leaves 0x01, and the later rows must not change it. The row with
    // spaces is quoted to keep its mask one argument.
    static const MaskCase traceCases[] = {
        {"asynSetTraceMask ECHO 0 ERROR|FLOW", true, 0x11},
        {"asynSetTraceMask ECHO 0 0x21", true, 0x21},
        {"asynSetTraceMask ECHO 0 17", true, 0x11},
        {"asynSetTraceMask ECHO 0 ASYN_TRACE_ERROR+WARNING", true, 0x21},
        {"asynSetTraceMask ECHO 0 \"error | asyn_traceio_driver\"", true, 0x09},
        {"asynSetTraceMask ECHO 0 ERROR|BOGUS", false, 0x01},  /* bits before the bad term */
        {"asynSetTraceMask ECHO 0 BOGUS", false, 0x01},         /* nothing to apply */
        {"asynSetTraceMask ECHO 0", false, 0x01},
        {"asynSetTraceMask NOPORT 0 ERROR", false, 0x01},
    };
    // ESCAPE is 0x2 and HEX is 0x4, together 0x6. The last row names no valid bit, so the 0x1 set
    // just before it must remain.
    static const MaskCase ioCases[] = {
        {"asynSetTraceIOMask ECHO 0 ESCAPE|HEX", true, 0x6},
        {"asynSetTraceIOMask ECHO 0 ASYN_TRACEIO_ASCII", true, 0x1},
        {"asynSetTraceIOMask ECHO 0 nope", false, 0x1},
    };
    asynUser *pasynUser = portUser("ECHO", 0);
    testDiag("asynSetTraceMask, asynSetTraceIOMask");
    for (size_t i = 0; i < sizeof traceCases / sizeof traceCases[0]; i++) {
        Run r = run(traceCases[i].command);
        // Read from the trace interface itself, so a command that reports success without changing
        // the mask is caught.
        int mask = pasynTrace->getTraceMask(pasynUser);
        testOk((r.status == 0) == traceCases[i].succeeds && mask == traceCases[i].mask,
               "%s -> mask 0x%x", traceCases[i].command, mask);
    }
    testOk1(run("asynSetTraceMask ECHO 0 ERROR|BOGUS").output.find("invalid at") != std::string::npos);
    for (size_t i = 0; i < sizeof ioCases / sizeof ioCases[0]; i++) {
        Run r = run(ioCases[i].command);
        int mask = pasynTrace->getTraceIOMask(pasynUser);
        testOk((r.status == 0) == ioCases[i].succeeds && mask == ioCases[i].mask,
               "%s -> IO mask 0x%x", ioCases[i].command, mask);
    }
    /* An empty port name is the global trace */
    int global = pasynTrace->getTraceMask(NULL);
    // The quotes make the empty name a real argument; without them, 0 would be taken as the port
    // name.
    testOk1(run("asynSetTraceMask \"\" 0 ERROR|WARNING").status == 0 &&
            pasynTrace->getTraceMask(NULL) == 0x21);
    // Puts the global mask back, and leaves ECHO with the ERROR bit that the trace file test needs
    // for its asynPrint to produce output.
    pasynTrace->setTraceMask(NULL, global);
    pasynTrace->setTraceMask(pasynUser, ASYN_TRACE_ERROR);
    pasynTrace->setTraceIOMask(pasynUser, 0);
    pasynManager->freeAsynUser(pasynUser);
}

void testTraceFileAndSize()
{
    asynUser *pasynUser = portUser("ECHO", 0);
    testDiag("asynSetTraceFile, asynSetTraceIOTruncateSize");
    // Removes a file left by an earlier run, which could otherwise make the content check pass.
    remove("testShellCommands.trace");
    testOk1(run("asynSetTraceFile ECHO 0 testShellCommands.trace").status == 0);
    asynPrint(pasynUser, ASYN_TRACE_ERROR, "into the trace file\n");
    FILE *fp = fopen("testShellCommands.trace", "r");
    char line[200] = "";
    // Only the first line is read, and it is searched rather than compared because asynPrint puts
    // a time stamp before the message.
    testOk(fp && fgets(line, sizeof line, fp) && strstr(line, "into the trace file"),
           "asynPrint writes to the file set");
    if (fp) fclose(fp);
    // With epicsStdioStdStreams defined, stdout here is the process's own stream, the same pointer
    // the command passes to the trace even while its output is redirected.
    testOk1(run("asynSetTraceFile ECHO 0 stdout").status == 0 &&
            pasynTrace->getTraceFile(pasynUser) == stdout);
    // The directory does not exist, so the open fails and the stdout chosen by the check before
    // must still be in place.
    testOk1(run("asynSetTraceFile ECHO 0 /no/such/dir/trace").status != 0 &&
            pasynTrace->getTraceFile(pasynUser) == stdout);
    testOk1(run("asynSetTraceFile ECHO 0 stderr").status == 0 &&
            pasynTrace->getTraceFile(pasynUser) == stderr);
    testOk1(run("asynSetTraceIOTruncateSize ECHO 0 20").status == 0 &&
            pasynTrace->getTraceIOTruncateSize(pasynUser) == 20);
    // The size of 20 set just above must survive the rejected value.
    testOk1(run("asynSetTraceIOTruncateSize ECHO 0 -1").status != 0 &&
            pasynTrace->getTraceIOTruncateSize(pasynUser) == 20);
    testOk1(run("asynSetTraceFile NOPORT 0 stderr").status != 0);
    pasynManager->freeAsynUser(pasynUser);
}

void testEnableAndConnect()
{
    asynUser *pasynUser = portUser("ECHO", 0);
    // Starts as neither 0 nor 1, so a query that leaves it unwritten cannot pass as an answer.
    int yesNo = -1;
    testDiag("asynEnable, asynAutoConnect, asynWaitConnect, asynSetAutoConnectTimeout");
    testOk1(run("asynEnable ECHO 0 0").status == 0 &&
            pasynManager->isEnabled(pasynUser, &yesNo) == asynSuccess && yesNo == 0);
    testOk1(run("asynEnable ECHO 0 1").status == 0 &&
            pasynManager->isEnabled(pasynUser, &yesNo) == asynSuccess && yesNo == 1);
    testOk1(run("asynEnable NOPORT 0 1").status != 0);
    // Auto-connect is switched off here for the disconnect below as well. With it on, the port
    // could reconnect and the wait that should fail might succeed.
    testOk1(run("asynAutoConnect ECHO 0 0").status == 0 &&
            pasynManager->isAutoConnect(pasynUser, &yesNo) == asynSuccess && yesNo == 0);
    testOk1(run("asynWaitConnect ECHO 1").status == 0);

    /* Disconnected (and not reconnecting by itself): waiting times out */
    asynUser *pcommon = 0;
    // Address -1 means the port itself rather than one of its devices.
    pasynCommonSyncIO->connect("ECHO", -1, &pcommon, NULL);
    pasynCommonSyncIO->disconnectDevice(pcommon);
    // The first row waits 0.1 s on the disconnected port and must fail. Auto-connect is then
    // switched on again, and the next wait allows 2 s for the reconnection, which also leaves ECHO
    // connected for the octet tests.
    Case waiting[] = {
        {"asynWaitConnect ECHO 0.1", false, "not connected"},
        {"asynWaitConnect NOPORT 0.1", false, "NOPORT"},
        {"asynAutoConnect ECHO 0 1", true, 0},
        {"asynWaitConnect ECHO 2", true, 0},
        {"asynSetAutoConnectTimeout 0.5", true, 0},
        {"asynSetAutoConnectTimeout -1", false, "negative"},
    };
    runCases(waiting, sizeof waiting / sizeof waiting[0]);
    pasynCommonSyncIO->disconnect(pcommon);
    pasynManager->freeAsynUser(pasynUser);
}

void testOctetCommands()
{
    // The rows form one session. A read consumes the echoed data, so a second read finds nothing:
    // after wxyz, a read of 2 returns wx and a read of 0 the remaining yz. Connection small has a
    // 4-byte buffer, so abcde is refused, while four \x escapes, 16 typed characters, become 4
    // bytes and fit. Flushing drops junk before it can be read, and a name is unknown once
    // disconnected.
    static const Case cases[] = {
        {"asynOctetConnect dev ECHO 0 1 80", true, 0},
        {"asynOctetConnect dev ECHO 0 1 80", false, "Entry already connected"},
        {"asynOctetConnect other NOPORT", false, "NOPORT"},
        {"asynOctetConnect", false, "device name"},
        {"asynOctetConnect small ECHO 0 1 4", true, 0},
        /* escapes (quoted, so that iocsh passes them on) are translated:
         * \r\n are two bytes, and come back escaped */
        {"asynOctetWrite dev \"abc\\r\\n\"", true, 0},
        {"asynOctetRead dev", true, "abc\\r\\n"},
        {"asynOctetRead dev", false, "nothing to echo"},
        {"asynOctetRead nosuch", false, "nosuch not found"},
        {"asynOctetWrite dev wxyz", true, 0},
        {"asynOctetRead dev 2", true, "wx"},
        {"asynOctetRead dev 0", true, "yz"},
        {"asynOctetWriteRead dev ping", true, "ping"},
        {"asynOctetWriteRead dev", false, "no output"},
        {"asynOctetWrite small abcde", false, "longer than the buffer"},
        {"asynOctetWrite small \"\\x41\\x42\\x43\\x44\"", true, 0},
        {"asynOctetRead small", true, "ABCD"},
        {"asynOctetWrite dev junk", true, 0},
        {"asynOctetFlush dev", true, 0},
        {"asynOctetRead dev", false, "nothing to echo"},
        {"asynOctetFlush nosuch", false, "not found"},
        {"asynOctetDisconnect small", true, 0},
        {"asynOctetDisconnect dev", true, 0},
        {"asynOctetDisconnect dev", false, "not found"},
        {"asynOctetRead dev", false, "not found"},
    };
    testDiag("named octet connections");
    runCases(cases, sizeof cases / sizeof cases[0]);
    // The name dev is free again after the last rows, so it can be reconnected, this time with the
    // optional arguments left out. In asyn's end-of-message flags, 0x4 is the END bit.
    testOk1(run("asynOctetConnect dev ECHO").status == 0 &&
            run("asynOctetWriteRead dev hi").output.find("eomReason 0x4") != std::string::npos);
    run("asynOctetDisconnect dev");
}

void testEosCommands()
{
    // Each terminator is set and then read back, and it is printed in escaped form inside quotes.
    // An empty quoted string is a valid terminator that clears the setting, whereas a missing
    // argument is an error.
    static const Case cases[] = {
        {"asynOctetSetInputEos ECHO 0 \"\\r\\n\"", true, 0},
        {"asynOctetGetInputEos ECHO 0", true, "\"\\r\\n\""},
        {"asynOctetSetOutputEos ECHO 0 \"\\n\"", true, 0},
        {"asynOctetGetOutputEos ECHO 0", true, "\"\\n\""},
        {"asynOctetSetOutputEos ECHO 0 \"\"", true, 0},
        {"asynOctetGetOutputEos ECHO 0", true, "\"\""},
        {"asynOctetSetInputEos ECHO 0 0123456789", false, "longer"},
        {"asynOctetSetInputEos ECHO 0", false, "no eos"},
        {"asynOctetSetInputEos NOPORT 0 x", false, "NOPORT"},
        {"asynOctetGetOutputEos NOPORT 0", false, "NOPORT"},
    };
    testDiag("EOS commands");
    runCases(cases, sizeof cases / sizeof cases[0]);
}

void testInterposeCommands()
{
    // The first two rows add layers to ECHO that nothing here removes, so this test runs after
    // those that exercise the port's reads, writes and terminators.
    static const Case cases[] = {
        {"asynInterposeFlushConfig ECHO 0 10", true, 0},
        {"asynInterposeEosConfig ECHO 0 1 1", true, 0},
        {"asynInterposeFlushConfig NOPORT 0 10", false, "NOPORT"},
        {"asynInterposeEosConfig", false, "port"},
    };
    testDiag("interpose commands");
    runCases(cases, sizeof cases / sizeof cases[0]);
}

bool fakeReportCalled;
void fakeReport(const iocshArgBuf *) { fakeReportCalled = true; }

/* A registrar acts on its first call only: a command replaced after it ran
 * stays replaced when it is called again */
void testRegistrarsOnce()
{
    // Static, because iocsh keeps the pointer to a registered definition instead of copying it.
    static const iocshArg *const noArgs[] = {0};
    static const iocshFuncDef fakeDef = {"asynReport", 0, noArgs};
    testDiag("registrars act once");
    iocshRegister(&fakeDef, fakeReport);
    // Main has already made the first call of each registrar. If this second one registered again,
    // the real asynReport would replace the fake and the flag would stay false.
    pvar_func_asynRegister();
    pvar_func_asynInterposeFlushRegister();
    pvar_func_asynInterposeEosRegister();
    iocshCmd("asynReport");
    testOk(fakeReportCalled, "asynRegister did not register its commands again");
}

} // namespace

MAIN(testShellCommands)
{
    // A plan of 0 leaves the number of tests open, so rows can be added to the tables without
    // updating a count.
    testPlan(0);
    // The commands must be registered and the port created before the first test, since the tests
    // reach both by name.
    pvar_func_asynRegister();
    pvar_func_asynInterposeFlushRegister();
    pvar_func_asynInterposeEosRegister();
    echoPortConfig("ECHO", 0);

    testReportAndOptions();
    testTraceMasks();
    testTraceFileAndSize();
    testEnableAndConnect();
    testOctetCommands();
    testEosCommands();
    testInterposeCommands();
    testRegistrarsOnce();
    iocshFree();
    return testDone();
}
