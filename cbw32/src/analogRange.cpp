/* analogRange.cpp - range spans and the 16-bit quantisation. */
#include <math.h>

#include "cbw32.h"
#include "analogRange.h"

// Converts between volts and 16-bit counts over a span of plus or minus full scale. An unknown
// range code gives full scale 0.
double rangeFullScale(int range)
{
    switch (range) {
    case CBW_RANGE_BIP10V: return 10.0;
    case CBW_RANGE_BIP5V:  return 5.0;
    case CBW_RANGE_BIP2V:  return 2.0;
    case CBW_RANGE_BIP1V:  return 1.0;
    default:               return 0.0;
    }
}

uint16_t voltsToCount(double volts, double fullScale)
{
    if (!(volts > -fullScale))      /* also a voltage that is not a number */
        return 0;
    if (volts >= fullScale)
        return CBW_MAX_COUNT;
    // Adding 0.5 before floor rounds to nearest: 0 V at full scale 10 gives 32767.5 + 0.5, so
    // count 32768.
    return (uint16_t)floor((volts + fullScale) / (2.0 * fullScale) * CBW_MAX_COUNT + 0.5);
}

double outputCountToVolts(uint16_t count)
{
    return countToVolts(count, 10.0);
}

double countToVolts(uint16_t count, double fullScale)
{
    return count * (2.0 * fullScale) / CBW_MAX_COUNT - fullScale;
}
