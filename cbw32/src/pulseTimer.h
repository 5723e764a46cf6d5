/* pulseTimer.h - timer 0: a pulse train in closed form.
 *
 * Pulse j (0 <= j, j < count unless count is 0) starts at start + delay + j
 * period and holds the active level (the opposite of the idle state) for the
 * high time; at every other moment the output rests at the idle level. All
 * questions about edges are answered arithmetically, so their cost does not
 * grow with the frequency. */
#ifndef INC_pulseTimer_H
#define INC_pulseTimer_H

#include "simClock.h"
#include "pacer.h"

class PulseTimer {
public:
    PulseTimer();
    /* Both return true when the output rises at that instant (that edge is
     * not one of the train's: callers count it themselves). */
    bool start(SimTicks now, const PulseSettings &settings, int64_t count, int idleState);
    bool stop(SimTicks now);

    int level(SimTicks t) const;
    /* Edges of the train in (a, b]. */
    int64_t edgesIn(bool rising, SimTicks a, SimTicks b) const;
    /* The k-th (k >= 1) edge strictly after t, or kNever. */
    SimTicks edgeAfter(bool rising, SimTicks t, int64_t k = 1) const;
    /* The first moment >= t at which the output has that level, or kNever;
     * kNever also while the timer was never started or is stopped, and never
     * before its start (a level trigger waits for a pulse train like an edge
     * trigger does). */
    SimTicks levelFrom(int level, SimTicks t) const;

private:
    SimTicks firstEdge(bool rising) const;
    bool running_;
    SimTicks start_;
    PulseSettings settings_;
    int64_t count_;
    int idle_;
};

#endif /* INC_pulseTimer_H */
