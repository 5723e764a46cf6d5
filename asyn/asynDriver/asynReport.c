/* asynReport.c
 *
 * pasynManager->report: the state of one port or of all of them, then the
 * driver's own report. It runs in a thread of its own so that the locks the
 * caller holds show as held.
 */
#include <stdlib.h>

#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>

#include "asynManagerPvt.h"

/* Prints the state of ports to a stream, with more detail as the details level rises.
   asynMgrReport resolves the port name, starts a low-priority thread and waits on an event until
   that thread has finished. The thread goes through one port or the whole port list, printing each
   port's manager state under its asynManagerLock and calling the driver's report after releasing
   it. The arguments are shared through a structure on the waiting caller's stack. */
static const char *yesNo(int flag)
{
    return flag ? "Yes" : "No";
}

/* Tests by trying to take the lock and giving it straight back, so the answer is only a snapshot.
   An epicsMutex is recursive: the thread that owns it would succeed here and be told it is free,
   so the test must run in a different thread. */
static int isLockHeld(epicsMutexId lock)
{
    if (epicsMutexTryLock(lock) != epicsMutexLockOK) return 1;
    epicsMutexUnlock(lock);
    return 0;
}

/* The queue lists are initialised by asynMgrStartPortThread, which runs only for can-block ports;
   other ports count as 0. */
static int queuedCount(port *pport)
{
    int priority, count = 0;

    if (!(pport->attributes & ASYN_CANBLOCK)) return 0;
    for (priority = 0; priority < NUMBER_QUEUE_PRIORITIES; priority++)
        count += ellCount(&pport->queueList[priority]);
    return count;
}

static void reportInterfaces(FILE *fp, const char *title, ELLLIST *plist,
                             const char *indent)
{
    interposeNode *pnode;

    /* An empty list prints nothing, not even its title. */
    if (!ellCount(plist)) return;
    fprintf(fp, "%s%s\n", indent, title);
    for (pnode = (interposeNode *)ellFirst(plist); pnode;
         pnode = (interposeNode *)ellNext(&pnode->node)) {
        asynInterface *pif = pnode->pasynInterface;
        fprintf(fp, "%s    %s pinterface %p drvPvt %p\n", indent,
                pif->interfaceType, pif->pinterface, pif->drvPvt);
    }
}

/* Shared by ports and devices, which both embed a dpCommon; the indent shows which level the lines
   belong to. */
static void reportDpCommon(FILE *fp, dpCommon *pdpCommon, const char *indent)
{
    tracePvt *ptrace = &pdpCommon->trace;

    fprintf(fp, "%sexceptionActive:%s exceptionUsers %d exceptionNotifys %d\n",
            indent, yesNo(pdpCommon->exceptionActive),
            ellCount(&pdpCommon->exceptionUserList),
            ellCount(&pdpCommon->exceptionDone.waiters));
    fprintf(fp, "%straceMask:0x%x traceIOMask:0x%x traceInfoMask:0x%x\n", indent,
            ptrace->traceMask, ptrace->traceIOMask, ptrace->traceInfoMask);
}

static void reportDevices(FILE *fp, port *pport, int details)
{
    device *pdevice;

    for (pdevice = (device *)ellFirst(&pport->deviceList); pdevice;
         pdevice = (device *)ellNext(&pdevice->node)) {
        dpCommon *pdpc = &pdevice->dpc;
        /* Below level 1 only disconnected devices are listed. With addr 1 connected and addr 2
           not, level 0 prints a line for addr 2 alone, while level 1 prints both. */
        if (pdpc->connected && details < 1) continue;
        fprintf(fp, "    addr %d autoConnect %s enabled %s connected %s exceptionActive %s\n",
                pdevice->addr, yesNo(pdpc->autoConnect), yesNo(pdpc->enabled),
                yesNo(pdpc->connected), yesNo(pdpc->exceptionActive));
        if (details >= 1) {
            fprintf(fp, "        numberConnects %d blocked %s\n",
                    pdpc->numberConnects, yesNo(pdpc->pblockProcessHolder != NULL));
            reportDpCommon(fp, pdpc, "        ");
        }
        if (details >= 2)
            reportInterfaces(fp, "interposeInterfaceList", &pdpc->interposeList,
                             "        ");
    }
}

