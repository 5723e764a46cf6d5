/* The parameter library through a driver's own calls: creation and lookup, undefined
 * values, types, indexes and lists, statuses and alarms, digital masks, strings. */
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "fixturePortDriver.h"

namespace {

// Lists 0 to 3 exist, so nAddr itself is the first invalid one.
const int nAddr = 4;

// Must run first on a new driver, since it expects the next free index to be 9. It leaves 9 + 1 +
// 200 = 210 parameters, so index 1000 is still a bad one for the later tests.
void testCreateAndFind(fixturePortDriver &d)
{
    testDiag("creation and lookup");
    testOk(d.P_Int32 == 0 && d.P_Float64Array == 8, "indexes follow creation order from 0");
    // No lookup gives -5, so a result that was not written shows up.
    int index = -5, count = 0;
    testOk1(d.findParam(nAddr - 1, P_Float64String, &index) == asynSuccess && index == d.P_Float64);
    testOk(d.findParam("float64_value", &index) == asynSuccess && index == d.P_Float64,
           "names are found whatever their case");
    testOk(d.findParam("NO_SUCH", &index) == asynParamNotFound && index == -1, "an unknown name is not found");
    // The same name as P_Int32 in another case and with another type: the clash must be found by
    // name alone.
    testOk(d.createParam("int32_Value", asynParamFloat64, &index) == asynError && index == d.P_Int32,
           "a duplicate name is an error and gives the existing index");
    asynParamType type = asynParamNotDefined;
    testOk(d.getParamType(d.P_Int32, &type) == asynSuccess && type == asynParamInt32,
           "the duplicate did not change the type");
    int extra = -1;
    testOk(d.createParam("EXTRA", asynParamInt32, &extra) == asynSuccess && extra == 9, "next index is 9");
    testOk1(d.getNumParams(nAddr - 1, &count) == asynSuccess && count == 10);
    const char *name = 0;
    // EXTRA was created without naming a list, yet it is found on list 2, because parameters are
    // created on every list.
    testOk(d.getParamName(2, extra, &name) == asynSuccess && name && strcmp(name, "EXTRA") == 0,
           "getParamName on another list");
    // Fails if names are kept in storage that moves when the list grows; 200 additions are meant
    // to make it grow.
    const char *kept = 0;
    d.getParamName(d.P_Int32, &kept);
    char many[16];
    for (int n = 0; n < 200; n++) {
        sprintf(many, "MANY_%d", n);
        d.createParam(many, asynParamInt32, &index);
    }
    testOk(strcmp(kept, P_Int32String) == 0, "a name handed out stays valid as parameters are added");
    testOk1(d.createParam(nAddr, "LATE", asynParamInt32, &index) == asynParamInvalidList);
    testOk1(d.getNumParams(-1, &count) == asynParamInvalidList);
    testOk1(d.getParamName(0, 1000, &name) == asynParamBadIndex);
}

// Each variable starts with a value of its own, so a get that writes to it and still returns
// asynParamUndefined is noticed. This has to run before the tests that set these parameters on
// list 0.
void testUndefinedValues(fixturePortDriver &d)
{
    testDiag("values never set");
    epicsInt32 i = 1234;
    epicsUInt32 u = 0xabcd;
    double f = 12.5;
    char text[8] = "keep";
    std::string s = "keep";
    testOk(d.getIntegerParam(d.P_Int32, &i) == asynParamUndefined && i == 1234,
           "Int32: asynParamUndefined, variable unchanged");
    testOk(d.getUIntDigitalParam(d.P_UInt32, &u, 0xFFFFFFFF) == asynParamUndefined && u == 0xabcd,
           "UInt32Digital: asynParamUndefined, variable unchanged");
    testOk(d.getDoubleParam(d.P_Float64, &f) == asynParamUndefined && f == 12.5,
           "Float64: asynParamUndefined, variable unchanged");
    testOk(d.getStringParam(d.P_Octet, sizeof text, text) == asynParamUndefined && strcmp(text, "keep") == 0,
           "Octet: asynParamUndefined, buffer unchanged");
    testOk(d.getStringParam(d.P_Octet, s) == asynParamUndefined && s == "keep",
           "Octet as std::string: asynParamUndefined, string unchanged");
    // Calls that name no list use list 0, so the value goes to list 2 and the get looks at list 0.
    testOk(d.setIntegerParam(2, d.P_Int32, 7) == asynSuccess && d.getIntegerParam(0, d.P_Int32, &i) == asynParamUndefined,
           "a value set on one list leaves the others undefined");
}

/* Each call must fail with the status given, never touching memory it does not own */
void testBadCalls(fixturePortDriver &d)
{
    testDiag("wrong type, bad index, invalid list");
    epicsInt32 i;
    epicsUInt32 u;
    double f;
    char text[8];
    // One call and the status it must give. The lambdas refer to the locals above, so they can run
    // only inside this function. The cast in the NULL string case picks the const char * overload
    // and not the std::string one.
    struct badCall {
        const char *what;
        std::function<asynStatus()> call;
        asynStatus expected;
    } cases[] = {
        {"set Int32 on a Float64", [&] { return d.setIntegerParam(d.P_Float64, 1); }, asynParamWrongType},
        {"get Float64 of an Int32", [&] { return d.getDoubleParam(d.P_Int32, &f); }, asynParamWrongType},
        {"set digital on an Int32", [&] { return d.setUIntDigitalParam(d.P_Int32, 1, 1); }, asynParamWrongType},
        {"set string on an array", [&] { return d.setStringParam(d.P_Int8Array, "x"); }, asynParamWrongType},
        {"digital interrupt on a Float64",
            [&] { return d.setUInt32DigitalInterrupt(d.P_Float64, 1, interruptOnBoth); }, asynParamWrongType},
        {"set index -1", [&] { return d.setIntegerParam(-1, 1); }, asynParamBadIndex},
        {"get index 1000", [&] { return d.getIntegerParam(1000, &i); }, asynParamBadIndex},
        {"status of index 1000", [&] { return d.setParamStatus(1000, asynError); }, asynParamBadIndex},
        {"set on list maxAddr", [&] { return d.setIntegerParam(nAddr, d.P_Int32, 1); }, asynParamInvalidList},
        {"get on list -1", [&] { return d.getUIntDigitalParam(-1, d.P_UInt32, &u, 1); }, asynParamInvalidList},
        {"string on list maxAddr", [&] { return d.getStringParam(nAddr, d.P_Octet, sizeof text, text); },
            asynParamInvalidList},
        {"publish list maxAddr", [&] { return d.callParamCallbacks(nAddr, 0); }, asynParamInvalidList},
        {"set a NULL string", [&] { return d.setStringParam(d.P_Octet, (const char *)0); }, asynError},
    };
    for (size_t n = 0; n < sizeof cases / sizeof cases[0]; n++) {
        asynStatus status = cases[n].call();
        // Each row is one test result and counts towards the plan in MAIN.
        testOk(status == cases[n].expected, "%s -> %s", cases[n].what, pasynManager->strStatus(status));
    }
}

/* What the port traces at ERROR while the call runs, without prefixes */
std::string errorsOf(const std::function<void()> &call)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    pasynManager->connectDevice(pasynUser, "PL_PORT", 0);
    FILE *fp = tmpfile();
    pasynTrace->setTraceFile(pasynUser, fp);
    pasynTrace->setTraceInfoMask(pasynUser, 0);
    call();
    std::string text;
    rewind(fp);
    for (int c; (c = fgetc(fp)) != EOF;)
        text += (char)c;
    pasynTrace->setTraceInfoMask(pasynUser, ASYN_TRACEINFO_TIME);
    pasynTrace->setTraceFile(pasynUser, stderr);     /* closes fp */
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    return text;
}

