/* counters.h - the board's two 32-bit event counters (wrapping). Counter 0
 * is fed with the pulse-timer output's rising edges, counter 1 with those of
 * digital bit 0; the board does the feeding. */
#ifndef INC_counters_H
#define INC_counters_H

#include <stdint.h>
#include "cbw32.h"

class Counters {
public:
    Counters() { values_[0] = values_[1] = 0; }
    static bool valid(int counter) { return counter >= 0 && counter < CBW_NUM_COUNTERS; }
    void count(int counter, int64_t edges) { values_[counter] += (uint32_t)edges; }
    void load(int counter, uint32_t value) { values_[counter] = value; }
    uint32_t value(int counter) const { return values_[counter]; }
private:
    uint32_t values_[CBW_NUM_COUNTERS];
};

#endif /* INC_counters_H */
