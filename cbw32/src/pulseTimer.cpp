/* pulseTimer.cpp - levels and edges of timer 0's pulse train. */
#include "pulseTimer.h"

// Answers questions about a pulse train from its start, settings, count and idle level, without
// stepping through pulses. start() and stop() replace that state and report a rise they cause
// themselves; the edge queries then describe only the current train. Edges up to now must
// therefore be counted before either call.
PulseTimer::PulseTimer()
    : running_(false), start_(0), count_(0), idle_(0)
{
    settings_.period = 2;
    settings_.high = 1;
    settings_.delay = 0;
}

bool PulseTimer::start(SimTicks now, const PulseSettings &settings, int64_t count, int idleState)
{
    // The old train's level has to be read before its settings are overwritten.
    int before = level(now);
    running_ = true;
    start_ = now;
    settings_ = settings;
    count_ = count;
    idle_ = idleState;
    return before == 0 && level(now) == 1;
}

bool PulseTimer::stop(SimTicks now)
{
    int before = level(now);
    running_ = false;
    return before == 0 && idle_ == 1;
}

int PulseTimer::level(SimTicks t) const
{
    SimTicks sinceFirst = t - (start_ + settings_.delay);
    if (!running_ || sinceFirst < 0)
        return idle_;
    int64_t pulse = sinceFirst / settings_.period;
    if (count_ > 0 && pulse >= count_)
        return idle_;
    // With period 10, high 4 and idle 0, ticks 0 to 3 of each pulse read 1 and ticks 4 to 9 read
    // 0.
    return sinceFirst % settings_.period < settings_.high ? !idle_ : idle_;
}

/* An idle-low train rises as each pulse begins; an idle-high one as it ends. */
SimTicks PulseTimer::firstEdge(bool rising) const
{
    bool atPulseEnd = rising == (idle_ == 1);
    return start_ + settings_.delay + (atPulseEnd ? settings_.high : 0);
}

/* The number of the first edge strictly after t. */
static int64_t firstEdgeAfter(SimTicks base, SimTicks period, SimTicks t)
{
    // The quotient plus one excludes an edge exactly at t, so adjoining intervals never count it
    // twice.
    return t < base ? 0 : (t - base) / period + 1;
}

int64_t PulseTimer::edgesIn(bool rising, SimTicks a, SimTicks b) const
{
    SimTicks base = firstEdge(rising);
    if (!running_ || b <= a || b < base)
        return 0;
    // For rising edges at 0, 10, 20 and the interval (0, 20], first is 1 and last is 2, giving 2
    // edges.
    int64_t first = firstEdgeAfter(base, settings_.period, a);
    int64_t last = (b - base) / settings_.period;
    if (count_ > 0 && last >= count_)
        last = count_ - 1;
    return last >= first ? last - first + 1 : 0;
}

SimTicks PulseTimer::edgeAfter(bool rising, SimTicks t, int64_t k) const
{
    if (!running_ || k < 1)
        return kNever;
    SimTicks base = firstEdge(rising);
    int64_t j = firstEdgeAfter(base, settings_.period, t) + (k - 1);
    // The division tests whether the edge's time would exceed kNever before the product below
    // could overflow.
    if ((count_ > 0 && j >= count_) || j > (kNever - base) / settings_.period)
        return kNever;
    return base + j * settings_.period;
}

SimTicks PulseTimer::levelFrom(int wanted, SimTicks t) const
{
    if (!running_)
        return kNever;
    // Before the start the output reads as idle, which would satisfy a wait for the idle level too
    // early.
    if (t < start_)
        t = start_;
    if (level(t) == wanted)
        return t;
    return edgeAfter(wanted == 1, t, 1);
}
