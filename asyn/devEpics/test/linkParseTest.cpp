/* linkParseTest.cpp: the link forms of asynEpicsUtils, a table of texts and what they give. */
#include <string.h>

#include <epicsUnitTest.h>
#include <testMain.h>
#include <asynDriver.h>
#include <asynEpicsUtils.h>

// One row of the table. When status is not asynSuccess, only the text, the choice of parser and
// the status are used; the remaining fields are filler.
struct LinkCase {
    const char *text;
    bool mask;              /* parseLinkMask rather than parseLink */
    asynStatus status;
    const char *port;
    int addr;
    epicsUInt32 bits;
    double timeout;
    // NULL and an empty string are different results: a link that ends at the parenthesis must
    // give NULL.
    const char *userParam;  /* NULL: none */
};

// The rows show the defaults, address 0 and timeout 1.0, and that commas and blanks both separate
// arguments. Addresses follow the C prefixes, so 0x10 is 16 and 010 is 8. Blanks before the driver
// text are dropped but those after it are kept. The mask has no default: asynMask with only a port
// and an address is refused.
static const LinkCase cases[] = {
    {"@asyn(P,3,1.5)VOLTAGE", false, asynSuccess, "P", 3, 0, 1.5, "VOLTAGE"},
    {"asyn(myPort 3)VOLTAGE", false, asynSuccess, "myPort", 3, 0, 1.0, "VOLTAGE"},
    {"asyn( P , 0x10 , 2 )  DRV extra ", false, asynSuccess, "P", 16, 0, 2.0, "DRV extra "},
    {"asyn(P)", false, asynSuccess, "P", 0, 0, 1.0, 0},
    {"asyn(P,-1)X", false, asynSuccess, "P", -1, 0, 1.0, "X"},
    {"asyn(P,010)X", false, asynSuccess, "P", 8, 0, 1.0, "X"},
    {"asyn(P", false, asynError, 0, 0, 0, 0, 0},
    {"asyn(,1)X", false, asynError, 0, 0, 0, 0, 0},
    {"asyn(P,one)X", false, asynError, 0, 0, 0, 0, 0},
    {"asyn(P,1,soon)X", false, asynError, 0, 0, 0, 0, 0},
    {"asyn(P,1,2,3)X", false, asynError, 0, 0, 0, 0, 0},
    {"P 1 X", false, asynError, 0, 0, 0, 0, 0},
    {"@asynMask(P,1,0x0F)BITS", true, asynSuccess, "P", 1, 0x0F, 1.0, "BITS"},
    {"asynMask(P 2 -12 0.5)INT", true, asynSuccess, "P", 2, (epicsUInt32)-12, 0.5, "INT"},
    {"asynMask(P,1)BITS", true, asynError, 0, 0, 0, 0, 0},
    {"asynMask(P)BITS", true, asynError, 0, 0, 0, 0, 0},
    {"asyn(P,1)BITS", true, asynError, 0, 0, 0, 0, 0},
};

// Builds an INST_IO link from the text, runs the parser the row asks for and compares everything
// it returned in a single test.
static void checkCase(asynUser *pasynUser, const LinkCase &c)
{
    DBLINK link;
    // Clears the fields the test does not set, so the parser sees no leftover stack contents.
    memset(&link, 0, sizeof link);
    link.type = INST_IO;
    link.value.instio.string = const_cast<char *>(c.text);
    char *port = 0, *userParam = 0;
    // Neither -99 nor the timeout of -1 below is expected by any row, so a parser that forgets to
    // store a value or its default cannot pass.
    int addr = -99;
    epicsUInt32 bits = 0;
    pasynUser->timeout = -1;
    // parseLink has no mask argument, so bits keeps its 0 in those rows and the table lists 0 for
    // them.
    asynStatus status = c.mask
        ? pasynEpicsUtils->parseLinkMask(pasynUser, &link, &port, &addr, &bits, &userParam)
        : pasynEpicsUtils->parseLink(pasynUser, &link, &port, &addr, &userParam);
    // A refused link must leave both strings null. There is then nothing to release, which is why
    // this branch returns before parseLinkFree.
    if (c.status != asynSuccess) {
        testOk(status == c.status && !port && !userParam, "'%s' refused (%s)", c.text,
               pasynUser->errorMessage);
        return;
    }
    // The timeouts are compared exactly; the table's 0.5, 1.0, 1.5 and 2.0 have exact binary
    // forms.
    bool same = status == asynSuccess && port && strcmp(port, c.port) == 0 && addr == c.addr &&
                bits == c.bits && pasynUser->timeout == c.timeout &&
                (c.userParam ? userParam && strcmp(userParam, c.userParam) == 0 : !userParam);
    testOk(same, "'%s' -> port %s addr %d mask 0x%x timeout %g drvInfo '%s'", c.text,
           port ? port : "(none)", addr, bits, pasynUser->timeout, userParam ? userParam : "(none)");
    // The parser hands over both strings, so they are released after the report above has printed
    // them.
    pasynEpicsUtils->parseLinkFree(pasynUser, &port, &userParam);
}

