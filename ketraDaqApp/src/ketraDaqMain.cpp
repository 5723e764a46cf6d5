/* The IOC's entry point: runs the startup script named on the command line, then the console shell. */

#include "epicsExit.h"
#include "epicsThread.h"
#include "iocsh.h"
#include "iocshRegisterCommon.h"

extern "C" int ketraDaqApp_registerRecordDeviceDriver(struct dbBase *pdbbase);

static const iocshArg registerRecordDeviceDriverArg0 = {"pdbbase", iocshArgPdbbase};
static const iocshArg * const registerRecordDeviceDriverArgs[] = {&registerRecordDeviceDriverArg0};
static const iocshFuncDef registerRecordDeviceDriverFuncDef = {
    "ketraDaqApp_registerRecordDeviceDriver", 1, registerRecordDeviceDriverArgs};

/* The shell has already checked the argument; the handle itself comes from iocshPpdbbase. */
extern "C" void callRegisterRecordDeviceDriverCommand(const iocshArgBuf *)
{
    ketraDaqApp_registerRecordDeviceDriver(*iocshPpdbbase);
}

int registerAppShellCommands()
{
    iocshRegisterCommon();
    iocshRegister(&registerRecordDeviceDriverFuncDef, callRegisterRecordDeviceDriverCommand);
    return 0;
}

/* Initialising this runs the registration before main. */
static int appShellCommandsRegistered = registerAppShellCommands();

int main(int argc, char *argv[])
{
    if (argc >= 2) {
        iocsh(argv[1]);
        epicsThreadSleep(0.2);
    }
    iocsh(NULL);
    epicsExit(0);
    return 0;
}
