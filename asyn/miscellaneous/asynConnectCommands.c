/* asynConnectCommands.c
 *
 * asynEnable, asynAutoConnect, asynWaitConnect and
 * asynSetAutoConnectTimeout.
 */
#include <epicsStdio.h>

#include "asynDriver.h"
#include "asynShellCommands.h"
#include "asynShellSupport.h"

/* Implements four shell commands on top of pasynManager, each as a C function returning 0 or -1
   and an iocsh wrapper that hands that result to iocshSetError. Commands that name a port get an
   asynUser from asynShellConnect, make one manager call with it and give it back through
   asynShellRelease. The timeout setter names no port, so it calls the manager directly. */
typedef asynStatus (*yesNoSetter)(asynUser *pasynUser, int yesNo);

/* asynEnable and asynAutoConnect differ only in the manager method they call, so that method comes
   in as set. */
static int setYesNo(const char *command, const char *portName, int addr,
                    yesNoSetter set, int yesNo)
{
    asynUser *pasynUser = asynShellConnect(command, portName, addr);
    asynStatus status;

    if (!pasynUser)
        return -1;
    status = set(pasynUser, yesNo);
    /* The message is held in the asynUser, so it must be printed before the release below. */
    if (status != asynSuccess)
        printf("%s: %s\n", command, pasynUser->errorMessage);
    asynShellRelease(pasynUser);
    return status == asynSuccess ? 0 : -1;
}

int asynEnable(const char *portName, int addr, int yesNo)
{
    return setYesNo("asynEnable", portName, addr, pasynManager->enable, yesNo);
}

int asynAutoConnect(const char *portName, int addr, int yesNo)
{
    return setYesNo("asynAutoConnect", portName, addr,
                    pasynManager->autoConnect, yesNo);
}

int asynWaitConnect(const char *portName, double timeout)
{
    /* Address -1 selects the port itself rather than one of its devices, which is why this command
       takes no addr. */
    asynUser *pasynUser = asynShellConnect("asynWaitConnect", portName, -1);
    asynStatus status;

    if (!pasynUser)
        return -1;
    status = pasynManager->waitConnect(pasynUser, timeout);
    if (status != asynSuccess)
        printf("asynWaitConnect: port %s not connected after %g s: %s\n",
               portName, timeout, pasynUser->errorMessage);
    asynShellRelease(pasynUser);
    return status == asynSuccess ? 0 : -1;
}

int asynSetAutoConnectTimeout(double timeout)
{
    /* Zero passes this check; a negative value is refused before the manager sees it. */
    if (timeout < 0) {
        printf("asynSetAutoConnectTimeout: timeout %g is negative\n", timeout);
        return -1;
    }
    if (pasynManager->setAutoConnectTimeout(timeout) != asynSuccess) {
        printf("asynSetAutoConnectTimeout: failed\n");
        return -1;
    }
    return 0;
}

static const iocshArg portArg = {"portName", iocshArgString};
static const iocshArg addrArg = {"addr", iocshArgInt};
static const iocshArg yesNoArg = {"yesNo", iocshArgInt};
/* Shared by two commands. The order here fixes the args[] indexes their call functions read, and
   the 3 in each definition must match the length. */
static const iocshArg *const yesNoArgs[] = {&portArg, &addrArg, &yesNoArg};

const iocshFuncDef asynEnableFuncDef = {"asynEnable", 3, yesNoArgs};
void asynEnableCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynEnable(args[0].sval, args[1].ival, args[2].ival));
}

const iocshFuncDef asynAutoConnectFuncDef = {"asynAutoConnect", 3, yesNoArgs};
void asynAutoConnectCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynAutoConnect(args[0].sval, args[1].ival, args[2].ival));
}

static const iocshArg timeoutArg = {"timeout", iocshArgDouble};
static const iocshArg *const waitArgs[] = {&portArg, &timeoutArg};
const iocshFuncDef asynWaitConnectFuncDef = {"asynWaitConnect", 2, waitArgs};
void asynWaitConnectCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynWaitConnect(args[0].sval, args[1].dval));
}

static const iocshArg *const autoTimeoutArgs[] = {&timeoutArg};
const iocshFuncDef asynSetAutoConnectTimeoutFuncDef =
    {"asynSetAutoConnectTimeout", 1, autoTimeoutArgs};
void asynSetAutoConnectTimeoutCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynSetAutoConnectTimeout(args[0].dval));
}
