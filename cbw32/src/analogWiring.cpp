/* analogWiring.cpp - the loopback of the outputs and the test signals. */
#include <math.h>

#include "cbw32.h"
#include "analogWiring.h"

double inputChannelVolts(int channel, SimTicks t, const double outputVolts[2])
{
    if (channel < CBW_NUM_AO_CHANNELS)
        return outputVolts[channel];
    /* The phase is reduced in integers, so a late time loses no precision. */
    SimTicks cycleTicks = (t % kTicksPerSecond) * (10 * channel) % kTicksPerSecond;
    double phase = 2.0 * M_PI * (double)cycleTicks / (double)kTicksPerSecond;
    return 0.25 * (channel - 8) + sin(phase);
}
