/* asynReportCommands.c
 *
 * asynReport, asynSetOption and asynShowOption.
 */
#include <string.h>

#include <epicsStdio.h>

#include "asynDriver.h"
#include "asynOption.h"
#include "asynShellCommands.h"
#include "asynShellSupport.h"

/* Prints asyn's report and sets or shows a port's options from the shell. asynReport calls
   pasynManager directly, whereas the option commands fill in an optionArgs and pass it through
   asynShellRunQueued to setOption or getOption, which call the port's asynOption interface.
   getOption leaves its answer in the result member, and asynShowOption prints it once the queued
   call has returned. */
#define OPTION_VALUE_SIZE 100

int asynReport(int level, const char *portName)
{
    /* An empty name is treated like a missing one: NULL makes the report cover all ports. */
    if (portName && !*portName)
        portName = NULL;
    pasynManager->report(stdout, level, portName);
    return 0;
}

/* key and val point at the caller's strings, and the structure itself is on the command's stack,
   so all of them must stay valid until the callback has run. Only getOption fills in result. */
typedef struct optionArgs {
    const char *key;
    const char *val;
    char        result[OPTION_VALUE_SIZE];
} optionArgs;

static asynStatus setOption(asynUser *pasynUser, void *pinterface,
                            void *drvPvt, void *arg)
{
    optionArgs *pargs = (optionArgs *)arg;
    return ((asynOption *)pinterface)->setOption(drvPvt, pasynUser,
                                                 pargs->key, pargs->val);
}

static asynStatus getOption(asynUser *pasynUser, void *pinterface,
                            void *drvPvt, void *arg)
{
    optionArgs *pargs = (optionArgs *)arg;
    return ((asynOption *)pinterface)->getOption(drvPvt, pasynUser, pargs->key,
                                                 pargs->result,
                                                 sizeof(pargs->result));
}

int asynSetOption(const char *portName, int addr, const char *key,
                  const char *val)
{
    optionArgs args;

    /* An empty value is allowed; an empty key is not. */
    if (!key || !*key || !val) {
        printf("asynSetOption: give a key and a value\n");
        return -1;
    }
    args.key = key;
    args.val = val;
    return asynShellRunQueued("asynSetOption", portName, addr, asynOptionType,
                              setOption, &args);
}

int asynShowOption(const char *portName, int addr, const char *key)
{
    optionArgs args;

    if (!key || !*key) {
        printf("asynShowOption: give a key\n");
        return -1;
    }
    args.key = key;
    args.val = NULL;
    /* Leaves an empty string to print if the driver reports success without writing a value. */
    args.result[0] = 0;
    if (asynShellRunQueued("asynShowOption", portName, addr, asynOptionType,
                           getOption, &args) != 0)
        return -1;
    /* A driver that fills all 100 bytes may leave no terminator; this cuts the text to 99
       characters before it is printed. */
    args.result[sizeof(args.result) - 1] = 0;
    printf("%s=%s\n", key, args.result);
    return 0;
}

static const iocshArg reportArg0 = {"level", iocshArgInt};
static const iocshArg reportArg1 = {"port", iocshArgString};
static const iocshArg *const reportArgs[] = {&reportArg0, &reportArg1};
const iocshFuncDef asynReportFuncDef = {"asynReport", 2, reportArgs};
void asynReportCallFunc(const iocshArgBuf *args)
{
    /* asynReport returns 0 in all cases, so there is no error to pass to iocsh. */
    asynReport(args[0].ival, args[1].sval);
}

static const iocshArg optionArg0 = {"portName", iocshArgString};
static const iocshArg optionArg1 = {"addr", iocshArgInt};
static const iocshArg optionArg2 = {"key", iocshArgString};
static const iocshArg optionArg3 = {"value", iocshArgString};
static const iocshArg *const setOptionArgs[] =
    {&optionArg0, &optionArg1, &optionArg2, &optionArg3};
const iocshFuncDef asynSetOptionFuncDef = {"asynSetOption", 4, setOptionArgs};
void asynSetOptionCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynSetOption(args[0].sval, args[1].ival, args[2].sval,
                                args[3].sval));
}

/* Shares the first three descriptors of asynSetOption, since both commands start with port,
   address and key. */
static const iocshArg *const showOptionArgs[] =
    {&optionArg0, &optionArg1, &optionArg2};
const iocshFuncDef asynShowOptionFuncDef = {"asynShowOption", 3, showOptionArgs};
void asynShowOptionCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynShowOption(args[0].sval, args[1].ival, args[2].sval));
}
