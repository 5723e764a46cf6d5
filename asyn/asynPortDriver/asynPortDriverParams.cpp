/* asynPortDriver: the parameter library's operations, by list (address) and on list 0.
 * Every failure is reported through reportSetParamErrors / reportGetParamErrors. */
#include <string.h>

#include "asynPortDriver.h"
#include "paramList.h"

// Gives a port driver typed access to its parameter lists, one list per address. Overloads without
// a list argument forward to list 0, except createParam, which goes through all maxAddr lists. The
// value, status, alarm and interrupt-mask methods fetch their list with paramsOf and hand a lambda
// to reportedSet or reportedGet, which run it through onList, pass the status to the matching
// report method and return it unchanged. A set only stores and marks the parameter changed in its
// list; no interrupt user is called from here.
static const char *driverName = "asynPortDriver";

namespace {

/* Runs op on the list, or fails with asynParamInvalidList */
template <typename Op> asynStatus onList(paramList *params, Op op)
{
    // op has finished when this returns, so the lambdas below can capture their arguments by
    // reference.
    return params ? op(*params) : asynParamInvalidList;
}

// Gives the list's own codes a short phrase. Any other status, such as the asynError that
// setStringParam reports for a null value, gets asynManager's text.
const char *paramErrorText(asynStatus status)
{
    switch (status) {
    case asynParamBadIndex: return "bad index";
    case asynParamWrongType: return "wrong type";
    case asynParamInvalidList: return "invalid list";
    default: return pasynManager->strStatus(status);
    }
}

// A pointer to member lets one template serve sets and gets, which differ only in how a failure is
// graded and worded.
typedef void (asynPortDriver::*errorReport)(asynStatus status, int index, int list, const char *functionName);

/* Runs a set or get on the list and passes its status to the report */
template <typename Op>
asynStatus reported(asynPortDriver &driver, errorReport report, paramList *params, int list, int index,
                    const char *functionName, Op op)
{
    // The report is called on success too, so a report method used here must stay silent for
    // asynSuccess.
    asynStatus status = onList(params, op);
    (driver.*report)(status, index, list, functionName);
    return status;
}

template <typename Op>
asynStatus reportedSet(asynPortDriver &driver, paramList *params, int list, int index, const char *functionName,
                       Op op)
{
    return reported(driver, &asynPortDriver::reportSetParamErrors, params, list, index, functionName, op);
}

template <typename Op>
asynStatus reportedGet(asynPortDriver &driver, paramList *params, int list, int index, const char *functionName,
                       Op op)
{
    return reported(driver, &asynPortDriver::reportGetParamErrors, params, list, index, functionName, op);
}

} /* namespace */

// Unlike the get report, this treats every status but asynSuccess as an error, because a set never
// returns the status stored with a parameter.
void asynPortDriver::reportSetParamErrors(asynStatus status, int index, int list, const char *functionName)
{
    if (status == asynSuccess)
        return;
    asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port=%s error setting parameter %d in list %d, %s\n",
              driverName, functionName, portName, index, list, paramErrorText(status));
}

/* Statuses a driver stored with setParamStatus are not errors of the get; an undefined
 * value is normal before the first set, so it is only a flow message */
void asynPortDriver::reportGetParamErrors(asynStatus status, int index, int list, const char *functionName)
{
    switch (status) {
    case asynParamBadIndex:
    case asynParamWrongType:
    case asynParamInvalidList:
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port=%s error getting parameter %d in list %d, %s\n",
                  driverName, functionName, portName, index, list, paramErrorText(status));
        break;
    case asynParamUndefined:
        asynPrint(pasynUserSelf, ASYN_TRACE_FLOW, "%s:%s: port=%s parameter %d in list %d is undefined\n",
                  driverName, functionName, portName, index, list);
        break;
    // asynSuccess ends here as well, so a get that works prints nothing.
    default:
        break;
    }
}

/* The same name gets the same index on every list, since all lists are built alike */
asynStatus asynPortDriver::createParam(const char *name, asynParamType type, int *index)
{
    // Stops at the first list that fails and turns the cause into asynError; lists already handled
    // keep the new parameter. Every pass writes *index, so equal indexes depend on no list having
    // had parameters added on its own through the overload below.
    for (int list = 0; list < maxAddr; list++) {
        asynStatus status = createParam(list, name, type, index);
        if (status != asynSuccess)
            return asynError;
    }
    return asynSuccess;
}

