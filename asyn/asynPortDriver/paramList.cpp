#include <stdio.h>
#include <epicsString.h>

#include "paramList.h"

asynStatus paramList::create(const char *name, asynParamType type, int *index)
{
    if (find(name, index) == asynSuccess)
        return asynError;
    vals.push_back(paramVal(name, type));
    changedOrder.reserve(vals.size());
    *index = size() - 1;
    return asynSuccess;
}

// Searches from the front, so the cost grows with the number of parameters; code that runs often
// should keep the index. name must not be null.
asynStatus paramList::find(const char *name, int *index) const
{
    for (int i = 0; i < size(); i++) {
        if (epicsStrCaseCmp(vals[i].name.c_str(), name) == 0) {
            *index = i;
            return asynSuccess;
        }
    }
    *index = -1;
    return asynParamNotFound;
}

/* The parameter at index, if it has the type asked for (asynParamNotDefined: any type) */
asynStatus paramList::lookup(int index, asynParamType type, const paramVal **pp) const
{
    // The index test has to precede the type test, which already reads vals[index].
    if (!validIndex(index))
        return asynParamBadIndex;
    if (type != asynParamNotDefined && vals[index].type != type)
        return asynParamWrongType;
    *pp = &vals[index];
    return asynSuccess;
}

asynStatus paramList::lookup(int index, asynParamType type, paramVal **pp)
{
    const paramVal *p;
    // The cast to const selects the other overload, which holds the checks; without it this one
    // would call itself. Dropping const again is allowed because this object is not const.
    asynStatus status = static_cast<const paramList *>(this)->lookup(index, type, &p);
    if (status == asynSuccess)
        *pp = const_cast<paramVal *>(p);
    return status;
}

asynStatus paramList::getName(int index, const char **name) const
{
    const paramVal *p;
    asynStatus status = lookup(index, asynParamNotDefined, &p);
    if (status == asynSuccess)
        *name = p->name.c_str();
    return status;
}

asynStatus paramList::getType(int index, asynParamType *type) const
{
    const paramVal *p;
    asynStatus status = lookup(index, asynParamNotDefined, &p);
    if (status == asynSuccess)
        *type = p->type;
    return status;
}

// The flag keeps an index from entering changedOrder twice: changing parameters 3, 1 and 3 again
// gives 3, 1. The index must have been checked already.
void paramList::markChanged(int index)
{
    if (!vals[index].changed) {
        vals[index].changed = true;
        changedOrder.push_back(index);
    }
}

template <typename T>
asynStatus paramList::setValue(int index, asynParamType type, T paramVal::*member, const T &value)
{
    paramVal *p;
    asynStatus status = lookup(index, type, &p);
    if (status != asynSuccess)
        return status;
    // The first set counts as a change whatever the field held, so a first value of 0 is published
    // too. A NaN differs from itself, so setting NaN marks the parameter changed each time.
    if (!p->defined || p->*member != value) {
        p->*member = value;
        p->defined = true;
        markChanged(index);
    }
    return asynSuccess;
}

template <typename T>
asynStatus paramList::getValue(int index, asynParamType type, T paramVal::*member, T *value) const
{
    const paramVal *p;
    asynStatus status = lookup(index, type, &p);
    if (status != asynSuccess)
        return status;
    // Checked before *value is written, so the caller's variable keeps its content for a parameter
    // that was never set.
    if (!p->defined)
        return asynParamUndefined;
    *value = p->*member;
    // The stored status goes out with the value, so a result other than asynSuccess can still come
    // with valid data.
    return p->status;
}

asynStatus paramList::setInteger(int index, epicsInt32 value)
{
    return setValue(index, asynParamInt32, &paramVal::ival, value);
}

asynStatus paramList::setDouble(int index, epicsFloat64 value)
{
    return setValue(index, asynParamFloat64, &paramVal::dval, value);
}

asynStatus paramList::setString(int index, const std::string &value)
{
    return setValue(index, asynParamOctet, &paramVal::sval, value);
}

asynStatus paramList::getInteger(int index, epicsInt32 *value) const
{
    return getValue(index, asynParamInt32, &paramVal::ival, value);
}

asynStatus paramList::getDouble(int index, epicsFloat64 *value) const
{
    return getValue(index, asynParamFloat64, &paramVal::dval, value);
}

asynStatus paramList::getString(int index, std::string &value) const
{
    return getValue(index, asynParamOctet, &paramVal::sval, &value);
}

asynStatus paramList::setUInt32(int index, epicsUInt32 value, epicsUInt32 valueMask, epicsUInt32 interruptMask)
{
    paramVal *p;
    asynStatus status = lookup(index, asynParamUInt32Digital, &p);
    if (status != asynSuccess)
        return status;
    // Bits outside valueMask keep their state: with uival 0xF0, value 0x3C and valueMask 0x0F this
    // gives 0xF0 | 0x0C = 0xFC, and the changed bits are 0x0C.
    epicsUInt32 newValue = (p->uival & ~valueMask) | (value & valueMask);
    /* Bits defined for the first time count as changed, so that their first value is published */
    epicsUInt32 changedBits = (p->uival ^ newValue) | (p->defined ? 0 : valueMask);
    // Bits pile up over several sets until takeCallbackMask reads them, so a bit that goes up and
    // down again between two publications is still published.
    p->callbackMask |= changedBits | interruptMask;
    // A non-zero interruptMask marks the parameter even if no bit changed, since its bits would
    // otherwise wait for the next real change.
    if (!p->defined || changedBits || interruptMask)
        markChanged(index);
    p->uival = newValue;
    p->defined = true;
    return asynSuccess;
}