/* Errors are printed and their statuses returned; a failed get leaves the variable alone */
void testErrorsPrinted(fixturePortDriver &d)
{
    testDiag("parameter errors are printed");
    epicsInt32 i = 7;
    int index = -1;
    asynStatus status = asynSuccess;
    std::string said = errorsOf([&] { status = d.getIntegerParam(d.P_Float64, &i); });
    testOk(status == asynParamWrongType && i == 7 &&
           said == "asynPortDriver:getIntegerParam: port=PL_PORT error getting parameter 2 in list 0, wrong type\n",
           "wrong type: %s", said.c_str());
    said = errorsOf([&] { status = d.setDoubleParam(1000, 1.0); });
    testOk(status == asynParamBadIndex &&
           said == "asynPortDriver:setDoubleParam: port=PL_PORT error setting parameter 1000 in list 0, bad index\n",
           "bad index: %s", said.c_str());
    said = errorsOf([&] { status = d.createParam(0, P_Float64String, asynParamFloat64, &index); });
    testOk(status == asynError && said == "asynPortDriver:createParam: port=PL_PORT error adding parameter "
           P_Float64String " to list 0, parameter already exists.\n", "an existing name: %s", said.c_str());
}

void testStatusAndAlarm(fixturePortDriver &d)
{
    testDiag("parameter status and alarm");
    epicsInt32 i = 0;
    asynStatus status = asynSuccess;
    int alarm = 0;
    d.setIntegerParam(d.P_Int32, 42);
    testOk1(d.setParamStatus(d.P_Int32, asynTimeout) == asynSuccess);
    // A get with a bad status still delivers the value, so callers must look at the status and not
    // at the variable.
    testOk(d.getIntegerParam(d.P_Int32, &i) == asynTimeout && i == 42,
           "a get returns the parameter's status with its value");
    testOk1(d.getParamStatus(d.P_Int32, &status) == asynSuccess && status == asynTimeout);
    // Put back, since gets of P_Int32 would go on returning asynTimeout.
    d.setParamStatus(d.P_Int32, asynSuccess);
    testOk1(d.setParamAlarmStatus(1, d.P_Float64, 17) == asynSuccess);
    testOk1(d.getParamAlarmStatus(1, d.P_Float64, &alarm) == asynSuccess && alarm == 17);
    testOk1(d.setParamAlarmSeverity(d.P_Octet, 2) == asynSuccess);
    testOk1(d.getParamAlarmSeverity(d.P_Octet, &alarm) == asynSuccess && alarm == 2);
    // The severity 2 went to list 0; list 1 keeps its own, still 0.
    testOk1(d.getParamAlarmSeverity(1, d.P_Octet, &alarm) == asynSuccess && alarm == 0);
}

