/* simBoard.cpp - bringing a simulated board up to the present. */
#include "simBoard.h"

/* All outputs at 0 V, all bits inputs, counters 0, nothing running. */
SimBoard::SimBoard()
    : inputTriggerCount(0), outputTriggerCount(0), last_(0)
{
    outputVolts[0] = outputVolts[1] = 0.0;
    loadedQueue.count = 0;
    triggerType = CBW_TRIG_RISING_EDGE;
}

void SimBoard::advanceTo(SimTicks now)
{
    if (now < last_)
        now = last_;
    counters.count(0, timer.edgesIn(true, last_, now));
    transferValues(now);
    last_ = now;
}

/* Input values in time order; before each, the output values due by then, so
 * the loopback channels see the outputs of that moment. Values that a wrapping
 * buffer would overwrite anyway are skipped, not computed. */
void SimBoard::transferValues(SimTicks now)
{
    ScanSchedule &in = input.schedule();
    ScanSchedule &out = output.schedule();
    int64_t budget = kMaxValuesPerAdvance;
    in.skipAhead(now, in.total(), timer);
    for (;;) {
        SimTicks inputDue = in.nextValue(timer);
        SimTicks limit = inputDue < now ? inputDue : now;
        out.skipAhead(limit, out.channels(), timer);
        SimTicks outputDue;
        while (budget > 0 && (outputDue = out.nextValue(timer)) <= limit) {
            output.takeValue(outputDue, timer, outputVolts);
            budget--;
        }
        if (budget <= 0)
            return;
        if (inputDue > now) {
            in.settle(now, timer);
            out.settle(now, timer);
            return;
        }
        input.takeValue(inputDue, timer, outputVolts);
        budget--;
    }
}

void SimBoard::startTimer(SimTicks now, const PulseSettings &settings, int64_t count, int idleState)
{
    if (timer.start(now, settings, count, idleState))
        counters.count(0, 1);
}

void SimBoard::stopTimer(SimTicks now)
{
    if (timer.stop(now))
        counters.count(0, 1);
}

int SimBoard::configureBit(int bit, int direction)
{
    bool bit0Rose = false;
    int status = digital.configure(bit, direction, &bit0Rose);
    if (bit0Rose)
        counters.count(1, 1);
    return status;
}

int SimBoard::driveBit(int bit, int level)
{
    bool bit0Rose = false;
    int status = digital.drive(bit, level, &bit0Rose);
    if (bit0Rose)
        counters.count(1, 1);
    return status;
}