// Adds the parameter to one list only. If the name is already there, the list's create still fills
// *index with the existing parameter's index: after "A" and "B" got 0 and 1, creating "a" fails
// and leaves *index at 0.
asynStatus asynPortDriver::createParam(int list, const char *name, asynParamType type, int *index)
{
    static const char *functionName = "createParam";
    // Tested before the list is touched, because create compares the name as a C string and writes
    // through index without looking at either.
    if (!name || !index) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port=%s missing name or index\n",
                  driverName, functionName, portName);
        return asynError;
    }
    asynStatus status = checkList(list, functionName);
    if (status != asynSuccess)
        return status;
    status = params[list]->create(name, type, index);
    if (status != asynSuccess)
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR,
                  "%s:%s: port=%s error adding parameter %s to list %d, parameter already exists.\n",
                  driverName, functionName, portName, name, list);
    return status;
}

asynStatus asynPortDriver::getNumParams(int *numParams)
{
    return getNumParams(0, numParams);
}

// *numParams is left as it was when the list is refused, so look at the status before using it.
asynStatus asynPortDriver::getNumParams(int list, int *numParams)
{
    asynStatus status = checkList(list, "getNumParams");
    if (status == asynSuccess)
        *numParams = params[list]->size();
    return status;
}

asynStatus asynPortDriver::findParam(const char *name, int *index)
{
    return findParam(0, name, index);
}

// A name that is not found sets *index to -1, but a refused list returns before *index is written.
// The comparison ignores case.
asynStatus asynPortDriver::findParam(int list, const char *name, int *index)
{
    asynStatus status = checkList(list, "findParam");
    if (status != asynSuccess)
        return status;
    // The list's find needs a real string, so a null name is answered here in the same way as an
    // unknown one.
    if (!name) {
        *index = -1;
        return asynParamNotFound;
    }
    return params[list]->find(name, index);
}

asynStatus asynPortDriver::getParamName(int index, const char **name)
{
    return getParamName(0, index, name);
}

// Hands out a pointer to the list's own string, which the caller must neither free nor modify. A
// failure is only returned, without a trace message, and *name then stays untouched.
asynStatus asynPortDriver::getParamName(int list, int index, const char **name)
{
    return onList(paramsOf(list), [&](paramList &p) { return p.getName(index, name); });
}

asynStatus asynPortDriver::getParamType(int index, asynParamType *type)
{
    return getParamType(0, index, type);
}

// Works on an undefined parameter too, since the type is fixed at creation. Like getParamName, it
// returns a failure without printing it.
asynStatus asynPortDriver::getParamType(int list, int index, asynParamType *type)
{
    return onList(paramsOf(list), [&](paramList &p) { return p.getType(index, type); });
}

asynStatus asynPortDriver::setParamStatus(int index, asynStatus status)
{
    return setParamStatus(0, index, status);
}

// The stored status becomes the return value of later value gets: after storing asynTimeout,
// getIntegerParam on a defined parameter fills in the value and returns asynTimeout. Storing a
// different status also marks the parameter changed, even if its value stays the same.
asynStatus asynPortDriver::setParamStatus(int list, int index, asynStatus status)
{
    return reportedSet(*this, paramsOf(list), list, index, "setParamStatus",
        [&](paramList &p) { return p.setStatus(index, status); });
}

asynStatus asynPortDriver::getParamStatus(int index, asynStatus *status)
{
    return getParamStatus(0, index, status);
}

// Two statuses are in play: the return value tells whether the parameter was found, *status
// receives what setParamStatus stored. An undefined parameter is no failure here.
asynStatus asynPortDriver::getParamStatus(int list, int index, asynStatus *status)
{
    return reportedGet(*this, paramsOf(list), list, index, "getParamStatus",
        [&](paramList &p) { return p.getStatus(index, status); });
}

asynStatus asynPortDriver::setParamAlarmStatus(int index, int status)
{
    return setParamAlarmStatus(0, index, status);
}

// Accepts a parameter of any type. A new alarm status alone is enough to mark the parameter
// changed; repeating the old one does nothing.
asynStatus asynPortDriver::setParamAlarmStatus(int list, int index, int status)
{
    return reportedSet(*this, paramsOf(list), list, index, "setParamAlarmStatus",
        [&](paramList &p) { return p.setAlarmStatus(index, status); });
}

asynStatus asynPortDriver::getParamAlarmStatus(int index, int *status)
{
    return getParamAlarmStatus(0, index, status);
}

