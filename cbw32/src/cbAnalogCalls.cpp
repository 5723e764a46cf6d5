/* cbAnalogCalls.cpp - single-point analog input and output, and the input queue. */
#include "cbw32.h"
#include "analogRange.h"
#include "analogWiring.h"
#include "boardRegistry.h"

// Reads one input, sets one output, or stores a channel and range list for a later input scan.
// Each call builds a BoardAccess, checks the board and then its arguments, and changes the board's
// state only once every check has passed. Inputs are computed from the current time and the
// board's outputVolts, which is also where cbAOut puts its value.
int cbAIn(int board, int channel, int range, uint16_t *value)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (channel < 0 || channel >= CBW_NUM_AI_CHANNELS)
        return CBW_ERR_BAD_CHANNEL;
    double fullScale = rangeFullScale(range);
    if (fullScale == 0.0)
        return CBW_ERR_BAD_RANGE;
    if (!value)
        return CBW_ERR_NULL_POINTER;
    SimBoard &b = access.board();
    *value = voltsToCount(inputChannelVolts(channel, access.now(), b.outputVolts), fullScale);
    return CBW_OK;
}

int cbALoadQueue(int board, const int16_t *channels, const int16_t *ranges, int32_t count)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (!channels || !ranges)
        return CBW_ERR_NULL_POINTER;
    if (count < 1 || count > CBW_MAX_QUEUE)
        return CBW_ERR_BAD_QUEUE;
    // Filled as a local copy, so a bad entry halfway through leaves the previously loaded queue as
    // it was.
    InputQueue queue;
    queue.count = count;
    for (int i = 0; i < count; i++) {
        if (channels[i] < 0 || channels[i] >= CBW_NUM_AI_CHANNELS)
            return CBW_ERR_BAD_CHANNEL;
        if (rangeFullScale(ranges[i]) == 0.0)
            return CBW_ERR_BAD_RANGE;
        queue.channels[i] = channels[i];
        queue.ranges[i] = ranges[i];
    }
    access.board().loadedQueue = queue;
    return CBW_OK;
}

int cbAOut(int board, int channel, int range, int32_t value)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (channel < 0 || channel >= CBW_NUM_AO_CHANNELS)
        return CBW_ERR_BAD_CHANNEL;
    if (range != CBW_RANGE_BIP10V)
        return CBW_ERR_BAD_RANGE;
    if (value < 0 || value > CBW_MAX_COUNT)
        return CBW_ERR_BAD_VALUE;
    SimBoard &b = access.board();
    // A running output scan keeps the outputs to itself, so a single value cannot land among its
    // points.
    if (b.output.schedule().running())
        return CBW_ERR_BUSY;
    b.outputVolts[channel] = outputCountToVolts((uint16_t)value);
    return CBW_OK;
}