/* A negative details hides the device lines and reports |details| */
void asynMgrPortReport(FILE *fp, int details, port *pport)
{
    /* Must be taken before the sign is dropped: -2 gives showDevices 0 and then details 2. */
    int showDevices = details >= 0;
    /* Both locks are sampled before this function takes asynManagerLock. Afterwards the recursive
       lock would let this thread in again and report No whatever the state had been. */
    int managerLockHeld = isLockHeld(pport->asynManagerLock);
    int synchronousLockHeld = isLockHeld(pport->synchronousLock);
    asynInterface *pcommon;
    dpCommon *pdpc = &pport->dpc;

    if (details < 0) details = -details;
    epicsMutexMustLock(pport->asynManagerLock);
    fprintf(fp, "%s multiDevice:%s canBlock:%s autoConnect:%s\n", pport->portName,
            yesNo(pport->attributes & ASYN_MULTIDEVICE),
            yesNo(pport->attributes & ASYN_CANBLOCK), yesNo(pdpc->autoConnect));
    if (details >= 1) {
        fprintf(fp, "    enabled:%s connected:%s numberConnects %d\n",
                yesNo(pdpc->enabled), yesNo(pdpc->connected), pdpc->numberConnects);
        fprintf(fp, "    nDevices %d nQueued %d blocked:%s\n",
                ellCount(&pport->deviceList), queuedCount(pport),
                yesNo(pdpc->pblockProcessHolder != NULL));
        fprintf(fp, "    asynManagerLock:%s synchronousLock:%s\n",
                yesNo(managerLockHeld), yesNo(synchronousLockHeld));
        reportDpCommon(fp, pdpc, "    ");
    }
    if (details >= 2) {
        reportInterfaces(fp, "interposeInterfaceList", &pdpc->interposeList, "    ");
        reportInterfaces(fp, "interfaceList", &pport->interfaceList, "    ");
    }
    if (showDevices) reportDevices(fp, pport, details);
    /* Looked up while the lock is held, but called after its release, so driver code does not run
       with asynManagerLock held by this function. A port without an asynCommon interface ends its
       report here. */
    pcommon = asynMgrFindInterfaceOn(&pport->interfaceList, asynCommonType);
    epicsMutexUnlock(pport->asynManagerLock);
    if (pcommon) {
        asynCommon *pasynCommon = pcommon->pinterface;
        pasynCommon->report(pcommon->drvPvt, fp, details);
    }
}

/* Lives on the stack of asynMgrReport, so it is valid for the report thread only until done is
   triggered. */
typedef struct reportArgs {
    FILE        *fp;
    int          details;
    port        *pport;     /* NULL: every port */
    epicsEventId done;
} reportArgs;

static void reportPorts(reportArgs *pargs)
{
    asynGlobals *pglobals = asynMgrGlobals();
    port *pport;

    if (pargs->pport) {
        asynMgrPortReport(pargs->fp, pargs->details, pargs->pport);
        return;
    }
    /* The global lock covers only each step along the list, not the printing, so a slow driver
       report does not hold up lookups or registrations. */
    epicsMutexMustLock(pglobals->lock);
    pport = (port *)ellFirst(&pglobals->portList);
    epicsMutexUnlock(pglobals->lock);
    while (pport) {
        asynMgrPortReport(pargs->fp, pargs->details, pport);
        /* Ports are only ever appended, never removed */
        epicsMutexMustLock(pglobals->lock);
        pport = (port *)ellNext(&pport->node);
        epicsMutexUnlock(pglobals->lock);
    }
}

static void reportThread(void *arg)
{
    reportArgs *pargs = arg;

    reportPorts(pargs);
    /* Must be the last use of pargs: once triggered, the waiting caller may destroy the event and
       return, and the structure is gone. */
    epicsEventMustTrigger(pargs->done);
}

/* Returns when the whole report has been written. A NULL portName reports every port, a NULL fp
   writes to stdout, and an unknown name prints one line without starting a thread. */
void asynMgrReport(FILE *fp, int details, const char *portName)
{
    reportArgs args;
    epicsThreadId tid;

    if (!fp) fp = stdout;
    args.fp = fp;
    args.details = details;
    args.pport = NULL;
    if (portName) {
        args.pport = asynMgrFindPort(portName);
        if (!args.pport) {
            fprintf(fp, "port %s not found\n", portName);
            return;
        }
    }
    args.done = epicsEventMustCreate(epicsEventEmpty);
    tid = epicsThreadCreate("asynReport", epicsThreadPriorityLow,
                            epicsThreadGetStackSize(epicsThreadStackMedium),
                            reportThread, &args);
    /* If no thread can be created the report runs here instead. It is otherwise the same, but
       locks owned by the calling thread then show as not held. The event is not waited for in that
       case, since nothing would trigger it. */
    if (tid) epicsEventMustWait(args.done);
    else reportPorts(&args);
    epicsEventDestroy(args.done);
    fflush(fp);
}
