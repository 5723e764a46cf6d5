/* portDriverApi.cpp
 *
 * asynPortDriver as a driver sees it: a subclass that overrides every
 * documented virtual member with `override` (so each exists, is virtual and
 * has its documented signature), the constructors, the data members a driver
 * uses and the non-virtual members. The class is never instantiated, so its
 * overrides need no bodies; compiling this file is the check.
 */
#include <asynPortDriver.h>

#include "apiLayout.h"

// An override specifier makes the compiler look for a virtual with the same name, parameter types
// and constness in asynPortDriver, so a member that is removed, loses virtual or changes its
// arguments stops the build at its own line. The check runs one way: a virtual added to the base
// goes unnoticed until it is listed here too. The base has no default constructor and this class
// declares none, so an object cannot be created by accident; without objects no vtable is needed
// and the bodiless overrides cause no link error.
class ApiDriver : public asynPortDriver {
public:
    asynStatus lock() override;
    asynStatus unlock() override;

    asynStatus getAddress(asynUser *pasynUser, int *address) override;
    // paramName is a const char **: the caller receives a pointer to the name and supplies no
    // buffer, unlike the char form of getStringParam, which needs a size.
    asynStatus parseAsynUser(asynUser *pasynUser, int *reason, int *address,
                             const char **paramName) override;

    // Both overloads of a name have to be listed. An override covers just the signature it
    // repeats, and in C++ a derived class that declares one overload hides the base's others of
    // that name, so a driver that overrides only the short form can no longer call the list form
    // without a using declaration.
    asynStatus createParam(const char *name, asynParamType type, int *index) override;
    asynStatus createParam(int list, const char *name, asynParamType type, int *index) override;
    asynStatus getNumParams(int *numParams) override;
    asynStatus getNumParams(int list, int *numParams) override;
    asynStatus findParam(const char *name, int *index) override;
    asynStatus findParam(int list, const char *name, int *index) override;
    asynStatus getParamName(int index, const char **name) override;
    asynStatus getParamName(int list, int index, const char **name) override;
    asynStatus getParamType(int index, asynParamType *type) override;
    asynStatus getParamType(int list, int index, asynParamType *type) override;
    // Here index comes before list, the reverse of the accessors above. Both are int, so swapped
    // arguments would compile without a warning, and so would a swap in the base class: the types
    // checked here cannot reveal it.
    void reportSetParamErrors(asynStatus status, int index, int list, const char *functionName) override;
    void reportGetParamErrors(asynStatus status, int index, int list, const char *functionName) override;

    // The parameter's own status is an asynStatus, whereas the alarm status and severity below are
    // plain int. C++ converts an enum to int but not back, so setParamAlarmStatus(index,
    // asynError) compiles while setParamStatus(index, 3) does not.
    asynStatus setParamStatus(int index, asynStatus status) override;
    asynStatus setParamStatus(int list, int index, asynStatus status) override;
    asynStatus getParamStatus(int index, asynStatus *status) override;
    asynStatus getParamStatus(int list, int index, asynStatus *status) override;
    asynStatus setParamAlarmStatus(int index, int status) override;
    asynStatus setParamAlarmStatus(int list, int index, int status) override;
    asynStatus getParamAlarmStatus(int index, int *status) override;
    asynStatus getParamAlarmStatus(int list, int index, int *status) override;
    asynStatus setParamAlarmSeverity(int index, int severity) override;
    asynStatus setParamAlarmSeverity(int list, int index, int severity) override;
    asynStatus getParamAlarmSeverity(int index, int *severity) override;
    asynStatus getParamAlarmSeverity(int list, int index, int *severity) override;

