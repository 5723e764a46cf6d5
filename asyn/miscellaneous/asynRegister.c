/* asynRegister.c
 *
 * The registrar that adds asyn's shell commands, once per process.
 */
#include <epicsThread.h>
#include <iocsh.h>
#include <epicsExport.h>

#include "asynShellSupport.h"

/* Adds asyn's shell commands to iocsh from one table. COMMAND builds a row from a name, so
   COMMAND(asynReport) gives {&asynReportFuncDef, asynReportCallFunc}; a new command needs both
   symbols declared here. The exported registrar, asynRegister, has epicsThreadOnce run
   registerCommands, which walks the table. */
#define COMMAND(name) {&name##FuncDef, name##CallFunc}

static const iocshCmdDef commands[] = {
    COMMAND(asynReport),
    COMMAND(asynSetOption),
    COMMAND(asynShowOption),
    COMMAND(asynSetTraceMask),
    COMMAND(asynSetTraceIOMask),
    COMMAND(asynSetTraceFile),
    COMMAND(asynSetTraceIOTruncateSize),
    COMMAND(asynEnable),
    COMMAND(asynAutoConnect),
    COMMAND(asynOctetConnect),
    COMMAND(asynOctetDisconnect),
    COMMAND(asynOctetRead),
    COMMAND(asynOctetWrite),
    COMMAND(asynOctetWriteRead),
    COMMAND(asynOctetFlush),
    COMMAND(asynOctetSetInputEos),
    COMMAND(asynOctetGetInputEos),
    COMMAND(asynOctetSetOutputEos),
    COMMAND(asynOctetGetOutputEos),
    COMMAND(asynWaitConnect),
    COMMAND(asynSetAutoConnectTimeout),
};

static void registerCommands(void *arg)
{
    size_t i;

    (void)arg;
    /* The count comes from the size of the array, so a new row needs no other change. */
    for (i = 0; i < sizeof(commands) / sizeof(commands[0]); i++)
        iocshRegister(commands[i].pFuncDef, commands[i].func);
}

static void asynRegister(void)
{
    /* Makes a second call of the registrar do nothing. */
    static epicsThreadOnceId once = EPICS_THREAD_ONCE_INIT;
    epicsThreadOnce(&once, registerCommands, NULL);
}
epicsExportRegistrar(asynRegister);
