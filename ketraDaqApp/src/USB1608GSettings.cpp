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
