/* asynPortDriver: a C++ base class for asyn port drivers.
 *
 * It registers the port and the standard interfaces with asynManager, keeps a parameter
 * library (one list of parameters per address) and publishes changed parameters to the
 * interrupt users of each interface. A driver derives from it, creates its parameters and
 * overrides the read/write operations it serves.
 *
 * asynManager keeps a port for the life of the process, so a driver object must never be
 * deleted while its port can be used.
 *
 * Locking: every interface call from asyn takes the driver's lock() around the virtual
 * operation; background threads of a driver take lock() themselves before touching the
 * parameters. Interrupt callbacks therefore run with the driver lock held.
 */
#ifndef asynPortDriver_H
#define asynPortDriver_H

#include <epicsTypes.h>
#include <epicsTime.h>
#include <epicsMutex.h>
#include <epicsThread.h>
#include <epicsEvent.h>
#include <shareLib.h>
#include <asynStandardInterfaces.h>
#include "asynParamType.h"
#include "paramErrors.h"

/* Bits of the constructor's interfaceMask and interruptMask */
#define asynCommonMask          0x00000001
/* Each mask has a bit of its own, so masks are combined with |. For example, asynInt32Mask |
   asynFloat64Mask is 0x08 | 0x20 = 0x28. */
#define asynDrvUserMask         0x00000002
#define asynOptionMask          0x00000004
#define asynInt32Mask           0x00000008
#define asynUInt32DigitalMask   0x00000010
#define asynFloat64Mask         0x00000020
#define asynOctetMask           0x00000040
#define asynInt8ArrayMask       0x00000080
#define asynInt16ArrayMask      0x00000100
#define asynInt32ArrayMask      0x00000200
#define asynFloat32ArrayMask    0x00000400
#define asynFloat64ArrayMask    0x00000800
#define asynGenericPointerMask  0x00001000
#define asynEnumMask            0x00002000
/* The 64-bit types take the bits after asynEnumMask, so the order of the bits does not follow the
   size of the types. */
#define asynInt64Mask           0x00004000
#define asynInt64ArrayMask      0x00008000

/* Returns its time through pTimeStamp and receives the caller's context in userPvt. */
typedef void (*userTimeStampFunction)(void *userPvt, epicsTimeStamp *pTimeStamp);

