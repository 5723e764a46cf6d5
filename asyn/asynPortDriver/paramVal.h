/* One parameter of a parameter list: its name, type, value and the state published with it. */
#ifndef paramVal_H
#define paramVal_H

#include <stdio.h>
#include <string>
#include <epicsTypes.h>
#include <asynDriver.h>
#include "asynParamType.h"

struct paramVal {
    paramVal(const char *name, asynParamType type);

    /* Printable name of a type ("asynParamInt32", ...) */
    static const char *typeName(asynParamType type);
    /* One report line; values are shown only once defined */
    void report(FILE *fp, int index) const;

    std::string name;
    asynParamType type;
    bool defined;         /* a value has been set */
    bool changed;         /* listed in the changed set of its list */
    asynStatus status;    /* returned by gets and passed to interrupt users */
    int alarmStatus;
    int alarmSeverity;

    epicsInt32 ival;
    epicsUInt32 uival;
    epicsFloat64 dval;
    std::string sval;

    /* UInt32Digital: interrupt masks kept for the driver, and the bits to publish */
    epicsUInt32 risingMask;
    epicsUInt32 fallingMask;
    epicsUInt32 callbackMask;
};

#endif /* paramVal_H */