void testDigital(fixturePortDriver &d)
{
    testDiag("digital values and masks");
    epicsUInt32 u = 0, mask = 0;
    // The value starts at 0, so the result is 0xF0 & 0x30 = 0x30; bits 0x40 and 0x80 are dropped.
    d.setUIntDigitalParam(d.P_UInt32, 0xF0, 0x30);
    testOk(d.getUIntDigitalParam(d.P_UInt32, &u, 0xFFFFFFFF) == asynSuccess && u == 0x30,
           "only the bits under the value mask are set");
    // (0x30 & ~0x0F) | 0x0F = 0x3F: the new low bits join the two set before.
    d.setUIntDigitalParam(d.P_UInt32, 0x0F, 0x0F);
    testOk(d.getUIntDigitalParam(d.P_UInt32, &u, 0xFFFFFFFF) == asynSuccess && u == 0x3F,
           "other bits keep their value");
    testOk(d.getUIntDigitalParam(d.P_UInt32, &u, 0x0C) == asynSuccess && u == 0x0C, "a get returns value & mask");
    // The rising mask becomes 0x3 and the falling mask 0xC; asking for both gives them combined,
    // 0x3 | 0xC = 0xF.
    d.setUInt32DigitalInterrupt(d.P_UInt32, 0x3, interruptOnZeroToOne);
    d.setUInt32DigitalInterrupt(d.P_UInt32, 0xC, interruptOnOneToZero);
    testOk1(d.getUInt32DigitalInterrupt(d.P_UInt32, &mask, interruptOnBoth) == asynSuccess && mask == 0xF);
    // Clearing takes the bits out of both masks: 0x3 & ~0x5 = 0x2 rising and 0xC & ~0x5 = 0x8
    // falling.
    d.clearUInt32DigitalInterrupt(d.P_UInt32, 0x5);
    testOk1(d.getUInt32DigitalInterrupt(d.P_UInt32, &mask, interruptOnZeroToOne) == asynSuccess && mask == 0x2);
    testOk1(d.getUInt32DigitalInterrupt(d.P_UInt32, &mask, interruptOnOneToZero) == asynSuccess && mask == 0x8);
}

