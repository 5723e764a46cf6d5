/* asynInterfaces.c
 *
 * The interfaces of a port: registerInterface (asynLockPortNotify is kept
 * apart and used by the port locks), interposeInterface, which stacks a
 * filter over the port's or a device's interface, and findInterface.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsMutex.h>

#include "asynManagerPvt.h"

/* Keeps two kinds of list, both made of interposeNode and searched by interface type string: what
   the driver registered on the port, and what was interposed on the port or one of its devices.
   Registering appends to the first kind, interposing adds to or replaces in the second, and a
   lookup goes from the device's layers to the port's and then to the registered interface. The
   lists hold the caller's asynInterface pointers without copying them, so those structures must
   outlive their use. List access is guarded by the port's asynManagerLock, which callers of the
   search helpers must already hold. */
static interposeNode *findNode(ELLLIST *plist, const char *interfaceType)
{
    interposeNode *pnode;

    for (pnode = (interposeNode *)ellFirst(plist); pnode;
         pnode = (interposeNode *)ellNext(&pnode->node)) {
        if (strcmp(pnode->pasynInterface->interfaceType, interfaceType) == 0)
            break;
    }
    return pnode;
}

asynInterface *asynMgrFindInterfaceOn(ELLLIST *plist, const char *interfaceType)
{
    interposeNode *pnode = findNode(plist, interfaceType);

    return pnode ? pnode->pasynInterface : NULL;
}

/* Checks just what the lookups and callers depend on: the type string for strcmp and the method
   table. A NULL drvPvt is accepted. */
static int isValidInterface(const asynInterface *pasynInterface)
{
    return pasynInterface && pasynInterface->interfaceType &&
           pasynInterface->pinterface;
}

asynStatus asynMgrRegisterInterface(const char *portName,
                                    asynInterface *pasynInterface)
{
    port *pport = asynMgrFindPort(portName);
    interposeNode *pnode;
    int isCommon, duplicate;

    if (!pport) {
        printf("asynManager:registerInterface port %s not found\n",
               portName ? portName : "(null)");
        return asynError;
    }
    if (!isValidInterface(pasynInterface)) {
        printf("asynManager:registerInterface port %s: invalid asynInterface\n",
               portName);
        return asynError;
    }
    /* This type is kept out of interfaceList and skips the duplicate check, so registering it
       again replaces the earlier methods instead of failing. */
    if (strcmp(pasynInterface->interfaceType, asynLockPortNotifyType) == 0) {
        epicsMutexMustLock(pport->asynManagerLock);
        pport->plockPortNotify = pasynInterface->pinterface;
        pport->lockPortNotifyPvt = pasynInterface->drvPvt;
        epicsMutexUnlock(pport->asynManagerLock);
        return asynSuccess;
    }
    /* The node is allocated before the lock is taken, which keeps the locked part down to the
       search and the append. */
    pnode = calloc(1, sizeof(interposeNode));
    if (!pnode) return asynError;
    pnode->pasynInterface = pasynInterface;
    epicsMutexMustLock(pport->asynManagerLock);
    /* The search and the append share one locked section. Otherwise two threads registering the
       same type could both find it absent and both add it. */
    duplicate = findNode(&pport->interfaceList, pasynInterface->interfaceType) != NULL;
    if (!duplicate) ellAdd(&pport->interfaceList, &pnode->node);
    epicsMutexUnlock(pport->asynManagerLock);
    if (duplicate) {
        printf("asynManager:registerInterface port %s: interface %s already registered\n",
               portName, pasynInterface->interfaceType);
        free(pnode);
        return asynError;
    }
    isCommon = strcmp(pasynInterface->interfaceType, asynCommonType) == 0;
    /* Runs after the node is on the list and the manager lock is released, so asynCommon can
       already be looked up when the first connection is started. */
    if (isCommon) asynMgrInitialConnect(pport);
    return asynSuccess;
}

/* What a new layer at pdpCommon sits on: for a device the port's interposed
 * layer if any, else the registered interface. Manager lock held. */
