/* asynApiTest.cpp
 *
 * The values of the public constants, enums and type names, the status and
 * exception names, and the shell commands' names and arguments, each against
 * the value asyn gives it. The layouts and signatures are checked by the
 * build of this program's other sources.
 */
#include <string.h>

#include <iocsh.h>
#include <registryFunction.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include <asynPortDriver.h>
#include <asynCommonSyncIO.h>
#include <asynOptionSyncIO.h>
#include <asynOctetSyncIO.h>
#include <asynInt32SyncIO.h>
#include <asynUInt32DigitalSyncIO.h>
#include <asynFloat64SyncIO.h>
#include <asynInt8ArraySyncIO.h>
#include <asynInt16ArraySyncIO.h>
#include <asynInt32ArraySyncIO.h>
#include <asynFloat32ArraySyncIO.h>
#include <asynFloat64ArraySyncIO.h>
#include <asynShellCommands.h>
#include <asynInterposeFlush.h>
#include <asynInterposeEos.h>

#include "apiLayout.h"
#include "cDriverTables.h"

#include <epicsExport.h>

extern "C" {
// Compares what the headers and the running library give with literal expectations, mostly by
// walking tables. Values and type names are captured when the tables are built, status and
// exception names are asked for by number, and shell commands are looked up after their registrars
// have run. Signatures of the C functions behind the commands are compared at compile time, so a
// mismatch there stops the build instead of failing a test. The main routine runs the groups in
// turn, with the defaults read before the shell commands are registered and the C driver is
// exercised.
extern REGISTRAR pvar_func_asynRegister;
extern REGISTRAR pvar_func_asynInterposeFlushRegister;
extern REGISTRAR pvar_func_asynInterposeEosRegister;
}

// One row of the numeric table. Enums and macros alike are widened to long so that one loop can
// compare and print them.
struct NamedValue {
    const char *name;
    long value;
    long expected;
};
// The # operator keeps the argument as written while the second use is expanded.
// VALUE(ASYN_REVISION, 46) therefore becomes the name "ASYN_REVISION", the value the header gives
// and the expected 46, and a failure shows the symbol instead of a bare number.
#define VALUE(name, expected) {#name, (long)(name), expected}