#ifdef __cplusplus
extern "C" {
#endif
/* The asynPortDriver object of a port (the drvPvt of its asynCommon), NULL if no such port */
epicsShareFunc void *findAsynPortDriver(const char *portName);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus

#include <string>
#include <vector>

/* Declarations are enough here, because the class holds only pointers to the first two and merely
   names the third as a return type. Code that includes this header does not need their
   definitions. */
class paramList;
class paramPublications;
struct interruptValueInfo;

/* Most operations are virtual and many are overloaded. A derived class that declares one overload
   of a name hides the others of that name, unless it brings them back with a using declaration.
   Where a list is given, it is numbered like the addresses, from 0 to maxAddr - 1. */
class epicsShareClass asynPortDriver {
public:
    /* paramTableSize is accepted and not needed: the parameter lists grow as parameters are created */
    asynPortDriver(const char *portName, int maxAddr, int paramTableSize, int interfaceMask,
                   int interruptMask, int asynFlags, int autoConnect, int priority, int stackSize);
    /* Everything after the name is an int, so only the number of arguments selects the
       constructor: nine with paramTableSize, eight without. Leaving one out of the long form still
       compiles, but gives each argument after the gap another meaning. */
    asynPortDriver(const char *portName, int maxAddr, int interfaceMask, int interruptMask,
                   int asynFlags, int autoConnect, int priority, int stackSize);
    virtual ~asynPortDriver();

    /* Locking */
    virtual asynStatus lock();
    /* Each successful lock() needs one unlock() on every path, including error returns. */
    virtual asynStatus unlock();

    /* Address / user parsing */
    virtual asynStatus getAddress(asynUser *pasynUser, int *address);
    /* Delivers its results through the last three arguments. They are reliable only if the result
       is asynSuccess, because processing stops at the first step that fails. */
    virtual asynStatus parseAsynUser(asynUser *pasynUser, int *reason, int *address,
                                     const char **paramName);

    /* Parameter creation and lookup */
    virtual asynStatus createParam(const char *name, asynParamType type, int *index);
    /* The list comes first and the parameter index is returned through the last argument. */
    virtual asynStatus createParam(int list, const char *name, asynParamType type, int *index);
    virtual asynStatus getNumParams(int *numParams);
    virtual asynStatus getNumParams(int list, int *numParams);
    virtual asynStatus findParam(const char *name, int *index);
    virtual asynStatus findParam(int list, const char *name, int *index);
    virtual asynStatus getParamName(int index, const char **name);
    virtual asynStatus getParamName(int list, int index, const char **name);
    virtual asynStatus getParamType(int index, asynParamType *type);
    virtual asynStatus getParamType(int list, int index, asynParamType *type);
    /* Here the index comes before the list, the reverse of the parameter functions. Both are int,
       so swapped arguments compile without complaint. */
    virtual void reportSetParamErrors(asynStatus status, int index, int list, const char *functionName);
    virtual void reportGetParamErrors(asynStatus status, int index, int list, const char *functionName);

    /* Parameter status and alarm */
    virtual asynStatus setParamStatus(int index, asynStatus status);
    /* List, index, value is the order in all forms that take a list. The alarm functions below use
       plain ints throughout, so the compiler cannot detect a mix-up. */
    virtual asynStatus setParamStatus(int list, int index, asynStatus status);
    virtual asynStatus getParamStatus(int index, asynStatus *status);
    virtual asynStatus getParamStatus(int list, int index, asynStatus *status);
    virtual asynStatus setParamAlarmStatus(int index, int status);
    virtual asynStatus setParamAlarmStatus(int list, int index, int status);
    virtual asynStatus getParamAlarmStatus(int index, int *status);
    virtual asynStatus getParamAlarmStatus(int list, int index, int *status);
    virtual asynStatus setParamAlarmSeverity(int index, int severity);
    virtual asynStatus setParamAlarmSeverity(int list, int index, int severity);
    virtual asynStatus getParamAlarmSeverity(int index, int *severity);
    virtual asynStatus getParamAlarmSeverity(int list, int index, int *severity);

    /* Parameter values */
    virtual asynStatus setIntegerParam(int index, int value);
    /* Two arguments mean index and value, three mean list, index and value. setIntegerParam(1, 2)
       names index 1 with value 2, while setIntegerParam(1, 2, 3) names list 1, index 2 and value
       3. */
    virtual asynStatus setIntegerParam(int list, int index, int value);
    virtual asynStatus setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask);
    virtual asynStatus setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask);
    /* This form and the one with a list both take four arguments, and the type of the second one
       decides between them. With the int 3 in setUIntDigitalParam(0, 3, 5u, 7u) the call means
       list 0, index 3. With 3u instead, it means index 0, value 3, valueMask 5 and interruptMask
       7. */
    virtual asynStatus setUIntDigitalParam(int index, epicsUInt32 value, epicsUInt32 valueMask,
                                           epicsUInt32 interruptMask);
    virtual asynStatus setUIntDigitalParam(int list, int index, epicsUInt32 value, epicsUInt32 valueMask,
                                           epicsUInt32 interruptMask);
    virtual asynStatus setUInt32DigitalInterrupt(int index, epicsUInt32 mask, interruptReason reason);
    virtual asynStatus setUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask, interruptReason reason);
    virtual asynStatus clearUInt32DigitalInterrupt(int index, epicsUInt32 mask);
    virtual asynStatus clearUInt32DigitalInterrupt(int list, int index, epicsUInt32 mask);
    /* The mask is an output here, while the set and clear functions take it as input. */
    virtual asynStatus getUInt32DigitalInterrupt(int index, epicsUInt32 *mask, interruptReason reason);
    virtual asynStatus getUInt32DigitalInterrupt(int list, int index, epicsUInt32 *mask, interruptReason reason);
    virtual asynStatus setDoubleParam(int index, double value);
    /* setDoubleParam(1, 2) selects the two-argument form, so it names index 1 and converts 2 to
       the value 2.0. */
    virtual asynStatus setDoubleParam(int list, int index, double value);
    virtual asynStatus setStringParam(int index, const char *value);
    virtual asynStatus setStringParam(int list, int index, const char *value);
    /* A string literal goes to the const char * form, and this one is chosen for a std::string,
       which carries its own length. */
    virtual asynStatus setStringParam(int index, const std::string &value);
    virtual asynStatus setStringParam(int list, int index, const std::string &value);
    virtual asynStatus getIntegerParam(int index, epicsInt32 *value);
    virtual asynStatus getIntegerParam(int list, int index, epicsInt32 *value);
    virtual asynStatus getUIntDigitalParam(int index, epicsUInt32 *value, epicsUInt32 mask);
    virtual asynStatus getUIntDigitalParam(int list, int index, epicsUInt32 *value, epicsUInt32 mask);
    virtual asynStatus getDoubleParam(int index, double *value);
    virtual asynStatus getDoubleParam(int list, int index, double *value);
    /* maxChars is the room in value, in characters. */
    virtual asynStatus getStringParam(int index, int maxChars, char *value);
    virtual asynStatus getStringParam(int list, int index, int maxChars, char *value);
    virtual asynStatus getStringParam(int index, std::string &value);
    /* Also three arguments, like the form with a character buffer, but the type of the last one
       decides. getStringParam(2, 40, buffer) means index 2 and room for 40 characters, while the
       same call with a std::string means list 2, index 40. */
    virtual asynStatus getStringParam(int list, int index, std::string &value);

    /* Publication of changed parameters and of arrays */
    virtual asynStatus callParamCallbacks();
    /* A single argument is the address, not a list. The form with two arguments takes both
       separately. */
    virtual asynStatus callParamCallbacks(int addr);
    virtual asynStatus callParamCallbacks(int list, int addr);
    /* The parameter index, here called reason, comes before the address, whereas the parameter
       functions put the list first. The same order holds for all the array callbacks. */
    virtual asynStatus doCallbacksInt8Array(epicsInt8 *value, size_t nElements, int reason, int addr);
    virtual asynStatus doCallbacksInt16Array(epicsInt16 *value, size_t nElements, int reason, int addr);
    virtual asynStatus doCallbacksInt32Array(epicsInt32 *value, size_t nElements, int reason, int addr);
    virtual asynStatus doCallbacksFloat32Array(epicsFloat32 *value, size_t nElements, int reason, int addr);
    virtual asynStatus doCallbacksFloat64Array(epicsFloat64 *value, size_t nElements, int reason, int addr);

    /* Interface operations, called by asyn with lock() held; drivers override them */
    virtual asynStatus readInt32(asynUser *pasynUser, epicsInt32 *value);
    virtual asynStatus writeInt32(asynUser *pasynUser, epicsInt32 value);
    virtual asynStatus getBounds(asynUser *pasynUser, epicsInt32 *low, epicsInt32 *high);
    /* The mask selects the bits that concern the caller. It is the last argument in both the read
       and the write. */
    virtual asynStatus readUInt32Digital(asynUser *pasynUser, epicsUInt32 *value, epicsUInt32 mask);
    virtual asynStatus writeUInt32Digital(asynUser *pasynUser, epicsUInt32 value, epicsUInt32 mask);
    virtual asynStatus setInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask, interruptReason reason);
    virtual asynStatus clearInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 mask);
    virtual asynStatus getInterruptUInt32Digital(asynUser *pasynUser, epicsUInt32 *mask, interruptReason reason);
    virtual asynStatus readFloat64(asynUser *pasynUser, epicsFloat64 *value);
    virtual asynStatus writeFloat64(asynUser *pasynUser, epicsFloat64 value);
    /* maxChars is the size of the caller's buffer. The number of characters read and the reason
       for ending the read come back through the last two arguments. */
    virtual asynStatus readOctet(asynUser *pasynUser, char *value, size_t maxChars,
                                 size_t *nActual, int *eomReason);
    virtual asynStatus writeOctet(asynUser *pasynUser, const char *value, size_t maxChars, size_t *nActual);
    virtual asynStatus flushOctet(asynUser *pasynUser);
    /* The terminator is passed with its length, so it may contain zero bytes and need not end with
       one. */
    virtual asynStatus setInputEosOctet(asynUser *pasynUser, const char *eos, int eosLen);
    /* eosSize is the room in the caller's buffer, and eosLen returns the length of the terminator. */
    virtual asynStatus getInputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen);
    virtual asynStatus setOutputEosOctet(asynUser *pasynUser, const char *eos, int eosLen);
    virtual asynStatus getOutputEosOctet(asynUser *pasynUser, char *eos, int eosSize, int *eosLen);
    /* nElements counts array elements, not bytes. It is the room in value, and *nIn returns how
       many elements were read. The other array reads follow the same pattern. */
    virtual asynStatus readInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements);
    virtual asynStatus readInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeInt16Array(asynUser *pasynUser, epicsInt16 *value, size_t nElements);
    virtual asynStatus readInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeInt32Array(asynUser *pasynUser, epicsInt32 *value, size_t nElements);
    virtual asynStatus readFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeFloat32Array(asynUser *pasynUser, epicsFloat32 *value, size_t nElements);
    virtual asynStatus readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements);
    virtual asynStatus readOption(asynUser *pasynUser, const char *key, char *value, int maxChars);
    virtual asynStatus writeOption(asynUser *pasynUser, const char *key, const char *value);
    virtual asynStatus drvUserCreate(asynUser *pasynUser, const char *drvInfo,
                                     const char **pptypeName, size_t *psize);
    virtual asynStatus drvUserGetType(asynUser *pasynUser, const char **pptypeName, size_t *psize);
    virtual asynStatus drvUserDestroy(asynUser *pasynUser);
    virtual void report(FILE *fp, int details);
    virtual asynStatus connect(asynUser *pasynUser);
    virtual asynStatus disconnect(asynUser *pasynUser);

    /* Other */
    virtual void reportParams(FILE *fp, int details);
    virtual asynStatus updateTimeStamp();
    /* Takes a new time stamp for the port and returns it, while getTimeStamp only reads the one
       already stored. */
    virtual asynStatus updateTimeStamp(epicsTimeStamp *pTimeStamp);
    virtual asynStatus getTimeStamp(epicsTimeStamp *pTimeStamp);
    virtual asynStatus setTimeStamp(const epicsTimeStamp *pTimeStamp);
    asynStandardInterfaces *getAsynStdInterfaces();

    /* Body of the callback thread: publishes every address once the IOC accepts interrupts */
    void callbackTask();

    /* Owned by the object and released with free() in the destructor, so a driver must not replace
       or free it. */
    char *portName;
    /* At least 1 and equal to the number of parameter lists. Changing it afterwards would let
       getAddress accept addresses without a list. */
    int maxAddr;

