/* asynPortDriver: the default interface operations. Scalars and strings are served from the
 * parameter library (list = the request's address, index = its reason); arrays, options and
 * anything else a driver must provide itself are refused with a message. */
#include <string.h>
#include <string>
#include <epicsStdio.h>

#include "asynPortDriver.h"
#include "paramList.h"

// Most operations here are thin wrappers that turn a request into an address and an index and pass
// them to a parameter library call. onRequestParam does the parsing and explains failures;
// defaultRead adds time stamp and alarm to the request, and defaultWrite publishes after a
// successful set. The index comes from the request's reason, which drvUserCreate fills in, so a
// client binds by name before it reads or writes. End-of-string settings are kept in two strings
// of the port, outside the parameter library.
static const char *driverName = "asynPortDriver";

namespace {

/* Explains a failure in the request's errorMessage; the caller (device support, SyncIO)
 * decides whether to print it */
void explain(asynUser *pasynUser, const char *portName, const char *functionName, int function,
             const char *paramName, asynStatus status)
{
    // Bounded by the size the request supplies, so a long message is cut. An undefined value gets
    // its own wording; other statuses are worded by strStatus.
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s:%s: port=%s, function=%d, name=%s, %s", driverName, functionName, portName, function,
                  paramName, status == asynParamUndefined ? "value is undefined" : pasynManager->strStatus(status));
}

/* Parses the request, then op(address, index); a failure is explained */
template <typename Op>
asynStatus onRequestParam(asynPortDriver &driver, asynUser *pasynUser, const char *functionName, Op op)
{
    int function, addr;
    const char *paramName;
    asynStatus status = driver.parseAsynUser(pasynUser, &function, &addr, &paramName);
    // op does not run when parsing fails, and explain is skipped as well, since it would need the
    // function and name that parsing was to supply.
    if (status != asynSuccess)
        return status;
    status = op(addr, function);
    if (status != asynSuccess)
        explain(pasynUser, driver.portName, functionName, function, paramName, status);
    return status;
}

/* get(address, index); the value goes with the port's time stamp and the parameter's alarm */
template <typename Get>
asynStatus defaultRead(asynPortDriver &driver, asynUser *pasynUser, const char *functionName, Get get)
{
    return onRequestParam(driver, pasynUser, functionName, [&](int addr, int function) {
        asynStatus status = get(addr, function);
        // Time and alarm are filled in even when get failed, so the reader of a bad or undefined
        // value still receives the parameter's alarm. The results of these calls are dropped, and
        // get's status is what returns.
        driver.getTimeStamp(&pasynUser->timestamp);
        driver.getParamAlarmStatus(addr, function, &pasynUser->alarmStatus);
        driver.getParamAlarmSeverity(addr, function, &pasynUser->alarmSeverity);
        return status;
    });
}

/* set(address, index), then the address is published. A failed set is returned; otherwise
 * the publication's status, or the set's when publishStatus is false. */
template <typename Set>
asynStatus defaultWrite(asynPortDriver &driver, asynUser *pasynUser, const char *functionName,
                        bool publishStatus, Set set)
{
    return onRequestParam(driver, pasynUser, functionName, [&](int addr, int function) {
        asynStatus status = set(addr, function);
        // Returning here keeps a refused value from triggering a publication.
        if (status != asynSuccess)
            return status;
        asynPrint(pasynUser, ASYN_TRACEIO_DRIVER, "%s:%s: port=%s, addr=%d, function=%d\n", driverName,
                  functionName, driver.portName, addr, function);
        // This publishes whatever is pending in the list, not just the parameter written. If
        // parameter 3 was set earlier without callbacks, a write to parameter 5 sends both. Before
        // interrupts are accepted it returns success and the change waits.
        asynStatus published = driver.callParamCallbacks(addr, addr);
        return publishStatus ? published : status;
    });
}

// Leaves the explanation in the request and prints nothing, as explain does.
asynStatus notImplemented(asynUser *pasynUser, const char *portName, const char *functionName)
{
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: port=%s, not implemented",
                  driverName, functionName, portName);
    return asynError;
}

asynStatus setEos(asynUser *pasynUser, const char *portName, const char *functionName, std::string &stored,
                  const char *eos, int eosLen)
{
    // A null eos is accepted only with length 0, which clears the stored terminator.
    if (eosLen < 0 || (eosLen > 0 && !eos)) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: port=%s, invalid EOS length %d",
                      driverName, functionName, portName, eosLen);
        return asynError;
    }
    // The explicit length lets a terminator contain NUL characters; eosLen decides how much is
    // stored, not the first NUL.
    stored.assign(eos ? eos : "", eosLen);
    return asynSuccess;
}

