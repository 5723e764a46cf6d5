/* simBoard.h - one simulated USB1608G: its parts and how they are wired.
 *
 * The board has no thread: advanceTo() brings every part from the last call
 * up to the present (timer edges counted, values converted and played in
 * time order, so input channels 0 and 1 see the outputs as they were at each
 * conversion), and then a call reads or changes the parts. The board's lock
 * (see boardRegistry.h) is held for both. */
#ifndef INC_simBoard_H
#define INC_simBoard_H

#include <stdint.h>
#include "cbw32.h"
#include "simClock.h"
#include "pulseTimer.h"
#include "counters.h"
#include "digitalPort.h"
#include "inputScan.h"
#include "outputScan.h"

/* Values transferred in one advance at most, so that no call holds the lock
 * for long; a scan that falls further behind catches up over later calls. */
const int64_t kMaxValuesPerAdvance = 1 << 18;   /* about 15 ms */

struct SimBoard {
    SimBoard();
    void advanceTo(SimTicks now);

    /* Changes that feed a counter: timer 0 -> counter 0, digital bit 0 -> counter 1. */
    void startTimer(SimTicks now, const PulseSettings &settings, int64_t count, int idleState);
    void stopTimer(SimTicks now);
    int configureBit(int bit, int direction);
    int driveBit(int bit, int level);

    double outputVolts[CBW_NUM_AO_CHANNELS];
    InputScan input;
    OutputScan output;
    PulseTimer timer;
    Counters counters;
    DigitalPort digital;
    InputQueue loadedQueue;     /* count 0: none loaded */
    int triggerType;
    int32_t inputTriggerCount;
    int32_t outputTriggerCount;

private:
    void transferValues(SimTicks now);
    SimTicks last_;
};

#endif /* INC_simBoard_H */
