/* asynInterrupts.c
 *
 * Interrupt sources: one list of interrupt users per (port, interface).
 * Drivers walk a list between interruptStart and interruptEnd without any
 * lock. Meanwhile other threads that add or remove users wait until the walk
 * ends; the walking thread itself (a callback adding or removing a user) has
 * its change applied at interruptEnd, so it never waits for itself.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsThread.h>

#include "asynManagerPvt.h"

/* Threads walking one list at the same time; a thread beyond these still
 * walks, but a change it makes meanwhile waits like any other thread's. */
#define MAX_WALKER_THREADS 8

/* One thread's walks over one list. A depth of 0 marks the slot as free, and thread then still
   holds the last user's id, so the id counts just while depth is nonzero. The depth lets a
   callback start another walk of the same list without taking a second slot. */
typedef struct walker {
    epicsThreadId thread;
    int           depth;
} walker;

/* One interrupt source. Its address is the opaque pasynPvt that drivers and users pass back, so it
   has to stay at the same place once it has been handed out. */
typedef struct interruptBase {
    /* Must remain the first member, because findBase casts list nodes straight to interruptBase. */
    ELLNODE        node;          /* on the port's interruptBaseList */
    ELLLIST        callbackList;  /* interruptNode: the users */
    ELLLIST        pendingList;   /* interruptNodePvt.pendingNode */
    /* Walks in progress, counting nested ones and those of threads without a slot. callbackList is
       changed only while this is 0, which is what lets a walk follow the links without a lock. */
    int            walkers;
    walker         walkerThreads[MAX_WALKER_THREADS];
    waitList       walkDone;
    port          *pport;
    asynInterface *pasynInterface;
} interruptBase;

/* pendingNone has to be 0, since a new node comes zeroed from calloc and must start with no change
   waiting. */
typedef enum { pendingNone, pendingAdd, pendingRemove } pendingChange;

/* Wraps the public node that users hold. A node waiting for removal is on callbackList and
   pendingList at once, which is why it needs pendingNode besides the link inside nodePublic. */
typedef struct interruptNodePvt {
    interruptNode  nodePublic;
    interruptBase *pinterruptBase;
    ELLNODE        pendingNode;
    pendingChange  pending;
    /* Tells whether the node is physically on callbackList. During a deferred change this differs
       from what the user asked for; willBeOnList gives the latter. */
    int            isOnList;
    int            freeWhenRemoved;
} interruptNodePvt;

/* Needs the manager lock. Returns NULL when the loop runs off the end without a match. */
static interruptBase *findBase(port *pport, const char *interfaceType)
{
    interruptBase *pbase;

    for (pbase = (interruptBase *)ellFirst(&pport->interruptBaseList); pbase;
         pbase = (interruptBase *)ellNext(&pbase->node)) {
        if (strcmp(pbase->pasynInterface->interfaceType, interfaceType) == 0)
            break;
    }
    return pbase;
}

asynStatus asynMgrRegisterInterruptSource(const char *portName,
                                          asynInterface *pasynInterface,
                                          void **pasynPvt)
{
    port *pport = asynMgrFindPort(portName);
    interruptBase *pbase;
    const char *refusal = NULL;

    if (!pport || !pasynInterface || !pasynInterface->interfaceType || !pasynPvt) {
        printf("asynManager:registerInterruptSource port %s not found or bad argument\n",
               portName ? portName : "(null)");
        return asynError;
    }
    pbase = calloc(1, sizeof(interruptBase));
    if (!pbase) return asynError;
    pbase->pport = pport;
    pbase->pasynInterface = pasynInterface;
    epicsMutexMustLock(pport->asynManagerLock);
    /* The interface must have been registered on the port first; an interposed one does not count.
       The check, the duplicate search and the append form one locked step, so a second source for
       the same type is refused even when two threads race. */
    if (!asynMgrFindInterfaceOn(&pport->interfaceList, pasynInterface->interfaceType))
        refusal = "is not registered";
    else if (findBase(pport, pasynInterface->interfaceType))
        refusal = "is already an interrupt source";
    else
        ellAdd(&pport->interruptBaseList, &pbase->node);
    epicsMutexUnlock(pport->asynManagerLock);
    if (refusal) {
        printf("asynManager:registerInterruptSource port %s interface %s %s\n",
               portName, pasynInterface->interfaceType, refusal);
        /* A refused base was not linked anywhere, so it can be released directly. */
        free(pbase);
        return asynError;
    }
    *pasynPvt = pbase;
    return asynSuccess;
}

/* Differs from getInterruptPvt in taking the port itself and leaving no error message. On failure
   *pasynPvt is set to NULL. */
