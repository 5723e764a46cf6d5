/* asynInterruptTest.c: interrupt sources and their user lists: registration
 * errors, getInterruptPvt, add/remove/free of nodes, changes made by the
 * walking thread deferred to interruptEnd, other threads waiting for it. */
#include <string.h>

#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* Counts within a walk of its own, as the list may be looked at only between interruptStart and
   interruptEnd. */
static int listCount(void *pasynPvt)
{
    ELLLIST *plist;
    int count;

    pasynManager->interruptStart(pasynPvt, &plist);
    count = ellCount(plist);
    pasynManager->interruptEnd(pasynPvt);
    return count;
}

static void testRegistration(testPort *ptestPort, asynUser *pasynUser)
{
    /* An interface of a type that port IS does not have; it points to itself just to be non-NULL. */
    static asynInterface unregistered = {"asynInt32", &unregistered, NULL};
    void *pasynPvt = NULL;

    testDiag("interrupt sources");
    testOk(pasynManager->registerInterruptSource("IS", &unregistered, &pasynPvt)
           == asynError, "an interface the port did not register cannot be a source");
    /* Registers the source and fills in interruptPvt. The checks below and the later tests in MAIN
       need that handle. */
    testOk1(testPortAddInterruptSource(ptestPort) == asynSuccess);
    testOk(pasynManager->registerInterruptSource("IS", &ptestPort->interrupt, &pasynPvt)
           == asynError, "an interface is a source only once");
    testOk(pasynManager->registerInterruptSource("nowhere", &ptestPort->interrupt,
                                                 &pasynPvt) == asynError,
           "an unknown port cannot have sources");
    testOk(pasynManager->getInterruptPvt(pasynUser, testInterruptType, &pasynPvt)
           == asynSuccess && pasynPvt == ptestPort->interruptPvt,
           "getInterruptPvt returns the source's handle");
    /* pasynPvt still holds the handle from the call above, so NULL here shows that a failing call
       clears it. */
    testOk(pasynManager->getInterruptPvt(pasynUser, "asynInt32", &pasynPvt)
           == asynError && pasynPvt == NULL,
           "getInterruptPvt of a non-source fails: %s", pasynUser->errorMessage);
}

/* Takes one node through its life: created, added, removed, freed. At each stage the call that
   does not fit, such as freeing a listed node, must be refused and leave the node usable for the
   next step. */
static void testMembership(void *pasynPvt, asynUser *pasynUser)
{
    interruptNode *pnode = pasynManager->createInterruptNode(pasynPvt);
    int data = 42;
    ELLLIST *plist;

    testDiag("adding and removing users");
    pnode->drvPvt = &data;
    testOk1(pasynManager->addInterruptUser(pasynUser, pnode) == asynSuccess);
    testOk(pasynManager->addInterruptUser(pasynUser, pnode) == asynError,
           "a node is added once: %s", pasynUser->errorMessage);
    pasynManager->interruptStart(pasynPvt, &plist);
    testOk(ellCount(plist) == 1 &&
           *(int *)((interruptNode *)ellFirst(plist))->drvPvt == 42,
           "the walk sees the node and its drvPvt");
    pasynManager->interruptEnd(pasynPvt);
    testOk(pasynManager->freeInterruptNode(pasynUser, pnode) == asynError,
           "a node on the list cannot be freed: %s", pasynUser->errorMessage);
    testOk1(pasynManager->removeInterruptUser(pasynUser, pnode) == asynSuccess);
    testOk(pasynManager->removeInterruptUser(pasynUser, pnode) == asynError,
           "a node not on the list cannot be removed");
    testOk1(pasynManager->freeInterruptNode(pasynUser, pnode) == asynSuccess);
    testOk1(pasynManager->createInterruptNode(NULL) == NULL);
}

/* The walked list must stay {pfirst} until interruptEnd, although psecond is added and pfirst
   removed and freed meanwhile. Afterwards it must be {psecond}. */
