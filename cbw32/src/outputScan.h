/* outputScan.h - the analog output scan: plays the caller's interleaved
 * counts onto outputs first .. last, all outputs of a point at once (the
 * schedule runs in burst mode); each output keeps its last value. */
#ifndef INC_outputScan_H
#define INC_outputScan_H

#include <stdint.h>
#include "scanSchedule.h"

class OutputScan {
public:
    OutputScan() : buffer_(0), firstChannel_(0) {}
    ScanSchedule &schedule() { return schedule_; }
    const ScanSchedule &schedule() const { return schedule_; }
    /* buffer holds timing.total counts for timing.channels outputs from firstChannel. */
    void begin(SimTicks now, const ScanTiming &timing, int firstChannel, const uint16_t *buffer);
    /* Play the next value, due at t, onto its output. */
    void takeValue(SimTicks t, const PulseTimer &timer, double outputVolts[2]);

private:
    ScanSchedule schedule_;
    const uint16_t *buffer_;
    int firstChannel_;
};

#endif /* INC_outputScan_H */