asynStatus asynMgrInterruptFindPvt(port *pport, const char *interfaceType,
                                   void **pasynPvt)
{
    interruptBase *pbase;

    epicsMutexMustLock(pport->asynManagerLock);
    pbase = findBase(pport, interfaceType);
    epicsMutexUnlock(pport->asynManagerLock);
    *pasynPvt = pbase;
    return pbase ? asynSuccess : asynError;
}

asynStatus asynMgrGetInterruptPvt(asynUser *pasynUser, const char *interfaceType,
                                  void **pasynPvt)
{
    port *pport = asynMgrUserPort(pasynUser, "getInterruptPvt");

    if (!pport || !interfaceType || !pasynPvt) {
        if (pasynPvt) *pasynPvt = NULL;
        return asynError;
    }
    if (asynMgrInterruptFindPvt(pport, interfaceType, pasynPvt) == asynSuccess)
        return asynSuccess;
    asynMgrSetError(pasynUser,
        "asynManager:getInterruptPvt port %s interface %s is not an interrupt source",
        pport->portName, interfaceType);
    return asynError;
}

/* The zeroed node starts off the list with nothing pending, so it must still go through
   addInterruptUser before a walk can meet it. */
interruptNode *asynMgrCreateInterruptNode(void *pasynPvt)
{
    interruptNodePvt *pnode;

    if (!pasynPvt) return NULL;
    pnode = calloc(1, sizeof(interruptNodePvt));
    if (!pnode) return NULL;
    pnode->pinterruptBase = pasynPvt;
    return &pnode->nodePublic;
}

/* Valid just for nodes made by asynMgrCreateInterruptNode, because it steps back from the public
   part to the enclosing record. */
static interruptNodePvt *nodePvt(interruptNode *pnode)
{
    return containerOf(pnode, interruptNodePvt, nodePublic);
}

/* Manager lock held: this thread's slot (or a free one if add), or NULL */
static walker *findWalker(interruptBase *pbase, epicsThreadId thread, int add)
{
    walker *pfree = NULL;
    int i;

    for (i = 0; i < MAX_WALKER_THREADS; i++) {
        walker *pwalker = &pbase->walkerThreads[i];
        if (pwalker->depth && pwalker->thread == thread) return pwalker;
        /* The first free slot is noted but the search goes on, since this thread's own slot may
           come later. If slot 0 has been freed and the thread is walking in slot 1, a nested walk
           must find slot 1. */
        if (!pwalker->depth && !pfree) pfree = pwalker;
    }
    return add ? pfree : NULL;
}

/* Manager lock held. Returns 1 if the change must wait for interruptEnd
 * because this thread is walking the list; waits out other walkers. */
static int deferForWalk(interruptBase *pbase)
{
    /* Tested again after each wait, because another walk may have begun before this thread got the
       lock back. The check for its own slot comes before waiting: a thread that waited for its own
       walk would never reach interruptEnd. */
    while (pbase->walkers) {
        if (findWalker(pbase, epicsThreadGetIdSelf(), 0)) return 1;
        asynMgrWait(&pbase->walkDone, pbase->pport->asynManagerLock);
    }
    return 0;
}

/* Manager lock held. Records or undoes a change deferred to interruptEnd. */
static void setPending(interruptNodePvt *pnode, pendingChange change)
{
    interruptBase *pbase = pnode->pinterruptBase;

    /* changeMembership gets here only if the request differs from the node's future state, so a
       change already pending is the opposite one. Removing a listed node and adding it back within
       one walk thus leaves it in place, and in its old position. */
    if (pnode->pending != pendingNone) {
        ellDelete(&pbase->pendingList, &pnode->pendingNode);
        pnode->pending = pendingNone;
        return;  /* the new change cancels the pending opposite one */
    }
    pnode->pending = change;
    ellAdd(&pbase->pendingList, &pnode->pendingNode);
}

/* The state the node will have after interruptEnd. It yields exactly 0 or 1, which
   changeMembership relies on when comparing it with add. */
static int willBeOnList(interruptNodePvt *pnode)
{
    if (pnode->pending == pendingAdd) return 1;
    if (pnode->pending == pendingRemove) return 0;
    return pnode->isOnList;
}

/* May block until other threads end their walks. A deferred change also returns asynSuccess,
   although the list itself changes later, so a walk under way can still reach a node just removed. */
