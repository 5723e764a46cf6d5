/* inputScan.h - the analog input scan: which channel and range each value of
 * a point takes, and where its conversion goes in the caller's buffer. */
#ifndef INC_inputScan_H
#define INC_inputScan_H

#include <stdint.h>
#include "cbw32.h"
#include "scanSchedule.h"

/* The channel and range of each place in a point. */
struct InputQueue {
    int count;
    int channels[CBW_MAX_QUEUE];
    int ranges[CBW_MAX_QUEUE];
};

class InputScan {
public:
    InputScan() : buffer_(0), scaled_(false) {}
    ScanSchedule &schedule() { return schedule_; }
    const ScanSchedule &schedule() const { return schedule_; }
    /* timing.channels must equal queue.count; buffer has room for timing.total
     * values, doubles when scaled, else 16-bit counts. */
    void begin(SimTicks now, const ScanTiming &timing, const InputQueue &queue,
               void *buffer, bool scaled);
    /* Convert the next value, due at t, with the outputs at the given levels. */
    void takeValue(SimTicks t, const PulseTimer &timer, const double outputVolts[2]);

private:
    ScanSchedule schedule_;
    InputQueue queue_;
    void *buffer_;
    bool scaled_;
};

#endif /* INC_inputScan_H */