asynStatus asynPortDriver::getParamAlarmStatus(int list, int index, int *status)
{
    return reportedGet(*this, paramsOf(list), list, index, "getParamAlarmStatus",
        [&](paramList &p) { return p.getAlarmStatus(index, status); });
}

asynStatus asynPortDriver::setParamAlarmSeverity(int index, int severity)
{
    return setParamAlarmSeverity(0, index, severity);
}

// Kept apart from the alarm status: setting one leaves the other as it is, so a driver that
// changes both makes two calls.
asynStatus asynPortDriver::setParamAlarmSeverity(int list, int index, int severity)
{
    return reportedSet(*this, paramsOf(list), list, index, "setParamAlarmSeverity",
        [&](paramList &p) { return p.setAlarmSeverity(index, severity); });
}

asynStatus asynPortDriver::getParamAlarmSeverity(int index, int *severity)
{
    return getParamAlarmSeverity(0, index, severity);
}

asynStatus asynPortDriver::getParamAlarmSeverity(int list, int index, int *severity)
{
    return reportedGet(*this, paramsOf(list), list, index, "getParamAlarmSeverity",
        [&](paramList &p) { return p.getAlarmSeverity(index, severity); });
}

asynStatus asynPortDriver::setIntegerParam(int index, int value)
{
    return setIntegerParam(0, index, value);
}

// The parameter must have been created as asynParamInt32, as nothing is converted between types.
// Setting the value it already holds succeeds without marking it changed.
asynStatus asynPortDriver::setIntegerParam(int list, int index, int value)
{
    return reportedSet(*this, paramsOf(list), list, index, "setIntegerParam",
        [&](paramList &p) { return p.setInteger(index, value); });
}

asynStatus asynPortDriver::setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask)
{
    return setUIntDigitalParam(0, index, value, valueMask, 0);
}

// This overload and the next both take four arguments and are told apart by the second: an int
// selects list and index, an epicsUInt32 selects index and value. Keep the argument types exact,
// or the call may land in the other one.
asynStatus asynPortDriver::setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask)
{
    return setUIntDigitalParam(list, index, value, valueMask, 0);
}

asynStatus asynPortDriver::setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask,
                                               epicsUInt32 interruptMask)
{
    return setUIntDigitalParam(0, index, value, valueMask, interruptMask);
}

// Only bits under valueMask are written. Bits in interruptMask are published even if their value
// did not change; the shorter overloads pass 0 and so publish changed bits only.
asynStatus asynPortDriver::setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask,
                                               epicsUInt32 interruptMask)
{
    return reportedSet(*this, paramsOf(list), list, index, "setUIntDigitalParam",
        [&](paramList &p) { return p.setUInt32(index, value, valueMask, interruptMask); });
}

asynStatus asynPortDriver::setUInt32DigitalInterrupt(int index, epicsUInt32 mask, interruptReason reason)
{
    return setUInt32DigitalInterrupt(0, index, mask, reason);
}

// Stores which bits are of interest for the given transition, replacing the earlier mask for it.
// It does not mark the parameter changed.
asynStatus asynPortDriver::setUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask, interruptReason reason)
{
    return reportedSet(*this, paramsOf(list), list, index, "setUInt32DigitalInterrupt",
        [&](paramList &p) { return p.setUInt32Interrupt(index, mask, reason); });
}

asynStatus asynPortDriver::clearUInt32DigitalInterrupt(int index, epicsUInt32 mask)
{
    return clearUInt32DigitalInterrupt(0, index, mask);
}

// Takes no reason: the bits are removed from both the rising and the falling mask.
asynStatus asynPortDriver::clearUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask)
{
    return reportedSet(*this, paramsOf(list), list, index, "clearUInt32DigitalInterrupt",
        [&](paramList &p) { return p.clearUInt32Interrupt(index, mask); });
}

asynStatus asynPortDriver::getUInt32DigitalInterrupt(int index, epicsUInt32 *mask, interruptReason reason)
{
    return getUInt32DigitalInterrupt(0, index, mask, reason);
}

// For interruptOnBoth the answer is the union of the two masks, so a bit set for just one
// transition is included.
asynStatus asynPortDriver::getUInt32DigitalInterrupt(int list, int index, epicsUInt32 *mask, interruptReason reason)
{
    return reportedGet(*this, paramsOf(list), list, index, "getUInt32DigitalInterrupt",
        [&](paramList &p) { return p.getUInt32Interrupt(index, mask, reason); });
}

