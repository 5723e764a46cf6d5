/* asynConcurrentTest.c: what threads see of an interrupt list and of a port's
 * time stamp while other threads change them: no walk sees the list change
 * under it, changes made during walks all land, and no time stamp is read
 * half written. */
#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "testPort.h"

/* The changer makes N_CHANGES rounds of N_NODES users, 3000 * 4 = 12000 adds and as many removals,
   while N_WALKERS threads walk the list. */
#define N_WALKERS 3
#define N_CHANGES 3000
#define N_NODES 4
#define LIVE 0x5a5a5a5a

/* One instance is shared by all threads of the walk test. The first two fields are set before the
   threads start; stop, torn and walks change while they run and so are accessed atomically.
   done[0] to done[2] belong to the walkers and done[3] to the changer. */
typedef struct shared {
    void        *pasynPvt;
    asynUser    *pasynUser;
    int stop;
    int          torn;          /* walks that saw the list change under them */
    int          walks;
    epicsEventId done[N_WALKERS + 1];
} shared;

/* The drvPvt of a list node points back to this. magic is LIVE while the user may be on the list
   and, for the changer's nodes, 0 after removal, so a walk that still meets a removed user counts
   one too few. */
typedef struct userNode {
    interruptNode *pnode;
    int            magic;
} userNode;

/* A walk counts the live users and checks the list did not change meanwhile;
 * every few walks it adds and removes a user of its own from within the walk */
static void walk(void *arg)
{
    shared *pshared = arg;
    /* Shared by the walkers: the atomic add hands out 0, 1 and 2, one done event for each thread. */
    static int next;
    int self = __atomic_fetch_add(&next, 1, __ATOMIC_SEQ_CST);
    /* A duplicate per thread, as the manager writes error messages into the asynUser it is given. */
    asynUser *pasynUser = pasynManager->duplicateAsynUser(pshared->pasynUser, NULL, NULL);
    userNode own = {pasynManager->createInterruptNode(pshared->pasynPvt), LIVE};
    int n;

    own.pnode->drvPvt = &own;
    for (n = 0; !__atomic_load_n(&pshared->stop, __ATOMIC_SEQ_CST); n++) {
        ELLLIST *plist;
        interruptNode *pnode;
        int count = 0, before;

        pasynManager->interruptStart(pshared->pasynPvt, &plist);
        /* The size at the start of the walk is the reference for both checks below: the number of
           live users met and the size at the end. */
        before = ellCount(plist);
        for (pnode = (interruptNode *)ellFirst(plist); pnode;
             pnode = (interruptNode *)ellNext(&pnode->node))
            if (((userNode *)pnode->drvPvt)->magic == LIVE) count++;
        /* Changed between counting and the second look at the size: the manager must defer a
           change made by a walking thread, so neither call may alter the list yet. The node goes
           on in walks 0, 8, 16 and comes off in walks 4, 12, 20. */
        if (n % 8 == 0) pasynManager->addInterruptUser(pasynUser, own.pnode);
        if (n % 8 == 4) pasynManager->removeInterruptUser(pasynUser, own.pnode);
        if (count != before || ellCount(plist) != before)
            __atomic_fetch_add(&pshared->torn, 1, __ATOMIC_SEQ_CST);
        pasynManager->interruptEnd(pshared->pasynPvt);
        __atomic_fetch_add(&pshared->walks, 1, __ATOMIC_SEQ_CST);
    }
    /* n is now the number of finished walks. The node is still on the list if the last walk, n -
       1, was 0 to 3 modulo 8, that is, if n is 1 to 4. After 10 walks it was added in walk 8 and
       must be removed here; after 6 it came off in walk 4. */
    if (n % 8 > 0 && n % 8 <= 4) pasynManager->removeInterruptUser(pasynUser, own.pnode);
    pasynManager->freeInterruptNode(pasynUser, own.pnode);
    pasynManager->freeAsynUser(pasynUser);
    epicsEventMustTrigger(pshared->done[self]);
}

/* Adds and removes users as device support does, outside any walk */
static void change(void *arg)
{
    shared *pshared = arg;
    userNode nodes[N_NODES];
    int n, i;

    for (n = 0; n < N_CHANGES; n++) {
        for (i = 0; i < N_NODES; i++) {
            nodes[i].pnode = pasynManager->createInterruptNode(pshared->pasynPvt);
            nodes[i].magic = LIVE;
            nodes[i].pnode->drvPvt = &nodes[i];
            pasynManager->addInterruptUser(pshared->pasynUser, nodes[i].pnode);
        }
        /* The order is remove, free, then clear magic. Clearing it before the removal has returned
           would make a walk in progress miscount a user that is rightly on its list. */
        for (i = 0; i < N_NODES; i++) {
            pasynManager->removeInterruptUser(pshared->pasynUser, nodes[i].pnode);
            pasynManager->freeInterruptNode(pshared->pasynUser, nodes[i].pnode);
            nodes[i].magic = 0;
        }
    }
    epicsEventMustTrigger(pshared->done[N_WALKERS]);
}

