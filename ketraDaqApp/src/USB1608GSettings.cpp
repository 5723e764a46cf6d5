/* USB1608GSettings.cpp - reads of settings that no record may have written yet.
 * A parameter without a value reads as an error, and frameworks differ in what they
 * leave in the variable then (untouched, or 0), so the read's status decides here,
 * never the variable. */
#include "USB1608G.h"

static const char *driverName = "USB1608G";

epicsInt32 USB1608G::intSetting(int list, int index, epicsInt32 fallback)
{
    epicsInt32 value;
    return getIntegerParam(list, index, &value) == asynSuccess ? value : fallback;
}

double USB1608G::doubleSetting(int index, double fallback)
{
    double value;
    return getDoubleParam(index, &value) == asynSuccess ? value : fallback;
}

/* A setting a start cannot do without refuses it, named in the message */
void USB1608G::refuseUnset(const char *functionName, int index)
{
    const char *name = "?";
    getParamName(index, &name);
    refuse("%s:%s: ERROR %s has no value\n", driverName, functionName, name);
}

bool USB1608G::requiredSetting(const char *functionName, int index, epicsInt32 *value)
{
    if (getIntegerParam(index, value) == asynSuccess)
        return true;
    refuseUnset(functionName, index);
    return false;
}

bool USB1608G::requiredSetting(const char *functionName, int index, double *value)
{
    if (getDoubleParam(index, value) == asynSuccess)
        return true;
    refuseUnset(functionName, index);
    return false;
}

bool USB1608G::hasValue(asynStatus read, const char *functionName, int channel, const char *setting)
{
    if (read == asynSuccess)
        return true;
    refuse("%s:%s: ERROR channel %d: %s has no value\n", driverName, functionName, channel, setting);
    return false;
}

int32_t USB1608G::switchedOptions(int32_t options, const OptionSwitch *switches, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (intSetting(0, this->*switches[i].index, 0))
            options |= switches[i].bit;
    return options;
}

int USB1608G::pointCount(int index, int capacity)
{
    epicsInt32 count = intSetting(0, index, 0);
    return count < 0 ? 0 : count > capacity ? capacity : count;
}
