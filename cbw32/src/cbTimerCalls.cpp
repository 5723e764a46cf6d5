/* cbTimerCalls.cpp - the pulse timer, the trigger type and the trigger counts. */
#include "cbw32.h"
#include "pacer.h"
#include "boardRegistry.h"

// Starts and stops the pulse timer and stores the trigger type and trigger counts on the board.
// The trigger settings have no effect at the moment they are set: a scan start copies them into
// its timing, so they must be in place before the scan is started.
int cbPulseOutStart(int board, int timer, double *frequency, double *dutyCycle,
                    int32_t count, double *delay, int idleState, int32_t options)
{
    (void)options;      /* no options on this board */
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (timer != CBW_TIMER_0)
        return CBW_ERR_BAD_TIMER;
    if (!frequency || !dutyCycle || !delay)
        return CBW_ERR_NULL_POINTER;
    if (count < 0)
        return CBW_ERR_BAD_COUNT;
    if (idleState != CBW_IDLE_LOW && idleState != CBW_IDLE_HIGH)
        return CBW_ERR_BAD_VALUE;
    // The request is turned into settings the timer can hold, and the values written back are
    // computed from those settings. When quantisePulse refuses, the timer and the caller's three
    // values stay unchanged.
    PulseSettings settings;
    int status = quantisePulse(*frequency, *dutyCycle, *delay, &settings);
    if (status != CBW_OK)
        return status;
    access.board().startTimer(access.now(), settings, count, idleState);
    *frequency = pulseFrequency(settings);
    *dutyCycle = pulseDutyCycle(settings);
    *delay = pulseDelay(settings);
    return CBW_OK;
}

int cbPulseOutStop(int board, int timer)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (timer != CBW_TIMER_0)
        return CBW_ERR_BAD_TIMER;
    access.board().stopTimer(access.now());
    return CBW_OK;
}

int cbSetTrigger(int board, int type, int32_t lowThreshold, int32_t highThreshold)
{
    (void)lowThreshold;     /* digital trigger: no thresholds */
    (void)highThreshold;
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    // The four type codes run from 1 to 4 without a gap, so comparing with the two ends is enough.
    if (type < CBW_TRIG_RISING_EDGE || type > CBW_TRIG_LOW_LEVEL)
        return CBW_ERR_BAD_TRIGGER;
    access.board().triggerType = type;
    return CBW_OK;
}

int cbSetConfig(int infoType, int board, int device, int item, int32_t value)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (infoType != CBW_CONFIG_BOARD || device != 0)
        return CBW_ERR_BAD_CONFIG;
    // Tested before the item, so a negative value with an unknown item gives CBW_ERR_BAD_COUNT.
    // The count is stored as given and rounded at the scan start, where 5 values over 2 channels
    // become 6.
    if (value < 0)
        return CBW_ERR_BAD_COUNT;
    switch (item) {
    case CBW_CONFIG_AIN_TRIGGER_COUNT:  access.board().inputTriggerCount = value; return CBW_OK;
    case CBW_CONFIG_AOUT_TRIGGER_COUNT: access.board().outputTriggerCount = value; return CBW_OK;
    default:                            return CBW_ERR_BAD_CONFIG;
    }
}
