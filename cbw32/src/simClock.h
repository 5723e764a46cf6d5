/* simClock.h - the simulation's time base: ticks of the board's 64 MHz clock. */
#ifndef INC_simClock_H
#define INC_simClock_H

#include <stdint.h>

typedef int64_t SimTicks;

const SimTicks kTicksPerSecond = 64000000;
const SimTicks kNever = INT64_MAX;  /* an event that does not come */

/* What the simulation asks of time: the present, and a wait for a later one. */
class SimClock {
public:
    virtual ~SimClock() {}
    virtual SimTicks now() = 0;
    virtual void sleepUntil(SimTicks when) = 0;
};

/* Real time from the monotonic clock: the default. */
class MonotonicClock : public SimClock {
public:
    SimTicks now();
    void sleepUntil(SimTicks when);
};

/* Time that moves only when told (tests): sleeping moves it to the wake-up time. */
class ManualClock : public SimClock {
public:
    ManualClock() : ticks_(0) {}
    SimTicks now() { return ticks_; }
    void sleepUntil(SimTicks when) { if (when > ticks_) ticks_ = when; }
    void set(SimTicks ticks) { ticks_ = ticks; }
    void advance(SimTicks ticks) { ticks_ += ticks; }
    void advanceSeconds(double seconds);
private:
    volatile SimTicks ticks_;
};

/* The clock every board uses; simUseClock(0) restores the monotonic clock.
 * Switch clocks only while no call into the library is in progress. */
SimClock &simClock();
void simUseClock(SimClock *clock);

#endif /* INC_simClock_H */
