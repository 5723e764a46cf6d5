/* outputScan.cpp - playing the output scan's counts. */
#include "analogRange.h"
#include "outputScan.h"

// Plays counts from the caller's buffer, which is not copied and must outlive the scan; each
// takeValue() advances the schedule by one value and overwrites one output voltage.
void OutputScan::begin(SimTicks now, const ScanTiming &timing, int firstChannel,
                       const uint16_t *buffer)
{
    buffer_ = buffer;
    firstChannel_ = firstChannel;
    schedule_.start(now, timing);
}

void OutputScan::takeValue(SimTicks t, const PulseTimer &timer, double outputVolts[2])
{
    int64_t index;
    int place;
    schedule_.take(t, timer, &index, &place);
    outputVolts[firstChannel_ + place] = outputCountToVolts(buffer_[index]);
}
