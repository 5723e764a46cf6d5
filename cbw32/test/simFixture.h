/* simFixture.h - the simulation's tests run on a manual clock from a fresh set of boards. */
#ifndef INC_simFixture_H
#define INC_simFixture_H

#include "cbw32.h"
#include "simClock.h"
#include "boardRegistry.h"

class SimFixture {
public:
    SimFixture() { simUseClock(&clock); reset(); }
    ~SimFixture() { simUseClock(0); }
    void reset() { clock.set(0); simResetBoards(); }
    void at(SimTicks t) { clock.set(t); }
    void atSeconds(double s) { clock.set(0); clock.advanceSeconds(s); }
    ManualClock clock;
};

struct ScanProgress {
    int16_t status;
    int32_t count;
    int32_t index;
};

inline ScanProgress progressOf(int board, int function)
{
    ScanProgress p = { -9, -9, -9 };
    cbGetIOStatus(board, &p.status, &p.count, &p.index, function);
    return p;
}

/* 1 ms of the 64 MHz clock */
const SimTicks kMs = kTicksPerSecond / 1000;

#endif /* INC_simFixture_H */