static void testChangesDuringWalk(void *pasynPvt, asynUser *pasynUser)
{
    interruptNode *pfirst = pasynManager->createInterruptNode(pasynPvt);
    interruptNode *psecond = pasynManager->createInterruptNode(pasynPvt);
    ELLLIST *plist;

    testDiag("changes made by the walking thread");
    pasynManager->addInterruptUser(pasynUser, pfirst);
    pasynManager->interruptStart(pasynPvt, &plist);
    testOk(pasynManager->addInterruptUser(pasynUser, psecond) == asynSuccess &&
           ellCount(plist) == 1, "an add during the walk returns at once, deferred");
    /* The free is accepted although the node is still on the walked list, because its removal is
       already pending. Only the address of pfirst is compared. */
    testOk(pasynManager->removeInterruptUser(pasynUser, pfirst) == asynSuccess &&
           pasynManager->freeInterruptNode(pasynUser, pfirst) == asynSuccess &&
           ellCount(plist) == 1 && ellFirst(plist) == &pfirst->node,
           "remove and free during the walk leave the walked list intact");
    pasynManager->interruptEnd(pasynPvt);
    /* Counted twice because listCount ends a walk as well: the second result shows that the
       changes are not applied again. */
    testOk(listCount(pasynPvt) == 1 && listCount(pasynPvt) == 1,
           "interruptEnd applies them");
    pasynManager->interruptStart(pasynPvt, &plist);
    /* One node was on the list before and one is after, so the count cannot tell them apart; the
       address can. */
    testOk(ellFirst(plist) == &psecond->node, "only the added node remains");
    pasynManager->interruptEnd(pasynPvt);
    /* Only psecond is cleaned up, as pfirst was freed during the walk. */
    pasynManager->removeInterruptUser(pasynUser, psecond);
    pasynManager->freeInterruptNode(pasynUser, psecond);
}

/* What the removing thread needs. It lives on the stack of testOtherThreadWaits, which waits for
   done before it cleans up. */
typedef struct removal {
    asynUser      *pasynUser;
    interruptNode *pnode;
    epicsEventId   done;
} removal;

/* done is triggered only after removeInterruptUser has returned, so the event tells the test
   whether the call is still waiting. */
static void removeInThread(void *arg)
{
    removal *premoval = arg;

    pasynManager->removeInterruptUser(premoval->pasynUser, premoval->pnode);
    epicsEventMustTrigger(premoval->done);
}

static void testOtherThreadWaits(void *pasynPvt, asynUser *pasynUser)
{
    removal rem;
    ELLLIST *plist;

    testDiag("another thread waits for the walk to end");
    /* The other thread gets an asynUser of its own, so two threads do not use one at the same
       time. */
    rem.pasynUser = pasynManager->duplicateAsynUser(pasynUser, NULL, NULL);
    rem.pnode = pasynManager->createInterruptNode(pasynPvt);
    rem.done = epicsEventMustCreate(epicsEventEmpty);
    /* Added before the walk starts, so the node is on the list at once and the removal has
       something to wait for. */
    pasynManager->addInterruptUser(pasynUser, rem.pnode);
    pasynManager->interruptStart(pasynPvt, &plist);
    epicsThreadMustCreate("remover", epicsThreadPriorityMedium,
                          epicsThreadGetStackSize(epicsThreadStackSmall),
                          removeInThread, &rem);
    /* Here the timeout is the good result: after 0.3 s the removal has not returned and the node
       is still listed. */
    testOk(epicsEventWaitWithTimeout(rem.done, 0.3) == epicsEventWaitTimeout &&
           ellCount(plist) == 1, "a removal from another thread waits during the walk");
    pasynManager->interruptEnd(pasynPvt);
    /* The 5 s are only a limit for failure. listCount starts a new walk, which is possible since
       this thread's own walk has ended. */
    testOk(epicsEventWaitWithTimeout(rem.done, 5.0) == epicsEventOK &&
           listCount(pasynPvt) == 0, "and completes after interruptEnd");
    pasynManager->freeInterruptNode(pasynUser, rem.pnode);
    epicsEventDestroy(rem.done);
    pasynManager->freeAsynUser(rem.pasynUser);
}

/* Three events put the two threads in step: added says that the second walk has made its change,
   finish lets it end, and done says that it has ended. */
