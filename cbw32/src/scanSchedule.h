/* scanSchedule.h - when each value of a scan is transferred.
 *
 * Shared by the input and the output scan. Values go in bursts: one burst for
 * a plain scan, one per trigger with retrigger. A burst starts at once or at
 * the trigger; point p of a burst falls at start + (p + 1) pacer periods, or
 * on the (p + 1)-th rising edge of the pulse timer with the external clock.
 * With the pacer, the channels of a point are spread evenly across its period
 * (value c of a point at floor((c + 1) period / channels) into it) unless in
 * burst mode, where all come at the point's time. A finite scan ends with its
 * last value; a continuous one wraps its buffer index. */
#ifndef INC_scanSchedule_H
#define INC_scanSchedule_H

#include <stdint.h>
#include "simClock.h"
#include "pulseTimer.h"

struct ScanTiming {
    int channels;               /* values per point, >= 1 */
    int64_t total;              /* values in the buffer, a multiple of channels */
    bool continuous;
    bool externalClock;
    SimTicks pacerPeriod;       /* ticks per point with the internal clock */
    bool burst;
    bool externalTrigger;
    int triggerType;            /* CBW_TRIG_ */
    int64_t valuesPerTrigger;   /* > 0: retrigger, a multiple of channels */
};

class ScanSchedule {
public:
    ScanSchedule();
    void start(SimTicks now, const ScanTiming &timing);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    unsigned starts() const { return starts_; }     /* tells a waiting caller its scan was replaced */

    /* Time of the next value, or kNever while none is coming. */
    SimTicks nextValue(const PulseTimer &timer) const;
    /* Transfer the next value, due at t: its buffer index and its place in the point. */
    void take(SimTicks t, const PulseTimer &timer, int64_t *index, int *place);
    /* Once the board has caught up with now: a trigger that came by now starts
     * its burst; else the wait goes on from now (the timer may change next). */
    void settle(SimTicks now, const PulseTimer &timer);
    /* Skip the values due by limit but the last `keep` (rounded to whole points);
     * only where their times are known in closed form (no retrigger). */
    void skipAhead(SimTicks limit, int64_t keep, const PulseTimer &timer);

    int channels() const { return timing_.channels; }
    int64_t total() const { return timing_.total; }
    int64_t count() const { return count_; }
    int64_t lastIndex() const { return count_ > 0 ? (count_ - 1) % timing_.total : -1; }
    /* Time of the last value of a finite scan paced from its start, else kNever. */
    SimTicks pacedEnd() const;

private:
    SimTicks trigger(SimTicks from, const PulseTimer &timer) const;
    SimTicks pacedValue(SimTicks burstStart, int64_t value) const;
    int64_t dueBy(SimTicks limit, const PulseTimer &timer) const;

    ScanTiming timing_;
    bool running_;
    bool waiting_;              /* for a trigger, since waitFrom_ */
    SimTicks waitFrom_;
    SimTicks burstStart_;
    SimTicks pointEdge_;        /* external clock: edge of the current point */
    int64_t burstValues_;       /* values taken in this burst */
    int64_t count_;             /* values taken since the start */
    unsigned starts_;
};

#endif /* INC_scanSchedule_H */