protected:
    /* Runs inside the base constructor, where the derived part does not exist yet, so virtual
       calls made from it would reach the asynPortDriver versions and not a driver's overrides. */
    asynStatus initialize(const char *portName, int maxAddr, int interfaceMask, int interruptMask,
                          int asynFlags, int autoConnect, int priority, int stackSize);

    asynUser *pasynUserSelf;                    /* connected to (port, address 0) */
    asynStandardInterfaces asynStdInterfaces;
    asynStandardInterfaces *pasynStdInterfaces; /* = &asynStdInterfaces */

private:
    /* Private, so that code outside cannot copy a driver. A member by member copy would share the
       name, the mutex and the parameter lists, and two destructors would release them. */
    asynPortDriver(const asynPortDriver &);
    asynPortDriver &operator=(const asynPortDriver &);

    paramList *paramsOf(int list) const;
    asynStatus checkList(int list, const char *functionName);
    interruptValueInfo valueInfo(int list, int index);
    void reportInterruptUsers(FILE *fp);
    /* Called as the last step of a successful initialize. Its counterpart below is the first step
       of the destructor, which also runs for a driver whose registration failed. */
    void startCallbackThread();
    void stopCallbackThread();

    /* Indexed by address. The lists are allocated in initialize and deleted in the destructor. */
    std::vector<paramList *> params;
    paramPublications *publications;
    /* The mutex behind lock() and unlock(). It exists before the port is registered, so a call
       that comes in through the port finds it ready. */
    epicsMutexId mutexId;
    /* A std::string keeps its length, so a terminator with a zero byte is stored whole. Empty
       until one is assigned. */
    std::string inputEos;
    std::string outputEos;
    epicsThreadId callbackThreadId;
    epicsEventId callbackThreadWake;   /* signalled when interrupts are accepted or on destruction */
    /* Starts as false in initialize, before the thread can exist. */
    bool callbackThreadStop;
};

/* The driver of a port as its derived class, NULL if there is no such port or it is of another class */
template <typename T> T *findDerivedAsynPortDriver(const char *portName)
{
    /* The void pointer must first become an asynPortDriver pointer, the type that initialize
       passed as drvPvt, because dynamic_cast cannot start from void. The dynamic_cast then checks
       the real class and adjusts the address if the base is not at the start of T. A null pointer
       passes through both casts as null. */
    return dynamic_cast<T *>(static_cast<asynPortDriver *>(findAsynPortDriver(portName)));
}

#endif /* __cplusplus */

#endif /* asynPortDriver_H */
