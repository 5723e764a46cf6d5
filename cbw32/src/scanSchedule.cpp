/* scanSchedule.cpp - the timing of a scan's values. */
#include "cbw32.h"
#include "scanSchedule.h"

// Decides when each value of a scan is due and which buffer slot and place in the point it takes.
// The caller asks nextValue() for a time and passes that time to take(), which advances the
// counters and either ends the scan or rearms the trigger. Once no more values are due, settle()
// fixes a trigger that has already come. skipAhead() jumps over whole points that need no
// transfer.
ScanSchedule::ScanSchedule()
    : running_(false), waiting_(false), waitFrom_(0), burstStart_(0),
      pointEdge_(0), burstValues_(0), count_(0), starts_(0)
{
    timing_.channels = 1;
    timing_.total = 1;
}

void ScanSchedule::start(SimTicks now, const ScanTiming &timing)
{
    timing_ = timing;
    running_ = true;
    waiting_ = timing.externalTrigger;
    /* an edge at the start itself (a timer started right after) is seen */
    waitFrom_ = now - 1;
    burstStart_ = now;
    // One tick early as well, so an external clock edge at the start itself makes the first point.
    pointEdge_ = now - 1;
    burstValues_ = 0;
    count_ = 0;
    // Never reset, so a caller that remembered the number can tell a restarted scan from its own.
    starts_++;
}

SimTicks ScanSchedule::trigger(SimTicks from, const PulseTimer &timer) const
{
    switch (timing_.triggerType) {
    case CBW_TRIG_FALLING_EDGE: return timer.edgeAfter(false, from);
    case CBW_TRIG_HIGH_LEVEL:   return timer.levelFrom(1, from);
    case CBW_TRIG_LOW_LEVEL:    return timer.levelFrom(0, from);
    default:                    return timer.edgeAfter(true, from);
    }
}

SimTicks ScanSchedule::pacedValue(SimTicks burstStart, int64_t value) const
{
    int64_t point = value / timing_.channels;
    int place = (int)(value % timing_.channels);
    SimTicks intoPoint = timing_.burst ? timing_.pacerPeriod
                                       : (place + 1) * timing_.pacerPeriod / timing_.channels;
    // Four channels and a period of 10 put the values of the first point at ticks 2, 5, 7 and 10;
    // the last one always lands on the full period.
    return burstStart + point * timing_.pacerPeriod + intoPoint;
}

SimTicks ScanSchedule::nextValue(const PulseTimer &timer) const
{
    if (!running_)
        return kNever;
    SimTicks start = burstStart_, edge = pointEdge_;
    int64_t value = burstValues_;
    if (waiting_) {
        // The trigger edge stands in for the previous point's edge, so with the external clock the
        // first point needs a later edge.
        start = edge = trigger(waitFrom_, timer);
        if (start == kNever)
            return kNever;
        value = 0;
    }
    if (!timing_.externalClock)
        return pacedValue(start, value);
    if (value % timing_.channels != 0)
        return edge;                    /* the rest of the point comes with its edge */
    return timer.edgeAfter(true, edge);
}

void ScanSchedule::take(SimTicks t, const PulseTimer &timer, int64_t *index, int *place)
{
    // nextValue() is const and only predicted this burst; its start is recorded here, before the
    // counters are used.
    if (waiting_) {
        burstStart_ = pointEdge_ = trigger(waitFrom_, timer);
        burstValues_ = 0;
        waiting_ = false;
    }
    *place = (int)(burstValues_ % timing_.channels);
    if (timing_.externalClock && *place == 0)
        pointEdge_ = t;
    *index = count_ % timing_.total;
    count_++;
    burstValues_++;
    // Tested first, so a finite scan that ends together with a burst stops instead of waiting for
    // another trigger.
    if (!timing_.continuous && count_ >= timing_.total) {
        running_ = false;
    } else if (timing_.valuesPerTrigger > 0 && burstValues_ >= timing_.valuesPerTrigger) {
        waiting_ = true;
        waitFrom_ = t;
    }
}

void ScanSchedule::settle(SimTicks now, const PulseTimer &timer)
{
    if (!running_ || !waiting_)
        return;
    SimTicks triggered = trigger(waitFrom_, timer);
    // Fixed now because a later timer change would make the same query give another answer. kNever
    // fails this test and the wait goes on.
    if (triggered <= now) {
        burstStart_ = pointEdge_ = triggered;
        burstValues_ = 0;
        waiting_ = false;
    } else {
        /* an edge at now itself, as when the timer starts, is still to be seen */
        waitFrom_ = now - 1;
    }
}

int64_t ScanSchedule::dueBy(SimTicks limit, const PulseTimer &timer) const
{
    const int64_t n = timing_.channels;
    // In the middle of a point pointEdge_ belongs to values still to be taken, so nothing is
    // offered for skipping until they are.
    if (timing_.externalClock)
        return burstValues_ % n ? 0 : timer.edgesIn(true, pointEdge_, limit) * n;
    SimTicks elapsed = limit - burstStart_;
    if (elapsed <= 0)
        return 0;
    const SimTicks period = timing_.pacerPeriod;
    int64_t points = elapsed / period;
    /* in burst mode a whole point is due at its end; else value c of the
     * point is due once floor((c + 1) period / n) <= the rest */
    int64_t inPoint = timing_.burst ? 0 : ((elapsed % period + 1) * n - 1) / period;
    int64_t due = points * n + inPoint - burstValues_;
    return due > 0 ? due : 0;
}

void ScanSchedule::skipAhead(SimTicks limit, int64_t keep, const PulseTimer &timer)
{
    if (!running_ || waiting_ || timing_.valuesPerTrigger > 0)
        return;
    int64_t due = dueBy(limit, timer);
    // A finite scan cannot skip past its end; with keep at least 1, its last value is still left
    // for take(), which stops it.
    if (!timing_.continuous && due > timing_.total - count_)
        due = timing_.total - count_;
    if (due <= keep)
        return;
    // Whole points keep the place in the point unchanged. With 4 channels, 2503 due and 1000 to
    // keep, 375 points are skipped and 1003 values remain.
    int64_t points = (due - keep) / timing_.channels;
    if (points <= 0)
        return;
    if (timing_.externalClock)
        pointEdge_ = timer.edgeAfter(true, pointEdge_, points);
    count_ += points * timing_.channels;
    burstValues_ += points * timing_.channels;
}

SimTicks ScanSchedule::pacedEnd() const
{
    if (timing_.continuous || timing_.externalClock || timing_.externalTrigger)
        return kNever;
    // Does not depend on running_, so the end can still be asked for after the scan has finished.
    return pacedValue(burstStart_, timing_.total - 1);
}
