/* inputScan.cpp - conversions of the input scan into the caller's buffer. */
#include "analogRange.h"
#include "analogWiring.h"
#include "inputScan.h"

// Converts one input value at a time into a buffer owned by the caller. begin() copies the queue
// but keeps only the buffer's pointer, so that memory must outlive the scan; takeValue() then lets
// the schedule choose the index and place.
void InputScan::begin(SimTicks now, const ScanTiming &timing, const InputQueue &queue,
                      void *buffer, bool scaled)
{
    queue_ = queue;
    buffer_ = buffer;
    scaled_ = scaled;
    schedule_.start(now, timing);
}

void InputScan::takeValue(SimTicks t, const PulseTimer &timer, const double outputVolts[2])
{
    int64_t index;
    int place;
    schedule_.take(t, timer, &index, &place);
    double fullScale = rangeFullScale(queue_.ranges[place]);
    uint16_t count = voltsToCount(inputChannelVolts(queue_.channels[place], t, outputVolts),
                                  fullScale);
    // Scaled values are computed from the count, so they carry the converter's quantisation too.
    if (scaled_)
        static_cast<double *>(buffer_)[index] = countToVolts(count, fullScale);
    else
        static_cast<uint16_t *>(buffer_)[index] = count;
}