void testStrings(fixturePortDriver &d)
{
    testDiag("strings");
    // Filled to the end, so that a copy without its terminator would read as "abcxxxx" and fail
    // the comparison.
    char text[8] = "xxxxxxx";
    std::string s;
    d.setStringParam(d.P_Octet, "abcdef");
    testOk(d.getStringParam(d.P_Octet, 4, text) == asynSuccess && strcmp(text, "abc") == 0,
           "maxChars 4 copies 3 characters and the terminator");
    // With no room even for a terminator the buffer must stay untouched, and the call still
    // succeeds.
    strcpy(text, "keep");
    testOk(d.getStringParam(d.P_Octet, 0, text) == asynSuccess && strcmp(text, "keep") == 0,
           "maxChars 0 copies nothing");
    // The explicit length carries the NUL inside: 4 + 1 + 3 = 8 bytes. Built from the literal
    // alone, the string would end after "with".
    d.setStringParam(d.P_Octet, std::string("with\0nul", 8));
    testOk(d.getStringParam(d.P_Octet, s) == asynSuccess && s.size() == 8, "std::string values keep every byte");
}

void testPortSetUp()
{
    testDiag("port set-up");
    /* ports live as long as the process, as in an IOC */
    fixturePortDriver *single = new fixturePortDriver("PL_SINGLE", 0, 0);
    testOk(single->maxAddr == 1, "maxAddr below 1 becomes 1");
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    int yesNo = -1;
    pasynManager->isMultiDevice(pasynUser, "PL_SINGLE", &yesNo);
    testOk(yesNo == 0, "one address: not multi-device");
    fixturePortDriver *multi = new fixturePortDriver("PL_MULTI", 3, 0);
    pasynManager->isMultiDevice(pasynUser, "PL_MULTI", &yesNo);
    testOk(yesNo == 1, "several addresses: multi-device although the flags do not say so");
    pasynManager->freeAsynUser(pasynUser);
    testOk1(findAsynPortDriver("PL_MULTI") == static_cast<asynPortDriver *>(multi));
    testOk1(findDerivedAsynPortDriver<fixturePortDriver>("PL_SINGLE") == single);
    fixturePortDriver *duplicate = new fixturePortDriver("PL_SINGLE", 1, 0);
    epicsInt32 i = 0;
    testOk(duplicate->setIntegerParam(duplicate->P_Int32, 3) == asynSuccess &&
           duplicate->getIntegerParam(duplicate->P_Int32, &i) == asynSuccess && i == 3,
           "a driver whose port name is taken still keeps its parameters");
    testOk(findAsynPortDriver("PL_SINGLE") == static_cast<asynPortDriver *>(single),
           "and leaves the port of that name alone");
    delete duplicate;   /* not a port: nothing else refers to it */
    asynPortDriver *sized = new asynPortDriver("PL_SIZED", 2, 2, asynInt32Mask, asynInt32Mask, 0, 1, 0, 0);
    int a = -1, b = -1, c = -1;
    testOk(sized->createParam("A", asynParamInt32, &a) == asynSuccess &&
           sized->createParam("B", asynParamInt32, &b) == asynSuccess &&
           sized->createParam("C", asynParamInt32, &c) == asynSuccess && c == 2,
           "a parameter table size is no limit");
    testOk1(findAsynPortDriver("NO_SUCH_PORT") == 0);
    testOk1(findAsynPortDriver(0) == 0);
}

} /* namespace */

MAIN(paramLibraryTest)
{
    testPlan(62);
    fixturePortDriver *driver = new fixturePortDriver("PL_PORT", nAddr, ASYN_CANBLOCK);
    testCreateAndFind(*driver);
    testUndefinedValues(*driver);
    testBadCalls(*driver);
    testErrorsPrinted(*driver);
    testStatusAndAlarm(*driver);
    testDigital(*driver);
    testStrings(*driver);
    testPortSetUp();
    return testDone();
}
