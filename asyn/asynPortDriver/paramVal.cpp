/*
 * Sets up a parameter with no value yet and prints one as a single report line. report() takes the
 * type's name from typeName() and uses the type again to choose the member to print, since each
 * scalar type has a value member of its own.
 */
#include <stdio.h>

#include "paramVal.h"

// The numbers start at 0 and sval empty, so only defined tells a parameter never set from one set
// to 0.
paramVal::paramVal(const char *name, asynParamType type)
    : name(name), type(type), defined(false), changed(false), status(asynSuccess),
      alarmStatus(0), alarmSeverity(0), ival(0), uival(0), dval(0.0),
      risingMask(0), fallingMask(0), callbackMask(0)
{
}

const char *paramVal::typeName(asynParamType type)
{
    // Indexed by the enum's number, so the order here must follow asynParamType; a type inserted
    // there needs its name at the same place.
    static const char *const names[] = {
        "asynParamTypeUndefined", "asynParamInt32", "asynParamInt64", "asynParamUInt32Digital",
        "asynParamFloat64", "asynParamOctet", "asynParamInt8Array", "asynParamInt16Array",
        "asynParamInt32Array", "asynParamInt64Array", "asynParamFloat32Array",
        "asynParamFloat64Array", "asynParamGenericPointer"
    };
    int i = (int)type;
    return (i >= 0 && i < (int)(sizeof names / sizeof names[0])) ? names[i] : "asynParamTypeUnknown";
}

void paramVal::report(FILE *fp, int index) const
{
    fprintf(fp, "Parameter %d type=%s, name=%s, ", index, typeName(type), name.c_str());
    if (!defined) {
        if (type == asynParamInt32 || type == asynParamUInt32Digital ||
            type == asynParamFloat64 || type == asynParamOctet)
            fprintf(fp, "value is undefined");
        else
            fprintf(fp, "values are passed by callbacks only");
    } else {
        switch (type) {
        case asynParamInt32:
            fprintf(fp, "value=%d", (int)ival);
            break;
        case asynParamUInt32Digital:
            fprintf(fp, "value=0x%x, risingMask=0x%x, fallingMask=0x%x, callbackMask=0x%x",
                    (unsigned)uival, (unsigned)risingMask, (unsigned)fallingMask, (unsigned)callbackMask);
            break;
        case asynParamFloat64:
            fprintf(fp, "value=%g", dval);
            break;
        case asynParamOctet:
            fprintf(fp, "value=%s", sval.c_str());
            break;
        // Other types print no value even when defined; the line still ends with the status fields
        // below.
        default:
            break;
        }
    }
    fprintf(fp, ", status=%d, alarmStatus=%d, alarmSeverity=%d\n", (int)status, alarmStatus, alarmSeverity);
}
