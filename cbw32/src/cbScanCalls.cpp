/* cbScanCalls.cpp - starting, watching and stopping the input and output scans. */
#include "cbw32.h"
#include "analogRange.h"
#include "pacer.h"
#include "boardRegistry.h"

namespace {

/* What differs between the two scans' requests. */
struct ScanLimits {
    int channels;               /* channels of the function */
    int64_t maxAggregateRate;   /* values per second over all channels, 0: none */
    int32_t maxChannelRate;     /* per channel */
};

const ScanLimits inputLimits = { CBW_NUM_AI_CHANNELS, 250000, 250000 };
const ScanLimits outputLimits = { CBW_NUM_AO_CHANNELS, 0, 500000 };

/* A trigger count as whole points; 0 means the whole buffer per trigger. */
int64_t valuesPerTrigger(int32_t triggerCount, int channels, int64_t total)
{
    if (triggerCount <= 0)
        return total;
    return ((int64_t)triggerCount + channels - 1) / channels * channels;
}

/* Check a start's arguments and work out its timing. */
int planScan(const ScanLimits &limits, int first, int last, int32_t count, int32_t rate,
             int32_t options, int triggerType, int32_t triggerCount, ScanTiming *timing)
{
    if (first < 0 || last < first || last >= limits.channels)
        return CBW_ERR_BAD_CHANNEL;
    int channels = last - first + 1;
    if (count < channels || count % channels != 0)
        return CBW_ERR_BAD_COUNT;
    if (rate < 1 || rate > limits.maxChannelRate ||
        (limits.maxAggregateRate && (int64_t)rate * channels > limits.maxAggregateRate))
        return CBW_ERR_BAD_RATE;
    /* a blocking scan that waits for the pulse timer or never ends would hang the caller */
    if (!(options & CBW_OPT_BACKGROUND) &&
        (options & (CBW_OPT_CONTINUOUS | CBW_OPT_EXTCLOCK | CBW_OPT_EXTTRIGGER)))
        return CBW_ERR_BAD_OPTION;

    timing->channels = channels;
    timing->total = count;
    timing->continuous = (options & CBW_OPT_CONTINUOUS) != 0;
    timing->externalClock = (options & CBW_OPT_EXTCLOCK) != 0;
    timing->pacerPeriod = pacerDivisor(rate);
    timing->burst = (options & CBW_OPT_BURST) != 0;
    timing->externalTrigger = (options & CBW_OPT_EXTTRIGGER) != 0;
    timing->triggerType = triggerType;
    timing->valuesPerTrigger = timing->externalTrigger && (options & CBW_OPT_RETRIGGER)
                             ? valuesPerTrigger(triggerCount, channels, count) : 0;
    return CBW_OK;
}

/* The loaded queue when it lists first .. last in order, else first .. last at range. */
int inputQueueFor(const InputQueue &loaded, int first, int channels, int range, InputQueue *queue)
{
    bool matches = loaded.count == channels;
    for (int i = 0; matches && i < channels; i++)
        matches = loaded.channels[i] == first + i;
    if (matches) {
        *queue = loaded;
        return CBW_OK;
    }
    if (rangeFullScale(range) == 0.0)
        return CBW_ERR_BAD_RANGE;
    queue->count = channels;
    for (int i = 0; i < channels; i++) {
        queue->channels[i] = first + i;
        queue->ranges[i] = range;
    }
    return CBW_OK;
}

ScanSchedule *scheduleOf(SimBoard &board, int function)
{
    switch (function) {
    case CBW_FUNCTION_AIN:  return &board.input.schedule();
    case CBW_FUNCTION_AOUT: return &board.output.schedule();
    default:                return 0;
    }
}

/* A scan without the background option returns once its values are taken
 * (or it was stopped or replaced from elsewhere). */
int finishIfBlocking(BoardAccess &access, int function, int32_t options)
{
    if (options & CBW_OPT_BACKGROUND)
        return CBW_OK;
    const ScanSchedule *scan = scheduleOf(access.board(), function);
    unsigned started = scan->starts();
    while (scan->running() && scan->starts() == started)
        access.waitUntil(scan->pacedEnd());
    return CBW_OK;
}

/* What both scan starts share: the board and the pointers are checked,
 * plan(board, &timing) lays the scan out and checks what is particular to
 * it, a running scan of the function refuses it, and begin(board, now,
 * timing) starts it at the pacer rate then returned in *rate. */
template <class Plan, class Begin>
int startScan(int board, int function, int32_t *rate, const void *buffer, int32_t options,
              Plan plan, Begin begin)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (!rate || !buffer)
        return CBW_ERR_NULL_POINTER;
    SimBoard &b = access.board();
    ScanTiming timing;
    int status = plan(b, &timing);
    if (status != CBW_OK)
        return status;
    if (scheduleOf(b, function)->running())
        return CBW_ERR_BUSY;
    *rate = pacerRate(timing.pacerPeriod);
    begin(b, access.now(), timing);
    return finishIfBlocking(access, function, options);
}

} /* namespace */

int cbAInScan(int board, int firstChannel, int lastChannel, int32_t count,
              int32_t *rate, int range, void *buffer, int32_t options)
{
    InputQueue queue;
    return startScan(board, CBW_FUNCTION_AIN, rate, buffer, options,
        [&](SimBoard &b, ScanTiming *timing) {
            int status = planScan(inputLimits, firstChannel, lastChannel, count, *rate, options,
                                  b.triggerType, b.inputTriggerCount, timing);
            if (status != CBW_OK)
                return status;
            return inputQueueFor(b.loadedQueue, firstChannel, timing->channels, range, &queue);
        },
        [&](SimBoard &b, SimTicks now, const ScanTiming &timing) {
            b.input.begin(now, timing, queue, buffer, (options & CBW_OPT_SCALEDATA) != 0);
        });
}

int cbAOutScan(int board, int firstChannel, int lastChannel, int32_t count,
               int32_t *rate, int range, void *buffer, int32_t options)
{
    return startScan(board, CBW_FUNCTION_AOUT, rate, buffer, options,
        [&](SimBoard &b, ScanTiming *timing) {
            /* the outputs of a point change together, at the point's time */
            int status = planScan(outputLimits, firstChannel, lastChannel, count, *rate,
                                  options | CBW_OPT_BURST,
                                  b.triggerType, b.outputTriggerCount, timing);
            if (status != CBW_OK)
                return status;
            return range == CBW_RANGE_BIP10V ? CBW_OK : CBW_ERR_BAD_RANGE;
        },
        [&](SimBoard &b, SimTicks now, const ScanTiming &timing) {
            b.output.begin(now, timing, firstChannel, static_cast<const uint16_t *>(buffer));
        });
}

int cbGetIOStatus(int board, int16_t *status, int32_t *count, int32_t *index, int function)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (!status || !count || !index)
        return CBW_ERR_NULL_POINTER;
    const ScanSchedule *scan = scheduleOf(access.board(), function);
    if (!scan)
        return CBW_ERR_BAD_FUNCTION;
    *status = scan->running() ? 1 : 0;
    *count = (int32_t)(scan->count() & INT32_MAX);      /* a long continuous scan wraps to 0 */
    *index = (int32_t)scan->lastIndex();
    return CBW_OK;
}

int cbStopIOBackground(int board, int function)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    ScanSchedule *scan = scheduleOf(access.board(), function);
    if (!scan)
        return CBW_ERR_BAD_FUNCTION;
    scan->stop();
    return CBW_OK;
}
