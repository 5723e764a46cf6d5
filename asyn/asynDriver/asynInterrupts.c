/* asynInterrupts.c
 *
 * Interrupt sources: one list of interrupt users per (port, interface).
 * Drivers walk a list between interruptStart and interruptEnd without any
 * lock. Meanwhile other threads that add or remove users wait until the walk
 * ends; the walking thread itself (a callback adding or removing a user) has
 * its change applied when the last walk ends, so it never waits for itself.
 *
 * A walk that starts and ends while no change is being made takes no lock:
 * walks and changes meet in one atomic word (the walk count and flags). A
 * change is made with the manager lock held and the CHANGING flag set, which
 * it sets only when no walk is under way; a walk that meets the flag waits
 * for the manager lock, as it would for any other work done under it.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsThread.h>

#include "asynManagerPvt.h"

/* The walk state of a list: the number of walks under way and these flags */
#define WALK_CHANGING 0x40000000  /* the list is being changed (manager lock held) */
#define WALK_PENDING  0x20000000  /* changes made during walks wait for them to end */
#define WALK_WAITING  0x10000000  /* changes wait (on walkDone) for the walks to end */
#define WALK_COUNT    0x0fffffff

/* Lists one thread walks at the same time; a walk beyond these still walks,
 * but a change its thread makes meanwhile waits like any other thread's. */
#define MAX_THREAD_WALKS 8

typedef struct interruptBase {
    ELLNODE        node;          /* on the port's interruptBaseList */
    ELLLIST        callbackList;  /* interruptNode: the users */
    ELLLIST        pendingList;   /* interruptNodePvt.pendingNode */
    int            walkState;     /* atomic: WALK_COUNT walks and WALK_ flags */
    waitList       walkDone;
    port          *pport;
    asynInterface *pasynInterface;
} interruptBase;

typedef struct threadWalk {
    interruptBase *pbase;
    int            depth;
} threadWalk;

/* The lists this thread walks */
static __thread __attribute__((tls_model("initial-exec"))) threadWalk threadWalks[MAX_THREAD_WALKS];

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

/* This thread's walk of the list (or a free slot if add), or NULL */
static threadWalk *findThreadWalk(interruptBase *pbase, int add)
{
    threadWalk *pfree = NULL;
    int i;

    for (i = 0; i < MAX_THREAD_WALKS; i++) {
        threadWalk *pwalk = &threadWalks[i];
        if (pwalk->depth && pwalk->pbase == pbase) return pwalk;
        if (!pwalk->depth && !pfree) pfree = pwalk;
    }
    return add ? pfree : NULL;
}

static int walkState(interruptBase *pbase)
{
    return __atomic_load_n(&pbase->walkState, __ATOMIC_SEQ_CST);
}

