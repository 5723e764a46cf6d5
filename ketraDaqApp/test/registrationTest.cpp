/* The application's registration routine: its top-directory check, its refusal of a null handle,
 * and its tables against the loaded definition they were generated from. */

#define USE_TYPED_RSET

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "dbAccess.h"
#include "dbBase.h"
#include "dbStaticLib.h"
#include "dbUnitTest.h"
#include "devSup.h"
#include "drvSup.h"
#include "epicsUnitTest.h"
#include "registryCommon.h"
#include "registryDeviceSupport.h"
#include "registryDriverSupport.h"
#include "registryRecordType.h"
#include "testMain.h"

// Declared by hand with C linkage, so that the name matches the routine's unmangled symbol at link
// time.
extern "C" int ketraDaqApp_registerRecordDeviceDriver(struct dbBase *pdbbase);

// BUILT_TOP is a string literal macro, joined to its neighbours at compile time. Only the
// environment's top is added at run time, exactly as it was set.
static const std::string warning(const std::string &envTop)
{
    return "Warning: IOC is booting with TOP = \"" + envTop + "\"\n"
           "          but was built with TOP = \"" BUILT_TOP "\"\n";
}

static const std::string refusal = "pdbbase is NULL; you must load a DBD file first.\n";

/* Runs the routine with stdout sent to a file; returns what it printed. */
static std::string registerCapturing(struct dbBase *pbase, int *result)
{
    // Text already buffered must go to the real stdout first, or it would end up in the capture.
    fflush(stdout);
    FILE *capture = tmpfile();
    // Keeps the real stdout reachable. The swap is made on the descriptor, so the routine's stdout
    // output is caught without it knowing.
    int saved = dup(fileno(stdout));
    dup2(fileno(capture), fileno(stdout));
    *result = ketraDaqApp_registerRecordDeviceDriver(pbase);
    // Has to come before stdout is restored. Otherwise the routine's text would still sit in the
    // buffer and go to the test output, leaving the capture empty.
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    // Both descriptors share one file offset, which stands at the end after the writes.
    rewind(capture);
    // An int, so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = fgetc(capture)) != EOF;)
        text += (char)c;
    fclose(capture);
    return text;
}

// Passes a null handle each time, so the TOP check can be repeated without registering anything.
static void testTopCheck()
{
    struct Case { const char *what; const char *top; bool warns; };
    const std::string built = BUILT_TOP;
    // With a built-in top of /opt/x these are /OPT/X, \opt\x and /opt/x/. All three must warn,
    // which shows that the comparison is of exact text, not of directories.
    std::string upper = built, backslashes = built, trailing = built + "/";
    for (char &c : upper) c = (char)toupper((unsigned char)c);
    for (char &c : backslashes) if (c == '/') c = '\\';
    // The table keeps pointers into the strings above, so they must not be changed after this
    // point.
    const Case cases[] = {
        {"TOP not set", NULL, false},
        {"TOP equal to the built-in top", built.c_str(), false},
        {"TOP differing in letter case", upper.c_str(), true},
        {"TOP with the other slash direction", backslashes.c_str(), true},
        {"TOP with a trailing slash", trailing.c_str(), true},
        {"TOP elsewhere", "/elsewhere", true},
    };
    for (const Case &c : cases) {
        if (c.top)
            setenv("TOP", c.top, 1);
        else
            unsetenv("TOP");
        // Starts at 0, so the -1 must come from the routine.
        int result = 0;
        std::string out = registerCapturing(NULL, &result);
        // A mismatch only warns: the routine goes on to the handle check, so both texts appear, in
        // this order.
        std::string expected = (c.warns ? warning(c.top) : std::string()) + refusal;
        testOk(result == -1 && out == expected, "%s: null handle refused with %s", c.what,
               c.warns ? "the warning first" : "no warning");
        if (out != expected)
            testDiag("printed: %s", out.c_str());
    }
    // The last case leaves TOP at /elsewhere, which would make the later registration print a
    // warning where the test expects silence.
    unsetenv("TOP");
    testOk(registryRecordTypeFind("ai") == NULL && registryDeviceSupportFind("devAiSoft") == NULL,
           "nothing registered after a refusal");
}

/* Every record type, device support and driver the loaded definition declares is registered. */
static void testTablesMatchDefinition()
{
    int nTypes = 0, nTypesFound = 0, nDevices = 0, nDevicesFound = 0, nDrivers = 0, nDriversFound = 0;
    for (dbRecordType *type = (dbRecordType *)ellFirst(&pdbbase->recordTypeList); type;
         type = (dbRecordType *)ellNext(&type->node)) {
        nTypes++;
        // Being found is not enough: the type must also have its support table, and a record size,
        // which stays zero until registration fills it in.
        recordTypeLocation *location = registryRecordTypeFind(type->name);
        if (location && location->prset && type->rec_size > 0)
            nTypesFound++;
        else
            testDiag("record type %s not registered", type->name);
        // Device supports hang below their record type, so they are counted per type.
        for (devSup *dev = (devSup *)ellFirst(&type->devList); dev; dev = (devSup *)ellNext(&dev->node)) {
            nDevices++;
            if (registryDeviceSupportFind(dev->name))
                nDevicesFound++;
            else
                testDiag("device support %s not registered", dev->name);
        }
    }
    for (drvSup *drv = (drvSup *)ellFirst(&pdbbase->drvList); drv; drv = (drvSup *)ellNext(&drv->node)) {
        nDrivers++;
        if (registryDriverSupportFind(drv->name))
            nDriversFound++;
    }
    // The count must be above zero, or a definition that failed to load would pass as 0 of 0.
    // Drivers get no such demand, since a definition may declare none.
    testOk(nTypes > 0 && nTypesFound == nTypes, "%d of %d record types registered with their sizes",
           nTypesFound, nTypes);
    testOk(nDevices > 0 && nDevicesFound == nDevices, "%d of %d device supports registered", nDevicesFound,
           nDevices);
    testOk(nDriversFound == nDrivers, "%d of %d drivers registered", nDriversFound, nDrivers);
}

MAIN(registrationTest)
{
    testPlan(0);
    testTopCheck();

    testdbPrepare();
    // Fills pdbbase, without which the routine would refuse again.
    testdbReadDatabase("ketraDaqApp.dbd", TOP_DBD_DIR, NULL);
    int result = 0;
    std::string out = registerCapturing(pdbbase, &result);
    testOk(result == 0 && out.empty(), "registration with the loaded definition returns 0 silently");
    testTablesMatchDefinition();

    // Repeating the registration must succeed and leave the tables complete. What it prints is not
    // checked.
    out = registerCapturing(pdbbase, &result);
    testOk(result == 0, "a second run returns 0");
    testTablesMatchDefinition();

    testdbCleanup();
    return testDone();
}
