/* asynPortRegistry.c
 *
 * Ports and devices: registerPort, connecting an asynUser to a port or one
 * of its devices (created on first use), and the questions about that
 * binding (getAddr, getPortName, isMultiDevice, canBlock).
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsString.h>

#include "asynManagerPvt.h"

/* Builds ports, links them into the global port list, and binds an asynUser to a port, and
   possibly to a device, by setting pport and pdevice in its userPvt. Registration builds the port
   first, inserts it under the global lock, then starts the thread of a can-block port. Devices sit
   in their port's deviceList, guarded by its asynManagerLock, and are made by the first connect
   that names their address. The queries read that binding, except asynMgrIsMultiDevice, which
   looks the port up by name. A user must disconnect before it can connect again. */
static port *createPort(const char *portName, int attributes, int autoConnect)
{
    port *pport = calloc(1, sizeof(port));

    if (!pport) return NULL;
    pport->portName = epicsStrDup(portName);
    pport->attributes = attributes;
    pport->asynManagerLock = epicsMutexMustCreate();
    pport->synchronousLock = epicsMutexMustCreate();
    pport->queueLockPortTimeout = DEFAULT_QUEUE_LOCK_PORT_TIMEOUT;
    asynMgrConnectionInit(&pport->dpc, pport, NULL, autoConnect);
    asynMgrTraceInit(&pport->dpc.trace);
    return pport;
}

/* For a port that never entered the global list: no lock is taken, so no other thread may know the
   pointer. */
static void destroyPort(port *pport)
{
    epicsMutexDestroy(pport->asynManagerLock);
    epicsMutexDestroy(pport->synchronousLock);
    free(pport->portName);
    free(pport);
}

/* Adds the port unless the name is taken; the check and the insertion are
 * one step so that two threads cannot register the same name. */
static int addPortIfUnique(port *pnew)
{
    asynGlobals *pglobals = asynMgrGlobals();
    port *pport;

    epicsMutexMustLock(pglobals->lock);
    for (pport = (port *)ellFirst(&pglobals->portList); pport;
         pport = (port *)ellNext(&pport->node)) {
        if (strcmp(pport->portName, pnew->portName) == 0) break;
    }
    /* The loop leaves pport NULL when it ran off the end without a match, so NULL here means the
       name is free. */
    if (!pport) ellAdd(&pglobals->portList, &pnew->node);
    epicsMutexUnlock(pglobals->lock);
    /* With the lock released, pport is just compared with NULL, not followed. */
    return pport == NULL;
}

/* Returns asynError for a NULL or empty name, lack of memory or a name already in use. priority
   and stackSize matter just for ASYN_CANBLOCK ports, where 0 selects the medium default. */
asynStatus asynMgrRegisterPort(const char *portName, int attributes,
                               int autoConnect, unsigned int priority,
                               unsigned int stackSize)
{
    port *pport;

    if (!portName || !portName[0]) {
        printf("asynManager:registerPort portName is empty\n");
        return asynError;
    }
    pport = createPort(portName, attributes, autoConnect);
    if (!pport) {
        printf("asynManager:registerPort %s out of memory\n", portName);
        return asynError;
    }
    /* The port is allocated before the global lock is taken, so a duplicate name costs a wasted
       allocation but keeps the locked section short. */
    if (!addPortIfUnique(pport)) {
        printf("asynManager:registerPort %s already registered\n", portName);
        destroyPort(pport);
        return asynError;
    }
    /* The thread starts after the insertion has succeeded; a rejected duplicate is freed above and
       must not have a thread using it. */
    if (attributes & ASYN_CANBLOCK)
        asynMgrStartPortThread(pport, priority, stackSize);
    return asynSuccess;
}

/* Takes no lock itself: asynMgrFindOrCreateDevice calls it with the manager lock held, so the list
   cannot change during the walk. Returns NULL if the address is not there. */
device *asynMgrFindDevice(port *pport, int addr)
{
    device *pdevice;

    for (pdevice = (device *)ellFirst(&pport->deviceList); pdevice;
         pdevice = (device *)ellNext(&pdevice->node)) {
        if (pdevice->addr == addr) break;
    }
    return pdevice;
}

/* Search and insertion share one hold of the manager lock, so two threads asking for the same new
   address get the same device. Returns NULL when out of memory. */
device *asynMgrFindOrCreateDevice(port *pport, int addr)
{
    device *pdevice;
    int created = 0;

    epicsMutexMustLock(pport->asynManagerLock);
    pdevice = asynMgrFindDevice(pport, addr);
    if (!pdevice) {
        pdevice = calloc(1, sizeof(device));
        if (pdevice) {
            pdevice->addr = addr;
            /* The device takes over the port's autoConnect setting as it is at this moment. */
            asynMgrConnectionInit(&pdevice->dpc, pport, pdevice,
                                  pport->dpc.autoConnect);
            /* a device's trace starts from the defaults, not from its port's */
            asynMgrTraceInit(&pdevice->dpc.trace);
            ellAdd(&pport->deviceList, &pdevice->node);
            created = 1;
        }
    }
    epicsMutexUnlock(pport->asynManagerLock);
    /* Runs after the unlock, and just in the thread that created the device, so a device is
       started once however many users connect to it. */
    if (created) asynMgrConnectionStart(&pdevice->dpc);
    return pdevice;
}