/* Manager lock held: sets CHANGING if no walk is under way */
static int startChange(interruptBase *pbase)
{
    int state = walkState(pbase);

    while (!(state & WALK_COUNT)) {
        if (__atomic_compare_exchange_n(&pbase->walkState, &state, state | WALK_CHANGING,
                                        0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            return 1;
    }
    return 0;
}

static void endChange(interruptBase *pbase)
{
    __atomic_and_fetch(&pbase->walkState, ~WALK_CHANGING, __ATOMIC_SEQ_CST);
}

static void applyPending(interruptBase *pbase);

/* Manager lock held. Returns 1 if the change must wait for the walks to end
 * because this thread is walking the list; else waits out the other walks
 * and returns 0 with CHANGING set (and the changes deferred until now
 * applied), for the caller to make its change and endChange. */
static int deferForWalk(interruptBase *pbase)
{
    if (findThreadWalk(pbase, 0)) return 1;
    while (!startChange(pbase)) {
        int state = __atomic_or_fetch(&pbase->walkState, WALK_WAITING, __ATOMIC_SEQ_CST);
        if (state & WALK_COUNT)
            asynMgrWait(&pbase->walkDone, pbase->pport->asynManagerLock);
    }
    if (walkState(pbase) & WALK_PENDING) applyPending(pbase);
    return 0;
}

/* Manager lock held. Records or undoes a change deferred to interruptEnd. */
static void setPending(interruptNodePvt *pnode, pendingChange change)
{
    interruptBase *pbase = pnode->pinterruptBase;

    if (pnode->pending != pendingNone) {
        ellDelete(&pbase->pendingList, &pnode->pendingNode);
        pnode->pending = pendingNone;
        return;  /* the new change cancels the pending opposite one */
    }
    pnode->pending = change;
    ellAdd(&pbase->pendingList, &pnode->pendingNode);
    __atomic_or_fetch(&pbase->walkState, WALK_PENDING, __ATOMIC_SEQ_CST);
}

/* The state the node will have after interruptEnd. It yields exactly 0 or 1, which
   changeMembership relies on when comparing it with add. */
static int willBeOnList(interruptNodePvt *pnode)
{
    if (pnode->pending == pendingAdd) return 1;
    if (pnode->pending == pendingRemove) return 0;
    return pnode->isOnList;
}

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
    } else {
        if (add) ellAdd(&pbase->callbackList, &pnodePublic->node);
        else ellDelete(&pbase->callbackList, &pnodePublic->node);
        pnode->isOnList = add;
        endChange(pbase);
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

/* A walk that meets a change waits for the manager lock, under which the
 * change is made; a walk within this thread's walk of the list (or one
 * beyond MAX_THREAD_WALKS) never meets one, since changes wait for it */
asynStatus asynMgrInterruptStart(void *pasynPvt, ELLLIST **plist)
{
    interruptBase *pbase = pasynPvt;
    threadWalk *pwalk;
    int state;

    if (!pbase || !plist) return asynError;
    pwalk = findThreadWalk(pbase, 1);
    state = __atomic_add_fetch(&pbase->walkState, 1, __ATOMIC_SEQ_CST);
    if (state & WALK_CHANGING) {
        epicsMutexMustLock(pbase->pport->asynManagerLock);
        epicsMutexUnlock(pbase->pport->asynManagerLock);
    }
    if (pwalk) {
        pwalk->pbase = pbase;
        pwalk->depth++;
    }
    *plist = &pbase->callbackList;
    return asynSuccess;
}

/* Manager lock held: the changes callbacks made during the walks, if no walk
 * has started since the last one ended (that walk's end applies them) */
static void applyPendingAfterWalks(interruptBase *pbase)
{
    if (!startChange(pbase)) return;
    applyPending(pbase);
    endChange(pbase);
}

/* Manager lock held, CHANGING set */
static void applyPending(interruptBase *pbase)
{
    ELLNODE *pending;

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
        if (pnode->freeWhenRemoved) free(pnode);
    }
    __atomic_and_fetch(&pbase->walkState, ~WALK_PENDING, __ATOMIC_SEQ_CST);
}

asynStatus asynMgrInterruptEnd(void *pasynPvt)
{
    interruptBase *pbase = pasynPvt;
    threadWalk *pwalk;
    int state;

    if (!pbase) return asynError;
    pwalk = findThreadWalk(pbase, 0);
    if (pwalk) pwalk->depth--;
    state = __atomic_sub_fetch(&pbase->walkState, 1, __ATOMIC_SEQ_CST);
    if ((state & WALK_COUNT) || !(state & (WALK_PENDING | WALK_WAITING)))
        return asynSuccess;
    epicsMutexMustLock(pbase->pport->asynManagerLock);
    if (walkState(pbase) & WALK_PENDING)
        applyPendingAfterWalks(pbase);
    if (walkState(pbase) & WALK_WAITING) {
        __atomic_and_fetch(&pbase->walkState, ~WALK_WAITING, __ATOMIC_SEQ_CST);
        asynMgrWakeAll(&pbase->walkDone);
    }
    epicsMutexUnlock(pbase->pport->asynManagerLock);
    return asynSuccess;
}