/* Copies at most eosSize characters, terminated when there is room */
asynStatus getEos(asynUser *pasynUser, const char *portName, const char *functionName, const std::string &stored,
                  char *eos, int eosSize, int *eosLen)
{
    if (!eos || !eosLen || eosSize < 0) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: port=%s, invalid EOS buffer",
                      driverName, functionName, portName);
        return asynError;
    }
    // With two characters stored, eosSize 3 yields both plus a NUL, eosSize 2 yields both without
    // a NUL, and eosSize 1 yields the first alone. The reported length is the number copied, so a
    // caller must use eosLen and not rely on termination.
    size_t n = stored.size() < (size_t)eosSize ? stored.size() : (size_t)eosSize;
    memcpy(eos, stored.data(), n);
    if ((int)n < eosSize)
        eos[n] = '\0';
    *eosLen = (int)n;
    return asynSuccess;
}

} /* namespace */

// The pattern of the scalar reads: the lambda captures the caller's value pointer, and defaultRead
// calls it with the parsed address as list and the reason as index.
asynStatus asynPortDriver::readInt32(asynUser *pasynUser, epicsInt32 *value)
{
    return defaultRead(*this, pasynUser, "readInt32",
        [&](int addr, int function) { return getIntegerParam(addr, function, value); });
}

// Returns the publication's status once the set has succeeded, so an error here does not prove
// that the value was refused; it may already be stored.
asynStatus asynPortDriver::writeInt32(asynUser *pasynUser, epicsInt32 value)
{
    return defaultWrite(*this, pasynUser, "writeInt32", true,
        [&](int addr, int function) { return setIntegerParam(addr, function, value); });
}

// The same fixed range is given for every address and reason, since the request is not consulted.
asynStatus asynPortDriver::getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high)
{
    (void)pasynUser;
    *low = 0;
    *high = 65535;
    return asynSuccess;
}

asynStatus asynPortDriver::readUInt32Digital(asynUser *pasynUser, epicsUInt32 *value, epicsUInt32 mask)
{
    return defaultRead(*this, pasynUser, "readUInt32Digital",
        [&](int addr, int function) { return getUIntDigitalParam(addr, function, value, mask); });
}

asynStatus asynPortDriver::writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask)
{
    return defaultWrite(*this, pasynUser, "writeUInt32Digital", true,
        [&](int addr, int function) { return setUIntDigitalParam(addr, function, value, mask, 0); });
}

// The three interrupt mask operations go through onRequestParam directly: they change or read
// settings rather than a value, so nothing is published and the request's time stamp and alarm
// stay as they were.
asynStatus asynPortDriver::setInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask, interruptReason reason)
{
    return onRequestParam(*this, pasynUser, "setInterruptUInt32Digital",
        [&](int addr, int function) { return setUInt32DigitalInterrupt(addr, function, mask, reason); });
}

asynStatus asynPortDriver::clearInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask)
{
    return onRequestParam(*this, pasynUser, "clearInterruptUInt32Digital",
        [&](int addr, int function) { return clearUInt32DigitalInterrupt(addr, function, mask); });
}

asynStatus asynPortDriver::getInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 *mask, interruptReason reason)
{
    return onRequestParam(*this, pasynUser, "getInterruptUInt32Digital",
        [&](int addr, int function) { return getUInt32DigitalInterrupt(addr, function, mask, reason); });
}

asynStatus asynPortDriver::readFloat64(asynUser *pasynUser, epicsFloat64 *value)
{
    return defaultRead(*this, pasynUser, "readFloat64",
        [&](int addr, int function) { return getDoubleParam(addr, function, value); });
}

// Unlike the other scalar writes, this passes false for publishStatus: if the set succeeds and the
// publication returns an error, the caller still sees success.
asynStatus asynPortDriver::writeFloat64(asynUser *pasynUser, epicsFloat64 value)
{
    return defaultWrite(*this, pasynUser, "writeFloat64", false,
        [&](int addr, int function) { return setDoubleParam(addr, function, value); });
}