static const NamedValue values[] = {
    VALUE(ASYN_VERSION, 4), VALUE(ASYN_REVISION, 46), VALUE(ASYN_MODIFICATION, 0),
    VALUE(LT_EPICSBASE(3, 15, 0, 2), 0), VALUE(LT_EPICSBASE(99, 0, 0, 0), 1),

    VALUE(asynSuccess, 0), VALUE(asynTimeout, 1), VALUE(asynOverflow, 2), VALUE(asynError, 3),
    VALUE(asynDisconnected, 4), VALUE(asynDisabled, 5), VALUE(asynParamAlreadyExists, 6),
    VALUE(asynParamNotFound, 7), VALUE(asynParamWrongType, 8), VALUE(asynParamBadIndex, 9),
    VALUE(asynParamUndefined, 10), VALUE(asynParamInvalidList, 11),

    VALUE(asynExceptionConnect, 0), VALUE(asynExceptionEnable, 1),
    VALUE(asynExceptionAutoConnect, 2), VALUE(asynExceptionTraceMask, 3),
    VALUE(asynExceptionTraceIOMask, 4), VALUE(asynExceptionTraceInfoMask, 5),
    VALUE(asynExceptionTraceFile, 6), VALUE(asynExceptionTraceIOTruncateSize, 7),
    VALUE(asynExceptionShutdown, 8),

    VALUE(asynQueuePriorityLow, 0), VALUE(asynQueuePriorityMedium, 1),
    VALUE(asynQueuePriorityHigh, 2), VALUE(asynQueuePriorityConnect, 3),

    VALUE(ASYN_MULTIDEVICE, 0x1), VALUE(ASYN_CANBLOCK, 0x2), VALUE(ASYN_DESTRUCTIBLE, 0x4),
    VALUE(ASYN_REASON_SIGNAL, -1), VALUE(ASYN_REASON_RESERVED_LOW, 0x70000000),
    VALUE(ASYN_REASON_RESERVED_HIGH, 0x7FFFFFFF),
    VALUE(ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED, 0x70000000),

    VALUE(ASYN_TRACE_ERROR, 0x1), VALUE(ASYN_TRACEIO_DEVICE, 0x2), VALUE(ASYN_TRACEIO_FILTER, 0x4),
    VALUE(ASYN_TRACEIO_DRIVER, 0x8), VALUE(ASYN_TRACE_FLOW, 0x10), VALUE(ASYN_TRACE_WARNING, 0x20),
    VALUE(ASYN_TRACEIO_NODATA, 0), VALUE(ASYN_TRACEIO_ASCII, 0x1), VALUE(ASYN_TRACEIO_ESCAPE, 0x2),
    VALUE(ASYN_TRACEIO_HEX, 0x4),
    VALUE(ASYN_TRACEINFO_TIME, 0x1), VALUE(ASYN_TRACEINFO_PORT, 0x2),
    VALUE(ASYN_TRACEINFO_SOURCE, 0x4), VALUE(ASYN_TRACEINFO_THREAD, 0x8),

    VALUE(ASYN_EOM_CNT, 0x1), VALUE(ASYN_EOM_EOS, 0x2), VALUE(ASYN_EOM_END, 0x4),
    VALUE(interruptOnZeroToOne, 0), VALUE(interruptOnOneToZero, 1), VALUE(interruptOnBoth, 2),

    VALUE(asynParamNotDefined, 0), VALUE(asynParamInt32, 1), VALUE(asynParamInt64, 2),
    VALUE(asynParamUInt32Digital, 3), VALUE(asynParamFloat64, 4), VALUE(asynParamOctet, 5),
    VALUE(asynParamInt8Array, 6), VALUE(asynParamInt16Array, 7), VALUE(asynParamInt32Array, 8),
    VALUE(asynParamInt64Array, 9), VALUE(asynParamFloat32Array, 10),
    VALUE(asynParamFloat64Array, 11), VALUE(asynParamGenericPointer, 12),

    VALUE(asynCommonMask, 0x1), VALUE(asynDrvUserMask, 0x2), VALUE(asynOptionMask, 0x4),
    VALUE(asynInt32Mask, 0x8), VALUE(asynUInt32DigitalMask, 0x10), VALUE(asynFloat64Mask, 0x20),
    VALUE(asynOctetMask, 0x40), VALUE(asynInt8ArrayMask, 0x80), VALUE(asynInt16ArrayMask, 0x100),
    VALUE(asynInt32ArrayMask, 0x200), VALUE(asynFloat32ArrayMask, 0x400),
    VALUE(asynFloat64ArrayMask, 0x800), VALUE(asynGenericPointerMask, 0x1000),
    VALUE(asynEnumMask, 0x2000), VALUE(asynInt64Mask, 0x4000), VALUE(asynInt64ArrayMask, 0x8000),
};

// The text counterpart of NamedValue: value is what the header's type name expands to, and
// expected is the literal it must equal.
struct NamedString {
    const char *name;
    const char *value;
    const char *expected;
};
// As with VALUE, the symbol is kept as text and also expanded, so STRING(asynInt32Type,
// "asynInt32") yields "asynInt32Type" beside the string it stands for.
#define STRING(name, expected) {#name, name, expected}