// The older link form: the signal number becomes the address, the first word of the parameter the
// port and the rest the driver text.
static void testVmeLink(asynUser *pasynUser)
{
    DBLINK link;
    memset(&link, 0, sizeof link);
    link.type = VME_IO;
    link.value.vmeio.card = 0;
    link.value.vmeio.signal = 5;
    link.value.vmeio.parm = const_cast<char *>("P DRV");
    char *port = 0, *userParam = 0;
    int addr = 0;
    asynStatus status = pasynEpicsUtils->parseLink(pasynUser, &link, &port, &addr, &userParam);
    testOk(status == asynSuccess && port && strcmp(port, "P") == 0 && addr == 5 && userParam &&
           strcmp(userParam, "DRV") == 0, "VME_IO '#C0 S5 @P DRV'");
    pasynEpicsUtils->parseLinkFree(pasynUser, &port, &userParam);
}

// Checks which condition each driver status becomes. asynError and asynParamUndefined have none of
// their own and give the default passed in, epicsAlarmRead; the other failures replace it. The
// severity is the one passed in every time.
static void testAlarmMapping()
{
    struct {
        asynStatus status;
        epicsAlarmCondition stat;
    } map[] = {{asynTimeout, epicsAlarmTimeout}, {asynOverflow, epicsAlarmHwLimit},
               {asynError, epicsAlarmRead}, {asynDisconnected, epicsAlarmComm},
               {asynDisabled, epicsAlarmDisable}, {asynParamUndefined, epicsAlarmRead}};
    for (size_t i = 0; i < sizeof map / sizeof map[0]; i++) {
        // Reset on each pass, because an alarm that is already set is kept and the first row's
        // result would hide the later ones.
        epicsAlarmCondition stat = epicsAlarmNone;
        epicsAlarmSeverity sevr = epicsSevNone;
        pasynEpicsUtils->asynStatusToEpicsAlarm(map[i].status, epicsAlarmRead, &stat, epicsSevInvalid, &sevr);
        testOk(stat == map[i].stat && sevr == epicsSevInvalid, "%s -> alarm %d",
               pasynManager->strStatus(map[i].status), (int)stat);
    }
    // With HIGH and MINOR already present, the error must change neither, although its own
    // severity would be higher.
    epicsAlarmCondition stat = epicsAlarmHigh;
    epicsAlarmSeverity sevr = epicsSevMinor;
    pasynEpicsUtils->asynStatusToEpicsAlarm(asynError, epicsAlarmRead, &stat, epicsSevInvalid, &sevr);
    testOk(stat == epicsAlarmHigh && sevr == epicsSevMinor, "a driver's alarm is kept");
    stat = epicsAlarmNone;
    sevr = epicsSevNone;
    pasynEpicsUtils->asynStatusToEpicsAlarm(asynSuccess, epicsAlarmRead, &stat, epicsSevInvalid, &sevr);
    testOk(stat == epicsAlarmNone && sevr == epicsSevNone, "success raises nothing");
}

MAIN(linkParseTest)
{
    testPlan(0);
    // One unconnected asynUser serves all the cases, receiving the timeout and error text. Parsing
    // needs no port, and checkCase resets the timeout each time.
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) checkCase(pasynUser, cases[i]);
    testVmeLink(pasynUser);
    testAlarmMapping();
    pasynManager->freeAsynUser(pasynUser);
    return testDone();
}