/* The string and its terminating NUL, truncated to maxChars */
asynStatus asynPortDriver::readOctet(asynUser *pasynUser, char *value, size_t maxChars, size_t *nActual,
                                     int *eomReason)
{
    *nActual = 0;
    // eomReason may be null, but nActual is written unconditionally and must not be. Both are set
    // before the read, so they hold these values even when it fails.
    if (eomReason)
        *eomReason = ASYN_EOM_END;
    return defaultRead(*this, pasynUser, "readOctet", [&](int addr, int function) {
        std::string text;
        asynStatus status = getStringParam(addr, function, text);
        // The test asks whether a value came back, not whether the status is success, so text can
        // be delivered together with a failing status. Checking maxChars first also keeps maxChars
        // - 1 below from wrapping round at 0.
        if (getReturnedValue(status) && maxChars > 0) {
            // One place is kept for the NUL, which is counted in nActual: "IDLE" with maxChars 3
            // gives "ID" and a count of 3, and with maxChars 40 it gives the whole text and a
            // count of 5.
            size_t n = text.size() < maxChars - 1 ? text.size() : maxChars - 1;
            memcpy(value, text.data(), n);
            value[n] = '\0';
            *nActual = n + 1;
        }
        return status;
    });
}

/* The text ends at the first NUL or after maxChars characters, whichever comes first */
asynStatus asynPortDriver::writeOctet(asynUser *pasynUser, const char *value, size_t maxChars, size_t *nActual)
{
    *nActual = 0;
    asynStatus status = defaultWrite(*this, pasynUser, "writeOctet", true, [&](int addr, int function) {
        // strnlen never looks past maxChars, so value need not be terminated. A null value stores
        // an empty string.
        return setStringParam(addr, function, std::string(value, value ? strnlen(value, maxChars) : 0));
    });
    // Success reports the whole request as consumed, even if the text ended sooner: five
    // characters with a NUL in third place store two and report 5. After a failure the count stays
    // 0, including when only the publication failed.
    if (status == asynSuccess)
        *nActual = maxChars;
    return status;
}

/* Reads with a short timeout until nothing comes. The number of reads is bounded, since
 * some reads never run dry (the default readOctet returns the stored string every time). */
asynStatus asynPortDriver::flushOctet(asynUser *pasynUser)
{
    // The limit is really reached with the default readOctet: its count includes the NUL, so even
    // an empty stored string returns 1 and never ends the loop by itself.
    static const int maxReads = 100;
    char buffer[256];
    size_t nRead;
    int eomReason;
    // The short timeout is written into the caller's request, so the old one is saved here and put
    // back after the loop. Leave the loop with break, not return, or the request keeps 0.05.
    double timeout = pasynUser->timeout;
    pasynUser->timeout = 0.05;
    for (int i = 0; i < maxReads; i++) {
        // A failed read, such as a timeout, is the normal sign that the input is drained, which is
        // why it does not affect the result.
        if (readOctet(pasynUser, buffer, sizeof buffer, &nRead, &eomReason) != asynSuccess || nRead == 0)
            break;
    }
    pasynUser->timeout = timeout;
    return asynSuccess;
}

// The terminator is held once per port: the request serves only for the error message, so its
// address makes no difference. The default readOctet does not consult inputEos.
asynStatus asynPortDriver::setInputEosOctet(asynUser *pasynUser, const char *eos, int eosLen)
{
    return setEos(pasynUser, portName, "setInputEosOctet", inputEos, eos, eosLen);
}

asynStatus asynPortDriver::getInputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen)
{
    return getEos(pasynUser, portName, "getInputEosOctet", inputEos, eos, eosSize, eosLen);
}

// Stored apart from the input terminator, so setting one leaves the other alone. The default
// writeOctet does not append it.
asynStatus asynPortDriver::setOutputEosOctet(asynUser *pasynUser, const char *eos, int eosLen)
{
    return setEos(pasynUser, portName, "setOutputEosOctet", outputEos, eos, eosLen);
}

asynStatus asynPortDriver::getOutputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen)
{
    return getEos(pasynUser, portName, "getOutputEosOctet", outputEos, eos, eosSize, eosLen);
}

