/* testPort.c: the manager tests' port fixture */
#include <stdlib.h>

#include <epicsMutex.h>
#include <epicsStdio.h>
#include <epicsThread.h>

#include "testPort.h"

/* Implements a port that does no I/O but records how often asynManager asks it to report, connect
   and disconnect, and can be told to refuse a connection. The manager reaches these functions
   through one table shared by all test ports, and the drvPvt pointer tells them which testPort is
   meant. testPortCreate must come first, then testPortAddInterruptSource if interrupts are wanted,
   and testUserCreate for users of the port. The count functions guard integers shared between
   threads with a single lock. */
static void report(void *drvPvt, FILE *fp, int details)
{
    testPort *ptestPort = drvPvt;

    ptestPort->reportCalls++;
    ptestPort->reportDetails = details;
    fprintf(fp, "    testPort %s report details %d\n", ptestPort->portName, details);
}

static asynStatus connect(void *drvPvt, asynUser *pasynUser)
{
    testPort *ptestPort = drvPvt;

    ptestPort->connectCalls++;
    /* A refused attempt is counted as well, and the exceptionConnect call is skipped, so the
       manager is not told of a connection. */
    if (ptestPort->refuseConnect) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "connection refused");
        return asynError;
    }
    return pasynManager->exceptionConnect(pasynUser);
}

static asynStatus disconnect(void *drvPvt, asynUser *pasynUser)
{
    testPort *ptestPort = drvPvt;

    ptestPort->disconnectCalls++;
    return pasynManager->exceptionDisconnect(pasynUser);
}

/* Filled by position, so the order must follow the members of asynCommon. */
static asynCommon commonTable = { report, connect, disconnect };

/* The interrupt interface only needs a table to exist */
static int interruptTable;

testPort *testPortCreate(const char *portName, int attributes, int autoConnect)
{
    testPort *ptestPort = calloc(1, sizeof(testPort));

    if (!ptestPort) return NULL;
    /* The pointer is kept, not the text, so the caller's string must live as long as the port. */
    ptestPort->portName = portName;
    ptestPort->common.interfaceType = asynCommonType;
    ptestPort->common.pinterface = &commonTable;
    ptestPort->common.drvPvt = ptestPort;
    if (pasynManager->registerPort(portName, attributes, autoConnect, 0, 0)
            != asynSuccess ||
        pasynManager->registerInterface(portName, &ptestPort->common)
            != asynSuccess) {
        free(ptestPort);
        return NULL;
    }
    return ptestPort;
}

/* The interface has to be registered before it can become an interrupt source, and the second step
   fills interruptPvt. */
asynStatus testPortAddInterruptSource(testPort *ptestPort)
{
    asynStatus status;

    ptestPort->interrupt.interfaceType = testInterruptType;
    ptestPort->interrupt.pinterface = &interruptTable;
    ptestPort->interrupt.drvPvt = ptestPort;
    status = pasynManager->registerInterface(ptestPort->portName,
                                             &ptestPort->interrupt);
    if (status != asynSuccess) return status;
    return pasynManager->registerInterruptSource(ptestPort->portName,
                                                 &ptestPort->interrupt,
                                                 &ptestPort->interruptPvt);
}

asynUser *testUserCreate(const char *portName, int addr,
                         userCallback process, userCallback timeout)
{
    asynUser *pasynUser = pasynManager->createAsynUser(process, timeout);

    /* A user that cannot be connected is freed here, so the caller gets either a connected user or
       NULL and has nothing to clean up. */
    if (pasynManager->connectDevice(pasynUser, portName, addr) != asynSuccess) {
        pasynManager->freeAsynUser(pasynUser);
        return NULL;
    }
    return pasynUser;
}

static epicsMutexId countLock;

static void createCountLock(void *unused)
{
    (void)unused;
    countLock = epicsMutexMustCreate();
}

static void lockCounts(void)
{
    /* The lock is created by whichever thread gets here first, so no setup call is needed. */
    static epicsThreadOnceId once = EPICS_THREAD_ONCE_INIT;

    epicsThreadOnce(&once, createCountLock, NULL);
    epicsMutexMustLock(countLock);
}

/* Copies the value while holding the lock and returns the copy. */
int testCountOf(const int *pcount)
{
    int value;

    lockCounts();
    value = *pcount;
    epicsMutexUnlock(countLock);
    return value;
}

void testCountSet(int *pcount, int value)
{
    lockCounts();
    *pcount = value;
    epicsMutexUnlock(countLock);
}

void testCountAdd(int *pcount)
{
    lockCounts();
    (*pcount)++;
    epicsMutexUnlock(countLock);
}