static asynStatus changeMembership(asynUser *pasynUser, interruptNode *pnodePublic,
                                   int add, const char *caller)
{
    interruptNodePvt *pnode;
    interruptBase *pbase;
    epicsMutexId lock;
    asynStatus status = asynSuccess;

    if (!pnodePublic) {
        asynMgrSetError(pasynUser, "asynManager:%s interruptNode is NULL", caller);
        return asynError;
    }
    pnode = nodePvt(pnodePublic);
    pbase = pnode->pinterruptBase;
    lock = pbase->pport->asynManagerLock;
    epicsMutexMustLock(lock);
    if (willBeOnList(pnode) == add) {
        asynMgrSetError(pasynUser, "asynManager:%s node is %s the list", caller,
                        add ? "already on" : "not on");
        status = asynError;
    } else if (deferForWalk(pbase)) {
        setPending(pnode, add ? pendingAdd : pendingRemove);
    } else if (add) {
        ellAdd(&pbase->callbackList, &pnodePublic->node);
        pnode->isOnList = 1;
    } else {
        ellDelete(&pbase->callbackList, &pnodePublic->node);
        pnode->isOnList = 0;
    }
    epicsMutexUnlock(lock);
    return status;
}

asynStatus asynMgrAddInterruptUser(asynUser *pasynUser, interruptNode *pnode)
{
    return changeMembership(pasynUser, pnode, 1, "addInterruptUser");
}

asynStatus asynMgrRemoveInterruptUser(asynUser *pasynUser, interruptNode *pnode)
{
    return changeMembership(pasynUser, pnode, 0, "removeInterruptUser");
}

asynStatus asynMgrFreeInterruptNode(asynUser *pasynUser, interruptNode *pnodePublic)
{
    interruptNodePvt *pnode;
    epicsMutexId lock;
    int freeNow = 0, onList;

    if (!pnodePublic) return asynError;
    pnode = nodePvt(pnodePublic);
    lock = pnode->pinterruptBase->pport->asynManagerLock;
    epicsMutexMustLock(lock);
    onList = willBeOnList(pnode);
    if (!onList) {
        /* The node is still linked and a walk may be standing on it, so freeing is left to
           applyPending. A node with a pending add counts as on the list and is refused. */
        if (pnode->pending == pendingRemove) pnode->freeWhenRemoved = 1;
        else freeNow = 1;
    }
    epicsMutexUnlock(lock);
    if (onList) {
        asynMgrSetError(pasynUser,
                        "asynManager:freeInterruptNode node is on the interrupt list");
        return asynError;
    }
    if (freeNow) free(pnode);
    return asynSuccess;
}

/* Hands out the live list, not a copy. Each successful start needs one interruptEnd from the same
   thread, or later adds and removes keep waiting. */
asynStatus asynMgrInterruptStart(void *pasynPvt, ELLLIST **plist)
{
    interruptBase *pbase = pasynPvt;
    walker *pwalker;

    if (!pbase || !plist) return asynError;
    epicsMutexMustLock(pbase->pport->asynManagerLock);
    pwalker = findWalker(pbase, epicsThreadGetIdSelf(), 1);
    if (pwalker) {
        pwalker->thread = epicsThreadGetIdSelf();
        pwalker->depth++;
    }
    /* Counted even when no slot was free, so the list stays unchanged for that thread's walk too. */
    pbase->walkers++;
    *plist = &pbase->callbackList;
    epicsMutexUnlock(pbase->pport->asynManagerLock);
    return asynSuccess;
}

/* Manager lock held: the changes callbacks made during the walk */
static void applyPending(interruptBase *pbase)
{
    ELLNODE *pending;

    /* ellGet takes from the head, so changes are applied in the order they were requested, and
       each node leaves pendingList before it may be freed. */
    while ((pending = ellGet(&pbase->pendingList))) {
        interruptNodePvt *pnode = containerOf(pending, interruptNodePvt, pendingNode);
        if (pnode->pending == pendingAdd) {
            ellAdd(&pbase->callbackList, &pnode->nodePublic.node);
            pnode->isOnList = 1;
        } else {
            ellDelete(&pbase->callbackList, &pnode->nodePublic.node);
            pnode->isOnList = 0;
        }
        pnode->pending = pendingNone;
        /* Must come last, as the node is gone afterwards. The flag is set just for pending
           removals, so callbackList no longer links to it. */
        if (pnode->freeWhenRemoved) free(pnode);
    }
}

asynStatus asynMgrInterruptEnd(void *pasynPvt)
{
    interruptBase *pbase = pasynPvt;
    walker *pwalker;

    if (!pbase) return asynError;
    epicsMutexMustLock(pbase->pport->asynManagerLock);
    pwalker = findWalker(pbase, epicsThreadGetIdSelf(), 0);
    if (pwalker) pwalker->depth--;
    /* Pending changes wait for the last walk of any thread, not just the one that made them: with
       two walks the first end leaves 1 and applies nothing, the second reaches 0. The test for > 0
       keeps a surplus call from making the count negative. */
    if (pbase->walkers > 0 && --pbase->walkers == 0) {
        /* Done under the same lock as the wakeup, so a thread that was waiting finds the list with
           these changes already made. */
        applyPending(pbase);
        asynMgrWakeAll(&pbase->walkDone);
    }
    epicsMutexUnlock(pbase->pport->asynManagerLock);
    return asynSuccess;
}