/* The array operations, one read and one write per element type, that a driver must provide */
#define ASYN_ARRAY_NOT_IMPLEMENTED(Name, T) \
    asynStatus asynPortDriver::read##Name##Array(asynUser *pasynUser, T *, size_t, size_t *) \
    { \
        return notImplemented(pasynUser, portName, "read" #Name "Array"); \
    } \
    asynStatus asynPortDriver::write##Name##Array(asynUser *pasynUser, T *, size_t) \
    { \
        return notImplemented(pasynUser, portName, "write" #Name "Array"); \
    }

// Each line defines a read and a write for one element type. The arguments other than the request
// are unnamed and untouched, so a caller's element count keeps whatever it held before the call.
ASYN_ARRAY_NOT_IMPLEMENTED(Int8, epicsInt8)
ASYN_ARRAY_NOT_IMPLEMENTED(Int16, epicsInt16)
ASYN_ARRAY_NOT_IMPLEMENTED(Int32, epicsInt32)
ASYN_ARRAY_NOT_IMPLEMENTED(Float32, epicsFloat32)
ASYN_ARRAY_NOT_IMPLEMENTED(Float64, epicsFloat64)

asynStatus asynPortDriver::readOption(asynUser *pasynUser, const char *, char *, int)
{
    // The caller's buffer is left unwritten, so its contents mean nothing after this error.
    return notImplemented(pasynUser, portName, "readOption");
}

asynStatus asynPortDriver::writeOption(asynUser *pasynUser, const char *, const char *)
{
    return notImplemented(pasynUser, portName, "writeOption");
}

/* Binds the request to the parameter named drvInfo (any case) at its address */
asynStatus asynPortDriver::drvUserCreate(asynUser *pasynUser, const char *drvInfo, const char **, size_t *)
{
    static const char *functionName = "drvUserCreate";
    int addr, index;
    asynStatus status = getAddress(pasynUser, &addr);
    if (status != asynSuccess)
        return status;
    // The null test comes first so that findParam is never given a null name. The search covers
    // the list of the request's address, so a name that exists only at another address is not
    // found.
    if (!drvInfo || findParam(addr, drvInfo, &index) != asynSuccess) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s:%s: port=%s, addr=%d, cannot find parameter %s", driverName, functionName, portName, addr,
                      drvInfo ? drvInfo : "(null)");
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s\n", pasynUser->errorMessage);
        // Whatever status findParam gave, the caller sees asynParamNotFound.
        return asynParamNotFound;
    }
    // This is the binding itself: if the name is found at index 7 of address 2, a later readInt32
    // on this request fetches parameter 7 of list 2. On failure the reason is left unchanged.
    pasynUser->reason = index;
    asynPrint(pasynUser, ASYN_TRACE_FLOW, "%s:%s: port=%s, addr=%d, drvInfo=%s, index=%d\n", driverName,
              functionName, portName, addr, drvInfo, index);
    return asynSuccess;
}

// Either output pointer may be null. Those supplied are cleared before the error is returned, so a
// caller that ignores the status does not pick up stale values.
asynStatus asynPortDriver::drvUserGetType(asynUser *pasynUser, const char **pptypeName, size_t *psize)
{
    asynPrint(pasynUser, ASYN_TRACE_FLOW, "%s:drvUserGetType: port=%s, no types\n", driverName, portName);
    if (pptypeName)
        *pptypeName = 0;
    if (psize)
        *psize = 0;
    return asynError;
}

// There is nothing to release, because drvUserCreate only stores an index in the request.
asynStatus asynPortDriver::drvUserDestroy(asynUser *pasynUser)
{
    asynPrint(pasynUser, ASYN_TRACE_FLOW, "%s:drvUserDestroy: port=%s\n", driverName, portName);
    return asynSuccess;
}

// Opens no device: once the address is obtained, it just announces the connection to the asyn
// manager. If getAddress fails, nothing is announced.
asynStatus asynPortDriver::connect(asynUser *pasynUser)
{
    int addr;
    asynStatus status = getAddress(pasynUser, &addr);
    if (status != asynSuccess)
        return status;
    pasynManager->exceptionConnect(pasynUser);
    asynPrint(pasynUser, ASYN_TRACE_FLOW, "%s:connect: port=%s, addr=%d connected\n", driverName, portName, addr);
    return asynSuccess;
}

// The counterpart of connect, with the same order: obtain the address first, then announce.
// Parameters and terminators keep their values.
asynStatus asynPortDriver::disconnect(asynUser *pasynUser)
{
    int addr;
    asynStatus status = getAddress(pasynUser, &addr);
    if (status != asynSuccess)
        return status;
    pasynManager->exceptionDisconnect(pasynUser);
    asynPrint(pasynUser, ASYN_TRACE_FLOW, "%s:disconnect: port=%s, addr=%d disconnected\n", driverName, portName,
              addr);
    return asynSuccess;
}