    // The setter takes int and the getter fills an epicsInt32. A typedef is resolved before
    // signatures are compared, so it does not matter which spelling the base uses as long as the
    // underlying type is the same.
    asynStatus setIntegerParam(int index, int value) override;
    asynStatus setIntegerParam(int list, int index, int value) override;
    asynStatus getIntegerParam(int index, epicsInt32 *value) override;
    asynStatus getIntegerParam(int list, int index, epicsInt32 *value) override;
    asynStatus setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask) override;
    asynStatus setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask) override;
    // This form and the list form above both take four arguments and differ only in the second,
    // epicsUInt32 here and int there. With int arguments, setUIntDigitalParam(0, 3, 1, 0xFF)
    // matches two parameters exactly in the list form and one here, so it means list 0, index 3.
    // Written with 3u it selects this form and means index 0, value 3. Changing the type of either
    // second parameter would redirect existing calls.
    asynStatus setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask,
                                   epicsUInt32 interruptMask) override;
    asynStatus setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask,
                                   epicsUInt32 interruptMask) override;
    asynStatus getUIntDigitalParam(int index, epicsUInt32 *value, epicsUInt32 mask) override;
    asynStatus getUIntDigitalParam(int list, int index, epicsUInt32 *value, epicsUInt32 mask) override;
    asynStatus setUInt32DigitalInterrupt(int index, epicsUInt32 mask, interruptReason reason) override;
    asynStatus setUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask, interruptReason reason) override;
    // Unlike the set and get forms around it, clear takes no interruptReason; the mask alone says
    // which bits it concerns.
    asynStatus clearUInt32DigitalInterrupt(int index, epicsUInt32 mask) override;
    asynStatus clearUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask) override;
    asynStatus getUInt32DigitalInterrupt(int index, epicsUInt32 *mask, interruptReason reason) override;
    asynStatus getUInt32DigitalInterrupt(int list, int index, epicsUInt32 *mask, interruptReason reason) override;
    asynStatus setDoubleParam(int index, double value) override;
    asynStatus setDoubleParam(int list, int index, double value) override;
    asynStatus getDoubleParam(int index, double *value) override;
    asynStatus getDoubleParam(int list, int index, double *value) override;
    // A string literal or char array selects the const char * form, because that conversion is
    // built in, while std::string needs a constructor call and ranks lower. The std::string
    // overloads can therefore exist beside these without making such calls ambiguous.
    asynStatus setStringParam(int index, const char *value) override;
    asynStatus setStringParam(int list, int index, const char *value) override;
    asynStatus setStringParam(int index, const std::string &value) override;
    asynStatus setStringParam(int list, int index, const std::string &value) override;
    asynStatus getStringParam(int index, int maxChars, char *value) override;
    asynStatus getStringParam(int list, int index, int maxChars, char *value) override;
    asynStatus getStringParam(int index, std::string &value) override;
    asynStatus getStringParam(int list, int index, std::string &value) override;

    // The three forms are told apart by argument count alone: a single int is an address, and with
    // two the list comes first.
    asynStatus callParamCallbacks() override;
    asynStatus callParamCallbacks(int addr) override;
    asynStatus callParamCallbacks(int list, int addr) override;
    // The array pointers are not const, so a driver that holds its data as const needs a cast to
    // publish it. There is no list argument: the parameter index goes in reason, followed by the
    // address.
    asynStatus doCallbacksInt8Array(epicsInt8 *value, size_t nElements, int reason, int addr) override;
    asynStatus doCallbacksInt16Array(epicsInt16 *value, size_t nElements, int reason, int addr) override;
    asynStatus doCallbacksInt32Array(epicsInt32 *value, size_t nElements, int reason, int addr) override;
    asynStatus doCallbacksFloat32Array(epicsFloat32 *value, size_t nElements, int reason, int addr) override;
    asynStatus doCallbacksFloat64Array(epicsFloat64 *value, size_t nElements, int reason, int addr) override;

    // From here to disconnect the members take the asynUser of the request as first argument,
    // report excepted. They are the operations behind asyn's interfaces, so a changed signature
    // would turn a driver's override into an unrelated new function if that driver did not write
    // override itself.
    asynStatus readInt32(asynUser *pasynUser, epicsInt32 *value) override;
    asynStatus writeInt32(asynUser *pasynUser, epicsInt32 value) override;
    asynStatus getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high) override;
    asynStatus readUInt32Digital(asynUser *pasynUser, epicsUInt32 *value, epicsUInt32 mask) override;
    asynStatus writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask) override;
    asynStatus setInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask,
                                         interruptReason reason) override;
    asynStatus clearInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask) override;
    asynStatus getInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 *mask,
                                         interruptReason reason) override;
    asynStatus readFloat64(asynUser *pasynUser, epicsFloat64 *value) override;
    asynStatus writeFloat64(asynUser *pasynUser, epicsFloat64 value) override;
    // Data lengths are size_t, but eomReason and the lengths of the EOS members below are int. On
    // a 64-bit platform the two differ in size, so size_t * and int * cannot be interchanged and
    // an override with the wrong one would not match.
    asynStatus readOctet(asynUser *pasynUser, char *value, size_t maxChars, size_t *nActual,
                         int *eomReason) override;
    asynStatus writeOctet(asynUser *pasynUser, const char *value, size_t maxChars,
                          size_t *nActual) override;
    asynStatus flushOctet(asynUser *pasynUser) override;
    asynStatus setInputEosOctet(asynUser *pasynUser, const char *eos, int eosLen) override;
    asynStatus getInputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen) override;
    asynStatus setOutputEosOctet(asynUser *pasynUser, const char *eos, int eosLen) override;
    asynStatus getOutputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen) override;
    // For the read members nElements is the room in value and nIn receives the number of elements
    // delivered. Both count elements, not bytes.
    asynStatus readInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements, size_t *nIn) override;
    asynStatus writeInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements) override;
    asynStatus readInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t nElements, size_t *nIn) override;
    asynStatus writeInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t nElements) override;
    asynStatus readInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t nElements, size_t *nIn) override;
    asynStatus writeInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t nElements) override;
    asynStatus readFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements,
                                size_t *nIn) override;
    asynStatus writeFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements) override;
    asynStatus readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements,
                                size_t *nIn) override;
    asynStatus writeFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements) override;
    asynStatus readOption(asynUser *pasynUser, const char *key, char *value, int maxChars) override;
    asynStatus writeOption(asynUser *pasynUser, const char *key, const char *value) override;
    asynStatus drvUserCreate(asynUser *pasynUser, const char *drvInfo, const char **pptypeName,
                             size_t *psize) override;
    asynStatus drvUserGetType(asynUser *pasynUser, const char **pptypeName, size_t *psize) override;
    asynStatus drvUserDestroy(asynUser *pasynUser) override;
    // report returns void, unlike its neighbours, so it has no way to pass a failure on.
    void report(FILE *fp, int details) override;
    asynStatus connect(asynUser *pasynUser) override;
    asynStatus disconnect(asynUser *pasynUser) override;

    void reportParams(FILE *fp, int details) override;
    // A call without an argument selects the first overload; with a pointer, the stamp is also
    // handed back. A driver that overrides one of them has to think of the other because of name
    // hiding.
    asynStatus updateTimeStamp() override;
    asynStatus updateTimeStamp(epicsTimeStamp *pTimeStamp) override;
    asynStatus getTimeStamp(epicsTimeStamp *pTimeStamp) override;
    asynStatus setTimeStamp(const epicsTimeStamp *pTimeStamp) override;

    /* What a driver reaches of the base class besides the virtuals */
    static void checkMembers()
    {
        // decltype does not evaluate its operand, so a static function can name data members
        // without an object. The check sits inside the derived class because pasynUserSelf,
        // asynStdInterfaces, pasynStdInterfaces and initialize are protected. Their member
        // functions are named through ApiDriver, as protected access demands, yet the pointers
        // have asynPortDriver in their type, since that is the class that declares them.
        API_CHECK_TYPE(decltype(portName), char *)
        API_CHECK_TYPE(decltype(maxAddr), int)
        API_CHECK_TYPE(decltype(pasynUserSelf), asynUser *)
        /* An object (older releases) or a reference (newer) both read as this */
        API_CHECK_TYPE(decltype((asynStdInterfaces)), asynStandardInterfaces &)
        API_CHECK_TYPE(decltype(pasynStdInterfaces), asynStandardInterfaces *)
        API_CHECK_TYPE(decltype(&ApiDriver::initialize),
                       asynStatus (asynPortDriver::*)(const char *, int, int, int, int, int, int, int))
        API_CHECK_TYPE(decltype(&ApiDriver::getAsynStdInterfaces),
                       asynStandardInterfaces *(asynPortDriver::*)())
        API_CHECK_TYPE(decltype(&ApiDriver::callbackTask), void (asynPortDriver::*)())
    }
};