// Has its own body instead of using getValue because the result is masked; the undefined and
// stored-status rules are the same.
asynStatus paramList::getUInt32(int index, epicsUInt32 *value, epicsUInt32 mask) const
{
    const paramVal *p;
    asynStatus status = lookup(index, asynParamUInt32Digital, &p);
    if (status != asynSuccess)
        return status;
    if (!p->defined)
        return asynParamUndefined;
    *value = p->uival & mask;
    return p->status;
}

/* Status and alarm changes are published like value changes; a UInt32Digital
 * parameter then publishes all its bits */
template <typename T>
asynStatus paramList::setState(int index, T paramVal::*member, T value)
{
    paramVal *p;
    asynStatus status = lookup(index, asynParamNotDefined, &p);
    if (status != asynSuccess)
        return status;
    // defined is left alone: a status or alarm can be stored and marked changed before the first
    // value, and value gets still return asynParamUndefined.
    if (p->*member != value) {
        p->*member = value;
        markChanged(index);
        // Such a change alters no value bits, and a UInt32Digital user is called only if its mask
        // meets the published bits, so all of them are set.
        if (p->type == asynParamUInt32Digital)
            p->callbackMask = 0xFFFFFFFF;
    }
    return asynSuccess;
}

// Does not look at defined, so status and alarm can be read before any value is set.
template <typename T>
asynStatus paramList::getState(int index, T paramVal::*member, T *value) const
{
    const paramVal *p;
    asynStatus status = lookup(index, asynParamNotDefined, &p);
    if (status == asynSuccess)
        *value = p->*member;
    return status;
}

asynStatus paramList::setStatus(int index, asynStatus status)
{
    return setState(index, &paramVal::status, status);
}

asynStatus paramList::getStatus(int index, asynStatus *status) const
{
    return getState(index, &paramVal::status, status);
}

asynStatus paramList::setAlarmStatus(int index, int alarmStatus)
{
    return setState(index, &paramVal::alarmStatus, alarmStatus);
}

asynStatus paramList::getAlarmStatus(int index, int *alarmStatus) const
{
    return getState(index, &paramVal::alarmStatus, alarmStatus);
}

asynStatus paramList::setAlarmSeverity(int index, int alarmSeverity)
{
    return setState(index, &paramVal::alarmSeverity, alarmSeverity);
}

asynStatus paramList::getAlarmSeverity(int index, int *alarmSeverity) const
{
    return getState(index, &paramVal::alarmSeverity, alarmSeverity);
}

// Replaces the mask instead of adding to it: setting 0x01 and then 0x02 for the same transition
// leaves 0x02. interruptOnBoth overwrites both masks.
asynStatus paramList::setUInt32Interrupt(int index, epicsUInt32 mask, interruptReason reason)
{
    paramVal *p;
    asynStatus status = lookup(index, asynParamUInt32Digital, &p);
    if (status != asynSuccess)
        return status;
    switch (reason) {
    case interruptOnZeroToOne: p->risingMask = mask; break;
    case interruptOnOneToZero: p->fallingMask = mask; break;
    case interruptOnBoth: p->risingMask = p->fallingMask = mask; break;
    default: return asynError;
    }
    return asynSuccess;
}

asynStatus paramList::clearUInt32Interrupt(int index, epicsUInt32 mask)
{
    paramVal *p;
    asynStatus status = lookup(index, asynParamUInt32Digital, &p);
    if (status != asynSuccess)
        return status;
    // Only the named bits go: a mask of 0x0F cleared with 0x03 becomes 0x0C.
    p->risingMask &= ~mask;
    p->fallingMask &= ~mask;
    return asynSuccess;
}

asynStatus paramList::getUInt32Interrupt(int index, epicsUInt32 *mask, interruptReason reason) const
{
    const paramVal *p;
    asynStatus status = lookup(index, asynParamUInt32Digital, &p);
    if (status != asynSuccess)
        return status;
    switch (reason) {
    case interruptOnZeroToOne: *mask = p->risingMask; break;
    case interruptOnOneToZero: *mask = p->fallingMask; break;
    // A rising mask of 0x01 and a falling mask of 0x02 give 0x03, which does not show which
    // transition a bit belongs to.
    case interruptOnBoth: *mask = p->risingMask | p->fallingMask; break;
    default: return asynError;
    }
    return asynSuccess;
}

void paramList::takeChanged(std::vector<int> &indexes)
{
    indexes.assign(changedOrder.begin(), changedOrder.end());
    changedOrder.clear();   /* keeps its room, sized as parameters are created */
    for (size_t i = 0; i < indexes.size(); i++)
        vals[indexes[i]].changed = false;
}

// Checks neither index nor type. A second call returns 0 until another set or state change adds
// bits.
epicsUInt32 paramList::takeCallbackMask(int index)
{
    epicsUInt32 mask = vals[index].callbackMask;
    vals[index].callbackMask = 0;
    return mask;
}

void paramList::report(FILE *fp, int details) const
{
    fprintf(fp, "Number of parameters is: %d\n", size());
    for (int i = 0; details >= 1 && i < size(); i++)
        vals[i].report(fp, i);
}