asynStatus asynPortDriver::setDoubleParam(int index, double value)
{
    return setDoubleParam(0, index, value);
}

// Needs a parameter created as asynParamFloat64; an integer parameter gives asynParamWrongType.
asynStatus asynPortDriver::setDoubleParam(int list, int index, double value)
{
    return reportedSet(*this, paramsOf(list), list, index, "setDoubleParam",
        [&](paramList &p) { return p.setDouble(index, value); });
}

asynStatus asynPortDriver::setStringParam(int index, const char *value)
{
    return setStringParam(0, index, value);
}

asynStatus asynPortDriver::setStringParam(int list, int index, const char *value)
{
    // Building a std::string from a null pointer is undefined behaviour, so null is turned away
    // first and reported like any other failed set.
    if (!value) {
        reportSetParamErrors(asynError, index, list, "setStringParam");
        return asynError;
    }
    // The explicit std::string selects the overload that does the work; passing value itself would
    // call this method again without end.
    return setStringParam(list, index, std::string(value));
}

asynStatus asynPortDriver::setStringParam(int index, const std::string &value)
{
    return setStringParam(0, index, value);
}

asynStatus asynPortDriver::setStringParam(int list, int index, const std::string &value)
{
    return reportedSet(*this, paramsOf(list), list, index, "setStringParam",
        [&](paramList &p) { return p.setString(index, value); });
}

asynStatus asynPortDriver::getIntegerParam(int index, epicsInt32 *value)
{
    return getIntegerParam(0, index, value);
}

// A status other than asynSuccess does not always mean there is no value, because a stored status
// is returned together with the value. getReturnedValue tells the two cases apart.
asynStatus asynPortDriver::getIntegerParam(int list, int index, epicsInt32 *value)
{
    return reportedGet(*this, paramsOf(list), list, index, "getIntegerParam",
        [&](paramList &p) { return p.getInteger(index, value); });
}

asynStatus asynPortDriver::getUIntDigitalParam(int index, epicsUInt32 *value, epicsUInt32 mask)
{
    return getUIntDigitalParam(0, index, value, mask);
}

// mask limits only the bits handed back: a stored 0xFC read with mask 0x0F gives 0x0C.
asynStatus asynPortDriver::getUIntDigitalParam(int list, int index, epicsUInt32 *value, epicsUInt32 mask)
{
    return reportedGet(*this, paramsOf(list), list, index, "getUIntDigitalParam",
        [&](paramList &p) { return p.getUInt32(index, value, mask); });
}

asynStatus asynPortDriver::getDoubleParam(int index, double *value)
{
    return getDoubleParam(0, index, value);
}

asynStatus asynPortDriver::getDoubleParam(int list, int index, double *value)
{
    return reportedGet(*this, paramsOf(list), list, index, "getDoubleParam",
        [&](paramList &p) { return p.getDouble(index, value); });
}

/* Copies at most maxChars-1 characters and terminates them; nothing when maxChars <= 0 */
asynStatus asynPortDriver::getStringParam(int index, int maxChars, char *value)
{
    return getStringParam(0, index, maxChars, value);
}

asynStatus asynPortDriver::getStringParam(int list, int index, int maxChars, char *value)
{
    std::string text;
    asynStatus status = getStringParam(list, index, text);
    // Testing for asynSuccess would drop the text of a parameter that has a status stored with it.
    // If no value was returned, the buffer is left untouched.
    if (getReturnedValue(status) && maxChars > 0 && value) {
        // One place is kept for the NUL: with maxChars 5 and "abcdefg", n is 4 and the buffer
        // holds "abcd". The test for maxChars > 0 has to come first, as 0 - 1 would become a huge
        // size_t. Truncation does not show in the status.
        size_t n = text.size() < (size_t)(maxChars - 1) ? text.size() : (size_t)(maxChars - 1);
        memcpy(value, text.data(), n);
        value[n] = '\0';
    }
    return status;
}

asynStatus asynPortDriver::getStringParam(int index, std::string &value)
{
    return getStringParam(0, index, value);
}

// Fills in the whole text with no length limit; value keeps its old content if the parameter is
// undefined or the lookup fails.
asynStatus asynPortDriver::getStringParam(int list, int index, std::string &value)
{
    return reportedGet(*this, paramsOf(list), list, index, "getStringParam",
        [&](paramList &p) { return p.getString(index, value); });
}