typedef struct secondWalker {
    void          *pasynPvt;
    asynUser      *pasynUser;
    interruptNode *pnode;
    epicsEventId   added;
    epicsEventId   finish;
    epicsEventId   done;
} secondWalker;

/* Holds its walk open between added and finish, so that the main thread can act while both walks
   are under way. */
static void walkAndAdd(void *arg)
{
    secondWalker *pwalker = arg;
    ELLLIST *plist;

    pasynManager->interruptStart(pwalker->pasynPvt, &plist);
    pasynManager->addInterruptUser(pwalker->pasynUser, pwalker->pnode);
    epicsEventMustTrigger(pwalker->added);
    epicsEventMustWait(pwalker->finish);
    pasynManager->interruptEnd(pwalker->pasynPvt);
    epicsEventMustTrigger(pwalker->done);
}

static void testTwoWalkers(void *pasynPvt, asynUser *pasynUser)
{
    secondWalker second;
    interruptNode *pfirst = pasynManager->createInterruptNode(pasynPvt);
    ELLLIST *plist;

    testDiag("two threads walking at once");
    second.pasynPvt = pasynPvt;
    second.pasynUser = pasynManager->duplicateAsynUser(pasynUser, NULL, NULL);
    second.pnode = pasynManager->createInterruptNode(pasynPvt);
    second.added = epicsEventMustCreate(epicsEventEmpty);
    second.finish = epicsEventMustCreate(epicsEventEmpty);
    second.done = epicsEventMustCreate(epicsEventEmpty);
    /* This walk starts before the thread is created, so the add in walkAndAdd is made while two
       threads walk. If the manager made it wait for the other walk, added would not be triggered
       in time. */
    pasynManager->interruptStart(pasynPvt, &plist);
    epicsThreadMustCreate("walker", epicsThreadPriorityMedium,
                          epicsThreadGetStackSize(epicsThreadStackSmall),
                          walkAndAdd, &second);
    testOk(epicsEventWaitWithTimeout(second.added, 5.0) == epicsEventOK,
           "a walker's change does not wait for another thread's walk");
    testOk(pasynManager->addInterruptUser(pasynUser, pfirst) == asynSuccess,
           "neither does the first walker's, made while the second walks");
    /* This walk ends first and the second is released only afterwards, so there is still a walker
       when the first interruptEnd runs and both adds stay pending until the second one. */
    pasynManager->interruptEnd(pasynPvt);
    epicsEventMustTrigger(second.finish);
    /* Waits for done before counting, so that the second walk is over; the count of 2 covers one
       add from each thread. */
    testOk(epicsEventWaitWithTimeout(second.done, 5.0) == epicsEventOK &&
           listCount(pasynPvt) == 2, "both are applied when the last walk ends");
    pasynManager->removeInterruptUser(pasynUser, second.pnode);
    pasynManager->freeInterruptNode(pasynUser, second.pnode);
    pasynManager->removeInterruptUser(pasynUser, pfirst);
    pasynManager->freeInterruptNode(pasynUser, pfirst);
    epicsEventDestroy(second.added);
    epicsEventDestroy(second.finish);
    epicsEventDestroy(second.done);
    pasynManager->freeAsynUser(second.pasynUser);
}

MAIN(asynInterruptTest)
{
    testPort *ptestPort;
    asynUser *pasynUser;

    /* The sum of the results per function in the order of the calls: 6 + 8 + 4 + 2 + 3. */
    testPlan(23);
    ptestPort = testPortCreate("IS", ASYN_CANBLOCK, 1);
    pasynUser = testUserCreate("IS", -1, NULL, NULL);
    testRegistration(ptestPort, pasynUser);
    /* interruptPvt is read from the port only here, after testRegistration has had it filled in.
       Each of the following tests leaves the list empty, which the counts in the next one rely on. */
    testMembership(ptestPort->interruptPvt, pasynUser);
    testChangesDuringWalk(ptestPort->interruptPvt, pasynUser);
    testOtherThreadWaits(ptestPort->interruptPvt, pasynUser);
    testTwoWalkers(ptestPort->interruptPvt, pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    return testDone();
}