// Interfaces are registered and found by these strings. A changed spelling would still compile,
// but code built with the old string would no longer find the interface.
static const NamedString typeNames[] = {
    STRING(asynCommonType, "asynCommon"), STRING(asynLockPortNotifyType, "asynLockPortNotify"),
    STRING(asynDrvUserType, "asynDrvUser"), STRING(asynOptionType, "asynOption"),
    STRING(asynOctetType, "asynOctet"), STRING(asynInt32Type, "asynInt32"),
    STRING(asynUInt32DigitalType, "asynUInt32Digital"), STRING(asynFloat64Type, "asynFloat64"),
    STRING(asynInt8ArrayType, "asynInt8Array"), STRING(asynInt16ArrayType, "asynInt16Array"),
    STRING(asynInt32ArrayType, "asynInt32Array"), STRING(asynFloat32ArrayType, "asynFloat32Array"),
    STRING(asynFloat64ArrayType, "asynFloat64Array"),
    STRING(asynOctetBaseType, "asynOctetBase"), STRING(asynInt32BaseType, "asynInt32Base"),
    STRING(asynUInt32DigitalBaseType, "asynUInt32DigitalBase"),
    STRING(asynFloat64BaseType, "asynFloat64Base"),
    STRING(asynInt8ArrayBaseType, "asynInt8ArrayBase"),
    STRING(asynInt16ArrayBaseType, "asynInt16ArrayBase"),
    STRING(asynInt32ArrayBaseType, "asynInt32ArrayBase"),
    STRING(asynFloat32ArrayBaseType, "asynFloat32ArrayBase"),
    STRING(asynFloat64ArrayBaseType, "asynFloat64ArrayBase"),
    STRING(asynCommonSyncIOType, "asynCommonSyncIO"),
    STRING(asynOptionSyncIOType, "asynOptionSyncIO"),
    STRING(asynOctetSyncIOType, "asynOctetSyncIO"),
    STRING(asynInt32SyncIOType, "asynInt32SyncIO"),
    STRING(asynUInt32DigitalSyncIOType, "asynUInt32DigitalSyncIO"),
    STRING(asynFloat64SyncIOType, "asynFloat64SyncIO"),
    STRING(asynInt8ArraySyncIOType, "asynInt8ArraySyncIO"),
    STRING(asynInt16ArraySyncIOType, "asynInt16ArraySyncIO"),
    STRING(asynInt32ArraySyncIOType, "asynInt32ArraySyncIO"),
    STRING(asynFloat32ArraySyncIOType, "asynFloat32ArraySyncIO"),
    STRING(asynFloat64ArraySyncIOType, "asynFloat64ArraySyncIO"),
};

// The index is the status value: entry 4 must be the name of asynDisconnected, which is 4. The
// length matters too, because testNames takes the first number past the end as its unknown status.
static const char *const statusNames[] = {
    "asynSuccess", "asynTimeout", "asynOverflow", "asynError", "asynDisconnected",
    "asynDisabled", "asynParamAlreadyExists", "asynParamNotFound", "asynParamWrongType",
    "asynParamBadIndex", "asynParamUndefined", "asynParamInvalidList",
};

// Also indexed by enum value, from 0 for asynExceptionConnect to 8 for asynExceptionShutdown.
static const char *const exceptionNames[] = {
    "asynExceptionConnect", "asynExceptionEnable", "asynExceptionAutoConnect",
    "asynExceptionTraceMask", "asynExceptionTraceIOMask", "asynExceptionTraceInfoMask",
    "asynExceptionTraceFile", "asynExceptionTraceIOTruncateSize", "asynExceptionShutdown",
};
// Left unsized so that its length comes from the macro and can be compared with that of
// exceptionNames.
static const char *const exceptionStrings[] = {ASYN_EXCEPTION_STRINGS};

