/* USB1608GConfig.cpp - the shell command that creates the port of one board, and
 * the registrar that makes the command known to the shell. */
#include <stdarg.h>
#include <new>
#include <exception>

#include <iocsh.h>
#include <asynPortDriver.h>

#include "USB1608G.h"

#include <epicsExport.h>

static const char *driverName = "USB1608G";
static const char *functionName = "USB1608GConfig";

/* Reports why a port was not created, through asyn's trace at ERROR; returns -1. */
static int refuse(const char *format, ...) EPICS_PRINTF_STYLE(1, 2);
static int refuse(const char *format, ...)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    if (pasynTrace->getTraceMask(pasynUser) & ASYN_TRACE_ERROR) {
        va_list args;
        va_start(args, format);
        pasynTrace->vprint(pasynUser, ASYN_TRACE_ERROR, format, args);
        va_end(args);
    }
    pasynManager->freeAsynUser(pasynUser);
    return -1;
}

/* Whether asyn already has a port of that name, whatever its driver */
static bool portExists(const char *portName)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    bool exists = pasynManager->connectDevice(pasynUser, portName, -1) == asynSuccess;
    if (exists)
        pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    return exists;
}

int USB1608GConfig(const char *portName, int boardNumber, int maxInputPoints, int maxOutputPoints)
{
    if (portName == NULL || portName[0] == '\0')
        return refuse("%s:%s: ERROR a port name is required\n", driverName, functionName);
    if (maxInputPoints < 0 || maxInputPoints > USB1608G_MAX_INPUT_POINTS)
        return refuse("%s:%s: ERROR port %s: maxInputPoints=%d must be from 0 to %d\n",
                      driverName, functionName, portName, maxInputPoints, USB1608G_MAX_INPUT_POINTS);
    if (maxOutputPoints < 0 || maxOutputPoints > USB1608G_MAX_OUTPUT_POINTS)
        return refuse("%s:%s: ERROR port %s: maxOutputPoints=%d must be from 0 to %d\n",
                      driverName, functionName, portName, maxOutputPoints, USB1608G_MAX_OUTPUT_POINTS);
    if (portExists(portName))
        return refuse("%s:%s: ERROR port %s already exists\n", driverName, functionName, portName);

    USB1608G *driver;
    try {
        driver = new (std::nothrow) USB1608G(portName, boardNumber, maxInputPoints, maxOutputPoints);
    } catch (const std::exception &e) {
        return refuse("%s:%s: ERROR port %s not created: %s\n", driverName, functionName, portName, e.what());
    }
    if (driver == NULL)
        return refuse("%s:%s: ERROR port %s not created: out of memory\n", driverName, functionName, portName);
    /* A refused object is kept, never deleted: asyn may still hold pointers to it. */
    if (!driver->isReady())
        return refuse("%s:%s: ERROR port %s not created\n", driverName, functionName, portName);
    return 0;
}

static const iocshArg configArg0 = {"Port name", iocshArgString};
static const iocshArg configArg1 = {"Board number", iocshArgInt};
static const iocshArg configArg2 = {"Max. input points", iocshArgInt};
static const iocshArg configArg3 = {"Max. output points", iocshArgInt};
static const iocshArg *const configArgs[] = {&configArg0, &configArg1, &configArg2, &configArg3};
static const iocshFuncDef configFuncDef = {"USB1608GConfig", 4, configArgs};

static void callUSB1608GConfigCommand(const iocshArgBuf *args)
{
    /* A refusal also becomes the command's status, for scripts run with "on error" */
    iocshSetError(USB1608GConfig(args[0].sval, args[1].ival, args[2].ival, args[3].ival));
}

static void registerUSB1608GConfigCommand(void)
{
    iocshRegister(&configFuncDef, callUSB1608GConfigCommand);
}

extern "C" {
epicsExportRegistrar(registerUSB1608GConfigCommand);
}
