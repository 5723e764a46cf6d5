/* simClock.cpp - the monotonic and manual clocks. */
#include <math.h>

#include <epicsTime.h>
#include <epicsThread.h>

#include "simClock.h"

// Supplies time in ticks from a replaceable clock, monotonic unless another is installed.
SimTicks MonotonicClock::now()
{
    /* 64 ticks per 1000 ns, i.e. 8 per 125 ns */
    epicsUInt64 ns = epicsMonotonicGet();
    // Splitting off the remainder keeps the products small without losing precision: 1000 ns gives
    // 64 ticks.
    return (SimTicks)(ns / 125u * 8u + ns % 125u * 8u / 125u);
}

void MonotonicClock::sleepUntil(SimTicks when)
{
    SimTicks left = when - now();
    if (left > 0)
        epicsThreadSleep((double)left / kTicksPerSecond);
}

void ManualClock::advanceSeconds(double seconds)
{
    ticks_ += (SimTicks)floor(seconds * kTicksPerSecond + 0.5);
}

static MonotonicClock monotonicClock;
static SimClock *currentClock = &monotonicClock;

SimClock &simClock()
{
    return *currentClock;
}

void simUseClock(SimClock *clock)
{
    // Only the pointer is kept, so the clock must outlive its use.
    currentClock = clock ? clock : &monotonicClock;
}