/* The shell commands asyn's registrars add, with their arguments in order */
struct ShellArg {
    const char *name;
    // Selects how iocsh converts the typed word, so a change of type alters what the command
    // receives even when the name stays the same.
    iocshArgType type;
};
// The expected definition of one command. The argument count is stored separately because args has
// a fixed size and does not show how many entries are in use.
struct ShellCommand {
    const char *name;
    int nargs;
    // Six is the longest list in the table, that of asynOctetConnect. Shorter lists leave zeroed
    // entries at the end, which sameArgs does not reach because it stops at nargs.
    ShellArg args[6];
};
// The arguments shared by several commands are defined once and copied into the table. They must
// stand above commands, since objects at file scope are initialized in the order they are defined.
static const ShellArg portName = {"portName", iocshArgString};
static const ShellArg addr = {"addr", iocshArgInt};
// A string in the shell, whereas the C functions asynSetTraceMask and asynSetTraceIOMask take an
// int. The table and the signature checks therefore have to be kept up separately.
static const ShellArg mask = {"mask", iocshArgString};
// The names are matched exactly, including spaces and punctuation, because iocsh shows them to the
// user in its help.
static const ShellArg device = {"device name", iocshArgString};
static const ShellArg maxBytes = {"max. bytes", iocshArgInt};
static const ShellArg output = {"output string", iocshArgString};
static const ShellArg yesNo = {"yesNo", iocshArgInt};
static const ShellArg timeout = {"timeout", iocshArgDouble};
static const ShellArg eos = {"eos", iocshArgString};

// The number in each row must agree with the arguments listed after it. Too low a number would
// leave the last ones unchecked, and too high a number would compare against empty entries.
static const ShellCommand commands[] = {
    {"asynReport", 2, {{"level", iocshArgInt}, {"port", iocshArgString}}},
    {"asynSetOption", 4, {portName, addr, {"key", iocshArgString}, {"value", iocshArgString}}},
    {"asynShowOption", 3, {portName, addr, {"key", iocshArgString}}},
    {"asynSetTraceMask", 3, {portName, addr, mask}},
    {"asynSetTraceIOMask", 3, {portName, addr, mask}},
    {"asynSetTraceFile", 3, {portName, addr, {"filename", iocshArgString}}},
    {"asynSetTraceIOTruncateSize", 3, {portName, addr, {"size", iocshArgInt}}},
    {"asynEnable", 3, {portName, addr, yesNo}},
    {"asynAutoConnect", 3, {portName, addr, yesNo}},
    {"asynOctetConnect", 6, {device, {"asyn portName", iocshArgString},
                             {"asyn addr (default=0)", iocshArgInt},
                             {"timeout (sec) (default=1)", iocshArgInt},
                             {"buffer length (default=80)", iocshArgInt},
                             {"drvInfo", iocshArgString}}},
    {"asynOctetDisconnect", 1, {device}},
    {"asynOctetRead", 2, {device, maxBytes}},
    {"asynOctetWrite", 2, {device, output}},
    {"asynOctetWriteRead", 3, {device, output, maxBytes}},
    {"asynOctetFlush", 1, {device}},
    {"asynOctetSetInputEos", 3, {portName, addr, eos}},
    {"asynOctetGetInputEos", 2, {portName, addr}},
    {"asynOctetSetOutputEos", 3, {portName, addr, eos}},
    {"asynOctetGetOutputEos", 2, {portName, addr}},
    {"asynWaitConnect", 2, {portName, timeout}},
    {"asynSetAutoConnectTimeout", 1, {timeout}},
    {"asynInterposeFlushConfig", 3, {portName, addr, timeout}},
    {"asynInterposeEosConfig", 4, {portName, addr, {"processIn (0,1) => (no,yes)", iocshArgInt},
                                   {"processOut (0,1) => (no,yes)", iocshArgInt}}},
};

/* The C functions behind the commands, as C callers and other shells call them */
API_CHECK_TYPE(decltype(&asynReport), int (*)(int, const char *))
API_CHECK_TYPE(decltype(&asynSetOption), int (*)(const char *, int, const char *, const char *))
API_CHECK_TYPE(decltype(&asynShowOption), int (*)(const char *, int, const char *))
API_CHECK_TYPE(decltype(&asynSetTraceMask), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynSetTraceIOMask), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynSetTraceFile), int (*)(const char *, int, const char *))
API_CHECK_TYPE(decltype(&asynSetTraceIOTruncateSize), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynEnable), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynAutoConnect), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynOctetConnect),
               int (*)(const char *, const char *, int, int, int, const char *))