static void spawn(const char *name, EPICSTHREADFUNC func, void *arg)
{
    epicsThreadMustCreate(name, epicsThreadPriorityMedium,
                          epicsThreadGetStackSize(epicsThreadStackSmall), func, arg);
}

static void testWalksAndChanges(testPort *ptestPort, asynUser *pasynUser)
{
    /* The zeros are stop, torn and walks, in the order of the struct. */
    shared s = {ptestPort->interruptPvt, pasynUser, 0, 0, 0, {0}};
    ELLLIST *plist;
    int i, finished = 1;

    testDiag("%d threads walking while another adds and removes users", N_WALKERS);
    for (i = 0; i <= N_WALKERS; i++)
        s.done[i] = epicsEventMustCreate(epicsEventEmpty);
    for (i = 0; i < N_WALKERS; i++)
        spawn("walker", walk, &s);
    spawn("changer", change, &s);
    /* The walkers are told to stop only after the changer has ended or its 60 s are over, so that
       the walks cover the whole series of changes. */
    if (epicsEventWaitWithTimeout(s.done[N_WALKERS], 60.0) != epicsEventOK)
        finished = 0;
    __atomic_store_n(&s.stop, 1, __ATOMIC_SEQ_CST);
    for (i = 0; i < N_WALKERS; i++)
        if (epicsEventWaitWithTimeout(s.done[i], 10.0) != epicsEventOK)
            finished = 0;
    testOk(finished, "every change and every walk ends (%d walks)", s.walks);
    testOk(s.torn == 0, "no walk sees the list change under it (%d did)", s.torn);
    /* Checked after the waits, when finished threads have taken their own users off again. */
    pasynManager->interruptStart(s.pasynPvt, &plist);
    testOk(ellCount(plist) == 0, "every user added, in a walk or not, is removed");
    pasynManager->interruptEnd(s.pasynPvt);
    /* A thread that did not end in time may still trigger its event, so the events are destroyed
       only if all have reported. */
    if (finished)
        for (i = 0; i <= N_WALKERS; i++)
            epicsEventDestroy(s.done[i]);
}

typedef struct stamps {
    asynUser    *pasynUser;
    int stop;
    int          torn;
    epicsEventId done;
} stamps;

/* Time stamps whose two halves are equal */
static void writeStamps(void *arg)
{
    /* Both halves get the same n, so a read that mixes two writes shows as unequal halves, for
       example 7 seconds with 8 nanoseconds. */
    stamps *pstamps = arg;
    epicsTimeStamp stamp;
    epicsUInt32 n;

    for (n = 1; !__atomic_load_n(&pstamps->stop, __ATOMIC_SEQ_CST); n++) {
        stamp.secPastEpoch = stamp.nsec = n;
        pasynManager->setTimeStamp(pstamps->pasynUser, &stamp);
    }
    epicsEventMustTrigger(pstamps->done);
}

static void testTimeStamps(asynUser *pasynUser)
{
    /* The writer has its own asynUser on the same port; the stamp belongs to the port, so both
       threads reach the same one. */
    stamps s = {pasynManager->duplicateAsynUser(pasynUser, NULL, NULL), 0, 0,
                epicsEventMustCreate(epicsEventEmpty)};
    epicsTimeStamp stamp;
    int n;

    testDiag("time stamps read while another thread sets them");
    spawn("stamper", writeStamps, &s);
    for (n = 0; n < 1000000; n++) {
        pasynManager->getTimeStamp(pasynUser, &stamp);
        /* Only this thread counts, so a plain increment will do. */
        if (stamp.secPastEpoch != stamp.nsec) s.torn++;
    }
    __atomic_store_n(&s.stop, 1, __ATOMIC_SEQ_CST);
    /* The writer uses s on this stack, so it must have ended before the event and its asynUser are
       released. */
    epicsEventMustWait(s.done);
    testOk(s.torn == 0, "no time stamp is read half written (%d were)", s.torn);
    epicsEventDestroy(s.done);
    pasynManager->freeAsynUser(s.pasynUser);
}

MAIN(asynConcurrentTest)
{
    testPort *ptestPort;
    asynUser *pasynUser;

    testPlan(4);
    ptestPort = testPortCreate("CONCURRENT", ASYN_CANBLOCK, 1);
    /* Fills in interruptPvt, which testWalksAndChanges takes from the port, so it must come first. */
    testPortAddInterruptSource(ptestPort);
    pasynUser = testUserCreate("CONCURRENT", -1, NULL, NULL);
    testWalksAndChanges(ptestPort, pasynUser);
    testTimeStamps(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    return testDone();
}
