/* The parameters of one address: created by name, indexed from 0 in creation order, each
 * with its value, status and alarm, and the set of parameters changed since they were
 * last published (in the order of their first change). */
#ifndef paramList_H
#define paramList_H

#include <stdio.h>
#include <string>
#include <deque>
#include <vector>
#include <epicsTypes.h>
#include <asynDriver.h>
#include <asynUInt32Digital.h>
#include "asynParamType.h"
#include "paramVal.h"

/* True if a get with this status returned a value: success, or the status stored with the parameter */
inline bool getReturnedValue(asynStatus status)
{
    return status != asynParamBadIndex && status != asynParamWrongType &&
           status != asynParamInvalidList && status != asynParamUndefined;
}

class paramList {
public:
    /* asynError if a parameter of that name (compared without case) exists; *index is then its index */
    asynStatus create(const char *name, asynParamType type, int *index);
    /* asynParamNotFound (and *index = -1) if there is none */
    asynStatus find(const char *name, int *index) const;
    int size() const { return (int)vals.size(); }
    bool validIndex(int index) const { return index >= 0 && index < size(); }
    /* Valid indexes only */
    const paramVal &at(int index) const { return vals[index]; }

    asynStatus getName(int index, const char **name) const;
    asynStatus getType(int index, asynParamType *type) const;

    /* Sets mark the parameter changed if its value changed or it was undefined */
    asynStatus setInteger(int index, epicsInt32 value);
    asynStatus setDouble(int index, epicsFloat64 value);
    asynStatus setString(int index, const std::string &value);
    /* Bits under valueMask take value; changed bits and interruptMask are published */
    asynStatus setUInt32(int index, epicsUInt32 value, epicsUInt32 valueMask, epicsUInt32 interruptMask);

    /* Gets leave *value alone unless the parameter is defined, and then return its status */
    asynStatus getInteger(int index, epicsInt32 *value) const;
    asynStatus getDouble(int index, epicsFloat64 *value) const;
    asynStatus getString(int index, std::string &value) const;
    asynStatus getUInt32(int index, epicsUInt32 *value, epicsUInt32 mask) const;

    asynStatus setStatus(int index, asynStatus status);
    asynStatus getStatus(int index, asynStatus *status) const;
    asynStatus setAlarmStatus(int index, int alarmStatus);
    asynStatus getAlarmStatus(int index, int *alarmStatus) const;
    asynStatus setAlarmSeverity(int index, int alarmSeverity);
    asynStatus getAlarmSeverity(int index, int *alarmSeverity) const;

    asynStatus setUInt32Interrupt(int index, epicsUInt32 mask, interruptReason reason);
    asynStatus clearUInt32Interrupt(int index, epicsUInt32 mask);
    asynStatus getUInt32Interrupt(int index, epicsUInt32 *mask, interruptReason reason) const;

    bool hasChanges() const { return !changedOrder.empty(); }
    /* Copies the changed set into indexes (in order of first change) and empties it */
    void takeChanged(std::vector<int> &indexes);
    /* Bits of a UInt32Digital parameter to publish; reading them resets them */
    epicsUInt32 takeCallbackMask(int index);

    void report(FILE *fp, int details) const;

private:
    asynStatus lookup(int index, asynParamType type, paramVal **pp);
    asynStatus lookup(int index, asynParamType type, const paramVal **pp) const;
    void markChanged(int index);
    template <typename T> asynStatus setValue(int index, asynParamType type, T paramVal::*member, const T &value);
    template <typename T> asynStatus getValue(int index, asynParamType type, T paramVal::*member, T *value) const;
    template <typename T> asynStatus setState(int index, T paramVal::*member, T value);
    template <typename T> asynStatus getState(int index, T paramVal::*member, T *value) const;

    std::deque<paramVal> vals;          /* a deque: names handed out stay valid as parameters are added */
    std::vector<int> changedOrder;
};

#endif /* paramList_H */