API_CHECK_TYPE(decltype(&asynOctetDisconnect), int (*)(const char *))
API_CHECK_TYPE(decltype(&asynOctetRead), int (*)(const char *, int))
API_CHECK_TYPE(decltype(&asynOctetWrite), int (*)(const char *, const char *))
API_CHECK_TYPE(decltype(&asynOctetWriteRead), int (*)(const char *, const char *, int))
API_CHECK_TYPE(decltype(&asynOctetFlush), int (*)(const char *))
API_CHECK_TYPE(decltype(&asynOctetSetInputEos), int (*)(const char *, int, const char *))
API_CHECK_TYPE(decltype(&asynOctetGetInputEos), int (*)(const char *, int))
API_CHECK_TYPE(decltype(&asynOctetSetOutputEos), int (*)(const char *, int, const char *))
API_CHECK_TYPE(decltype(&asynOctetGetOutputEos), int (*)(const char *, int))
API_CHECK_TYPE(decltype(&asynWaitConnect), int (*)(const char *, double))
API_CHECK_TYPE(decltype(&asynInterposeFlushConfig), int (*)(const char *, int, int))
API_CHECK_TYPE(decltype(&asynInterposeEosConfig), int (*)(const char *, int, int, int))

static void testValues()
{
    // Each row is a test of its own, so one wrong constant does not hide the others, and the
    // message gives both the expected and the actual number.
    for (const NamedValue &v : values)
        testOk(v.value == v.expected, "%s = %ld (is %ld)", v.name, v.expected, v.value);
    // The contents are compared, since equal literals need not share an address.
    for (const NamedString &s : typeNames)
        testOk(strcmp(s.value, s.expected) == 0, "%s = \"%s\" (is \"%s\")", s.name, s.expected,
               s.value);
}

// Takes its loop limits from the expected arrays, so a new status or exception is covered once its
// name is appended at the right index.
static void testNames()
{
    const int nStatus = sizeof(statusNames) / sizeof(statusNames[0]);
    const int nException = sizeof(exceptionNames) / sizeof(exceptionNames[0]);

    for (int i = 0; i < nStatus; i++)
        testOk(strcmp(pasynManager->strStatus((asynStatus)i), statusNames[i]) == 0,
               "strStatus(%d) = %s", i, statusNames[i]);
    // With 12 known names this asks for status 12, one past asynParamInvalidList, and expects the
    // fallback text.
    testOk(strcmp(pasynManager->strStatus((asynStatus)nStatus), "asyn????") == 0,
           "strStatus of an unknown status = asyn????");

    // Both arrays hold pointers of the same type, so equal sizes in bytes mean equal numbers of
    // names.
    testOk(sizeof(exceptionStrings) == sizeof(exceptionNames),
           "ASYN_EXCEPTION_STRINGS has one name per exception");
    // The function and the macro are two sources of the same names; both have to agree with the
    // expected entry for the test to pass.
    for (int i = 0; i < nException; i++)
        testOk(strcmp(asynExceptionToString((asynException)i), exceptionNames[i]) == 0 &&
                   strcmp(exceptionStrings[i], exceptionNames[i]) == 0,
               "asynExceptionToString(%d) and ASYN_EXCEPTION_STRINGS[%d] = %s", i, i,
               exceptionNames[i]);
}