/* The binding is stored as the last step, so a failed connect leaves the user unconnected and free
   to try again. */
asynStatus asynMgrConnectDevice(asynUser *pasynUser, const char *portName,
                                int addr)
{
    userPvt *puser;
    port *pport;
    device *pdevice = NULL;

    if (!pasynUser) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    if (puser->pport) {
        asynMgrSetError(pasynUser,
            "asynManager:connectDevice already connected to port %s",
            puser->pport->portName);
        return asynError;
    }
    pport = asynMgrFindPort(portName);
    if (!pport) {
        asynMgrSetError(pasynUser, "asynManager:connectDevice port %s not found",
                        portName ? portName : "(null)");
        return asynError;
    }
    /* A negative addr, or a port without ASYN_MULTIDEVICE, binds to the port itself. For example,
       addr 3 on a single-device port succeeds with pdevice NULL, and asynMgrGetAddr then reports
       -1, not 3. */
    if ((pport->attributes & ASYN_MULTIDEVICE) && addr >= 0) {
        pdevice = asynMgrFindOrCreateDevice(pport, addr);
        if (!pdevice) {
            asynMgrSetError(pasynUser,
                "asynManager:connectDevice port %s addr %d out of memory",
                portName, addr);
            return asynError;
        }
    }
    puser->pport = pport;
    puser->pdevice = pdevice;
    return asynSuccess;
}

/* Why this user cannot be disconnected now, or NULL; manager lock held */
static const char *disconnectRefusal(userPvt *puser)
{
    /* A queued request is linked into this port's queue, and the port thread reaches the device
       settings through the binding. */
    if (puser->isQueued) return "request is queued";
    /* These counts belong to the present port and device, where asynMgrFinishCallback records the
       user as holder. */
    if (puser->blockPortCount || puser->blockDeviceCount)
        return "blockProcessCallback is active";
    if (puser->pexceptionUser) return "exception callback is registered";
    return NULL;
}

asynStatus asynMgrDisconnect(asynUser *pasynUser)
{
    userPvt *puser;
    port *pport = asynMgrUserPort(pasynUser, "disconnect");
    const char *refusal;

    if (!pport) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    /* The port thread clears isQueued under this same lock, so the check and the clearing of the
       binding see one consistent state. */
    epicsMutexMustLock(pport->asynManagerLock);
    refusal = disconnectRefusal(puser);
    if (!refusal) {
        puser->pport = NULL;
        puser->pdevice = NULL;
    }
    epicsMutexUnlock(pport->asynManagerLock);
    /* refusal points to a string literal, so it remains valid after the unlock. */
    if (refusal) {
        asynMgrSetError(pasynUser, "asynManager:disconnect %s", refusal);
        return asynError;
    }
    /* The queue lock is given up just after a successful disconnect; a refused one leaves it in
       place. */
    if (puser->pqueueLock) {
        asynMgrQueueLockFree(puser->pqueueLock);
        puser->pqueueLock = NULL;
    }
    return asynSuccess;
}

/* Yields -1 for a user bound to the port itself. On error *addr is left unchanged. */
asynStatus asynMgrGetAddr(asynUser *pasynUser, int *addr)
{
    port *pport = asynMgrUserPort(pasynUser, "getAddr");
    userPvt *puser;

    if (!pport || !addr) return asynError;
    puser = asynUserToUserPvt(pasynUser);
    *addr = puser->pdevice ? puser->pdevice->addr : -1;
    return asynSuccess;
}

/* Hands out the port's own string, not a copy, so the caller must not free or change it. */
asynStatus asynMgrGetPortName(asynUser *pasynUser, const char **pportName)
{
    port *pport = asynMgrUserPort(pasynUser, "getPortName");

    if (!pport || !pportName) return asynError;
    *pportName = pport->portName;
    return asynSuccess;
}

/* Needs no connection: the port is found by name, and pasynUser serves to carry the error message. */
asynStatus asynMgrIsMultiDevice(asynUser *pasynUser, const char *portName,
                                int *yesNo)
{
    port *pport = asynMgrFindPort(portName);

    if (!pport) {
        asynMgrSetError(pasynUser, "asynManager:isMultiDevice port %s not found",
                        portName ? portName : "(null)");
        return asynError;
    }
    if (!yesNo) return asynError;
    *yesNo = (pport->attributes & ASYN_MULTIDEVICE) ? 1 : 0;
    return asynSuccess;
}

/* Reports the attribute that made asynMgrRegisterPort start a port thread. */
asynStatus asynMgrCanBlock(asynUser *pasynUser, int *yesNo)
{
    port *pport = asynMgrUserPort(pasynUser, "canBlock");

    if (!pport || !yesNo) return asynError;
    *yesNo = (pport->attributes & ASYN_CANBLOCK) ? 1 : 0;
    return asynSuccess;
}