static asynInterface *layerBelow(dpCommon *pdpCommon, const char *interfaceType)
{
    port *pport = pdpCommon->pport;
    asynInterface *pbelow = NULL;

    if (pdpCommon->pdevice)
        pbelow = asynMgrFindInterfaceOn(&pport->dpc.interposeList, interfaceType);
    if (!pbelow)
        pbelow = asynMgrFindInterfaceOn(&pport->interfaceList, interfaceType);
    return pbelow;
}

/* Each list has at most one node per type, holding the topmost layer; lower layers are reachable
   just through the pointer handed back in ppPrev. With R registered, interposing A returns R, and
   interposing B then returns A, so B must call A and A must call R. */
asynStatus asynMgrInterposeInterface(const char *portName, int addr,
                                     asynInterface *pasynInterface,
                                     asynInterface **ppPrev)
{
    port *pport = asynMgrFindPort(portName);
    dpCommon *pdpCommon = NULL;
    interposeNode *pnode, *pnew;
    asynInterface *pprev;

    if (!pport) {
        printf("asynManager:interposeInterface port %s not found\n",
               portName ? portName : "(null)");
        return asynError;
    }
    if (!isValidInterface(pasynInterface)) {
        printf("asynManager:interposeInterface port %s: invalid asynInterface\n",
               portName);
        return asynError;
    }
    /* On a multi-device port addr 3 selects device 3 and addr -1 the port itself. On a
       single-device port addr is ignored, so 3 also selects the port. */
    if ((pport->attributes & ASYN_MULTIDEVICE) && addr >= 0) {
        device *pdevice = asynMgrFindOrCreateDevice(pport, addr);
        if (pdevice) pdpCommon = &pdevice->dpc;
    } else {
        pdpCommon = &pport->dpc;
    }
    pnew = calloc(1, sizeof(interposeNode));
    if (!pdpCommon || !pnew) {
        free(pnew);
        return asynError;
    }
    pnew->pasynInterface = pasynInterface;
    epicsMutexMustLock(pport->asynManagerLock);
    pnode = findNode(&pdpCommon->interposeList, pasynInterface->interfaceType);
    if (pnode) {
        pprev = pnode->pasynInterface;
        /* The node stays where it is and just its pointer changes, so the spare pnew is not needed
           and is freed below. */
        pnode->pasynInterface = pasynInterface;
    } else {
        /* What lies below is settled at this moment. A port layer interposed later is not slipped
           under a device layer that already exists. */
        pprev = layerBelow(pdpCommon, pasynInterface->interfaceType);
        ellAdd(&pdpCommon->interposeList, &pnew->node);
        /* The list owns the node now; clearing the pointer turns the common free below into a
           no-op. */
        pnew = NULL;
    }
    epicsMutexUnlock(pport->asynManagerLock);
    free(pnew);
    /* The value is NULL when nothing of this type was registered or interposed beneath, so a layer
       must be ready for that. */
    if (ppPrev) *ppPrev = pprev;
    return asynSuccess;
}

asynInterface *asynMgrFindInterface(asynUser *pasynUser,
                                    const char *interfaceType,
                                    int interposeInterfaceOK)
{
    port *pport = asynMgrUserPort(pasynUser, "findInterface");
    userPvt *puser;
    asynInterface *pfound = NULL;

    if (!pport || !interfaceType) return NULL;
    puser = asynUserToUserPvt(pasynUser);
    epicsMutexMustLock(pport->asynManagerLock);
    if (interposeInterfaceOK && puser->pdevice)
        pfound = asynMgrFindInterfaceOn(&puser->pdevice->dpc.interposeList,
                                        interfaceType);
    /* A device layer hides the port's layer of the same type. With interposeInterfaceOK 0 both
       searches are skipped and the caller gets the driver's own interface. */
    if (interposeInterfaceOK && !pfound)
        pfound = asynMgrFindInterfaceOn(&pport->dpc.interposeList, interfaceType);
    if (!pfound)
        pfound = asynMgrFindInterfaceOn(&pport->interfaceList, interfaceType);
    epicsMutexUnlock(pport->asynManagerLock);
    return pfound;
}