// Nine arguments: the name and eight ints. is_constructible also needs the constructor and
// destructor to be accessible. It proves number and types, not meaning: the order spelled out in
// the message is beyond its reach.
static_assert(std::is_constructible<asynPortDriver, const char *, int, int, int, int, int, int, int,
                                    int>::value,
              "asynPortDriver(portName, maxAddr, paramTableSize, interfaceMask, interruptMask, "
              "asynFlags, autoConnect, priority, stackSize)");
// The form without paramTableSize differs from the one above by argument count alone, so in an
// eight-argument call the third argument is interfaceMask and no longer a table size.
static_assert(std::is_constructible<asynPortDriver, const char *, int, int, int, int, int, int,
                                    int>::value,
              "asynPortDriver(portName, maxAddr, interfaceMask, interruptMask, asynFlags, "
              "autoConnect, priority, stackSize)");
// Without a virtual destructor, deleting a derived driver through a base pointer would be
// undefined behaviour.
static_assert(std::has_virtual_destructor<asynPortDriver>::value,
              "a driver can be deleted through asynPortDriver *");

// The lookup function returns void *, so the template checked below it supplies the typed result.
// Naming that template's instance inside decltype needs its declaration alone; the body is not
// instantiated, and ApiDriver needs no type information at link time.
API_CHECK_TYPE(decltype(&findAsynPortDriver), void *(*)(const char *))
API_CHECK_TYPE(decltype(&findDerivedAsynPortDriver<ApiDriver>), ApiDriver *(*)(const char *))
API_CHECK_TYPE(userTimeStampFunction, void (*)(void *, epicsTimeStamp *))
