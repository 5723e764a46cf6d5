/* asynQueueBench.c: the round trip of a queued request through a can-block
 * port's thread (queueRequest, the port thread runs the callback, the caller
 * is woken), and, for comparison, a request on a non-blocking port. */
#include <stdio.h>
#include <stdlib.h>

#include <epicsEvent.h>
#include <epicsTime.h>

#include "testPort.h"

static epicsEventId done;

static void signalDone(asynUser *pasynUser)
{
    (void)pasynUser;
    epicsEventMustTrigger(done);
}

static void nothing(asynUser *pasynUser)
{
    (void)pasynUser;
}

static double secondsFor(asynUser *pasynUser, int count, int wait)
{
    epicsTimeStamp start, end;
    int i;

    epicsTimeGetCurrent(&start);
    for (i = 0; i < count; i++) {
        pasynManager->queueRequest(pasynUser, asynQueuePriorityMedium, 0.0);
        if (wait) epicsEventMustWait(done);
    }
    epicsTimeGetCurrent(&end);
    return epicsTimeDiffInSeconds(&end, &start);
}

int main(int argc, char *argv[])
{
    int count = argc > 1 ? atoi(argv[1]) : 100000;
    asynUser *pblocking, *psynchronous;
    double seconds;

    if (count <= 0) count = 100000;
    done = epicsEventMustCreate(epicsEventEmpty);
    testPortCreate("BENCH_BLOCK", ASYN_CANBLOCK, 1);
    testPortCreate("BENCH_SYNC", 0, 1);
    pblocking = testUserCreate("BENCH_BLOCK", -1, signalDone, NULL);
    psynchronous = testUserCreate("BENCH_SYNC", -1, nothing, NULL);

    secondsFor(pblocking, count / 10 + 1, 1);  /* warm up */
    seconds = secondsFor(pblocking, count, 1);
    printf("can-block port: %d queued round trips in %.3f s, %.2f us each\n",
           count, seconds, 1e6 * seconds / count);
    seconds = secondsFor(psynchronous, count, 0);
    printf("non-blocking port: %d requests in %.3f s, %.3f us each\n",
           count, seconds, 1e6 * seconds / count);
    return 0;
}