/* The settings every port, device and the global trace start with, and a new asynUser */
static void testDefaults()
{
    // Starts at a value other than the expected 0.5, so a call that reported success without
    // storing anything would not pass.
    double autoConnectTimeout = 0;
    // Created without callbacks and never connected to a port, so its fields show what
    // createAsynUser alone sets.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);

    // A NULL user selects the global trace. These checks hold only while nothing in the process
    // has changed its settings.
    testOk(pasynTrace->getTraceMask(NULL) == ASYN_TRACE_ERROR, "trace mask starts as ERROR");
    testOk(pasynTrace->getTraceIOMask(NULL) == ASYN_TRACEIO_NODATA, "trace IO mask starts as 0");
    testOk(pasynTrace->getTraceInfoMask(NULL) == ASYN_TRACEINFO_TIME,
           "trace info mask starts as TIME");
    testOk(pasynTrace->getTraceIOTruncateSize(NULL) == 80, "trace IO truncate size starts as 80");
    testOk(pasynTrace->getTraceFile(NULL) == stderr, "the trace goes to stderr");
    // An exact comparison works because 0.5 has an exact binary representation.
    testOk(pasynManager->getAutoConnectTimeout(&autoConnectTimeout) == asynSuccess &&
               autoConnectTimeout == 0.5,
           "the auto-connect timeout starts as 0.5 s (is %g)", autoConnectTimeout);

    // The pointer is tested first so that a missing buffer fails the test and is not dereferenced.
    // The size is part of what is checked because drivers use it as the limit when they format a
    // message.
    testOk(pasynUser->errorMessage && pasynUser->errorMessage[0] == 0 &&
               pasynUser->errorMessageSize == 160,
           "a new asynUser has an empty 160-byte error message");
    testOk(pasynUser->timeout == 0 && !pasynUser->userPvt && !pasynUser->userData &&
               !pasynUser->drvUser && pasynUser->reason == 0 && pasynUser->auxStatus == 0,
           "a new asynUser's timeout, user and driver fields, reason and auxStatus are clear");
    pasynManager->freeAsynUser(pasynUser);
}

// Returns true only if the number, order, names and types of the arguments all agree. A differing
// argument is printed with its position and what was actually registered, while a differing count
// just returns false.
static bool sameArgs(const iocshFuncDef *def, const ShellCommand &command)
{
    // Checked before the loop, because nargs is also the length of def->arg and a larger expected
    // count would read past its end.
    if (def->nargs != command.nargs)
        return false;
    for (int i = 0; i < command.nargs; i++) {
        // Position matters: if asynSetOption registered "value" before "key", the comparison would
        // fail at argument 2, counting from 0.
        if (strcmp(def->arg[i]->name, command.args[i].name) != 0 ||
            def->arg[i]->type != command.args[i].type) {
            testDiag("%s argument %d: \"%s\" type %d", command.name, i, def->arg[i]->name,
                     (int)def->arg[i]->type);
            return false;
        }
    }
    return true;
}

/* iocsh offers no other lookup of a command's definition */
static const iocshCmdDef *findCommand(const char *name)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return iocshFindCommand(name);
#pragma GCC diagnostic pop
}

// Looks up the definitions without running the commands, so no port or device is needed.
static void testShellCommands()
{
    // The registrars are reached through exported function pointers, which an IOC normally calls
    // during its startup registration. This program has to call them itself, or the lookups below
    // would find nothing.
    pvar_func_asynRegister();
    pvar_func_asynInterposeFlushRegister();
    pvar_func_asynInterposeEosRegister();
    for (const ShellCommand &command : commands) {
        const iocshCmdDef *def = findCommand(command.name);
        // The lookup result is tested first, so a missing command fails its own test and the loop
        // goes on to the next one.
        testOk(def && sameArgs(def->pFuncDef, command), "%s is registered with its %d arguments",
               command.name, command.nargs);
    }
}

static void testCDriver()
{
    // The 13 appears in the condition and in the message, so both need changing when a table is
    // added.
    testOk(cDriverTableCount() == 13, "a C driver fills the 13 interface tables positionally");
    testOk(cDriverTracesMasked() == 0, "asynPrint and asynPrintIO from C print nothing for bits "
                                       "not in the trace mask");
}

MAIN(asynApiTest)
{
    // Zero means the number of tests is not announced beforehand. Rows can then be added to the
    // tables without a total to keep in step.
    testPlan(0);
    testValues();
    testNames();
    testDefaults();
    testShellCommands();
    testCDriver();
    return testDone();
}
