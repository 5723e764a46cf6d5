/* asynDriverLayout.cpp
 *
 * The structs, function tables and callback types of asynDriver.h, member by
 * member as asyn defines them. Compiling this file is the check.
 */
#include <asynDriver.h>

#include "apiLayout.h"

// Pins down asyn's core declarations at compile time. Each struct has a list macro that takes a
// struct name S and a macro F and calls F(S, member, type) once per listed member, so the list
// itself does not say how a member is checked; API_CHECK_LAYOUT receives the struct together with
// its list. The callback types are checked first and by themselves, because the asynManager list
// uses them by name and would silently follow a changed typedef. Commas in a signature sit inside
// parentheses, so the preprocessor keeps each function pointer type as one argument. The decltype
// checks cover globals and a function, which no struct list reaches.
API_CHECK_TYPE(userCallback, void (*)(asynUser *))
API_CHECK_TYPE(exceptionCallback, void (*)(asynUser *, asynException))
API_CHECK_TYPE(timeStampCallback, void (*)(void *, epicsTimeStamp *))

#define ASYN_USER(S, F) \
    F(S, errorMessage, char *) \
    F(S, errorMessageSize, int) \
    F(S, timeout, double) \
    F(S, userPvt, void *) \
    F(S, userData, void *) \
    F(S, drvUser, void *) \
    F(S, reason, int) \
    F(S, timestamp, epicsTimeStamp) \
    F(S, auxStatus, int) \
    F(S, alarmStatus, int) \
    F(S, alarmSeverity, int)
API_CHECK_LAYOUT(asynUser, ASYN_USER)

#define ASYN_INTERFACE(S, F) \
    F(S, interfaceType, const char *) \
    F(S, pinterface, void *) \
    F(S, drvPvt, void *)
API_CHECK_LAYOUT(asynInterface, ASYN_INTERFACE)

#define INTERRUPT_NODE(S, F) \
    F(S, node, ELLNODE) \
    F(S, drvPvt, void *)
API_CHECK_LAYOUT(interruptNode, INTERRUPT_NODE)

#define ASYN_MANAGER(S, F) \
    F(S, report, void (*)(FILE *, int, const char *)) \
    F(S, createAsynUser, asynUser *(*)(userCallback, userCallback)) \
    F(S, duplicateAsynUser, asynUser *(*)(asynUser *, userCallback, userCallback)) \
    F(S, freeAsynUser, asynStatus (*)(asynUser *)) \
    F(S, memMalloc, void *(*)(size_t)) \
    F(S, memFree, void (*)(void *, size_t)) \
    F(S, isMultiDevice, asynStatus (*)(asynUser *, const char *, int *)) \
    F(S, connectDevice, asynStatus (*)(asynUser *, const char *, int)) \
    F(S, disconnect, asynStatus (*)(asynUser *)) \
    F(S, exceptionCallbackAdd, asynStatus (*)(asynUser *, exceptionCallback)) \
    F(S, exceptionCallbackRemove, asynStatus (*)(asynUser *)) \
    F(S, findInterface, asynInterface *(*)(asynUser *, const char *, int)) \
    F(S, queueRequest, asynStatus (*)(asynUser *, asynQueuePriority, double)) \
    F(S, cancelRequest, asynStatus (*)(asynUser *, int *)) \
    F(S, blockProcessCallback, asynStatus (*)(asynUser *, int)) \
    F(S, unblockProcessCallback, asynStatus (*)(asynUser *, int)) \
    F(S, lockPort, asynStatus (*)(asynUser *)) \
    F(S, unlockPort, asynStatus (*)(asynUser *)) \
    F(S, queueLockPort, asynStatus (*)(asynUser *)) \
    F(S, queueUnlockPort, asynStatus (*)(asynUser *)) \
    F(S, setQueueLockPortTimeout, asynStatus (*)(asynUser *, double)) \
    F(S, canBlock, asynStatus (*)(asynUser *, int *)) \
    F(S, getAddr, asynStatus (*)(asynUser *, int *)) \
    F(S, getPortName, asynStatus (*)(asynUser *, const char **)) \
    F(S, registerPort, asynStatus (*)(const char *, int, int, unsigned int, unsigned int)) \
    F(S, registerInterface, asynStatus (*)(const char *, asynInterface *)) \
    F(S, exceptionConnect, asynStatus (*)(asynUser *)) \
    F(S, exceptionDisconnect, asynStatus (*)(asynUser *)) \
    F(S, interposeInterface, asynStatus (*)(const char *, int, asynInterface *, asynInterface **)) \
    F(S, enable, asynStatus (*)(asynUser *, int)) \
    F(S, shutdownPort, asynStatus (*)(asynUser *)) \
    F(S, autoConnect, asynStatus (*)(asynUser *, int)) \
    F(S, isConnected, asynStatus (*)(asynUser *, int *)) \
    F(S, isEnabled, asynStatus (*)(asynUser *, int *)) \
    F(S, isAutoConnect, asynStatus (*)(asynUser *, int *)) \
    F(S, setAutoConnectTimeout, asynStatus (*)(double)) \
    F(S, getAutoConnectTimeout, asynStatus (*)(double *)) \
    F(S, waitConnect, asynStatus (*)(asynUser *, double)) \
    F(S, registerInterruptSource, asynStatus (*)(const char *, asynInterface *, void **)) \
    F(S, getInterruptPvt, asynStatus (*)(asynUser *, const char *, void **)) \
    F(S, createInterruptNode, interruptNode *(*)(void *)) \
    F(S, freeInterruptNode, asynStatus (*)(asynUser *, interruptNode *)) \
    F(S, addInterruptUser, asynStatus (*)(asynUser *, interruptNode *)) \
    F(S, removeInterruptUser, asynStatus (*)(asynUser *, interruptNode *)) \
    F(S, interruptStart, asynStatus (*)(void *, ELLLIST **)) \
    F(S, interruptEnd, asynStatus (*)(void *)) \
    F(S, registerTimeStampSource, asynStatus (*)(asynUser *, void *, timeStampCallback)) \
    F(S, unregisterTimeStampSource, asynStatus (*)(asynUser *)) \
    F(S, updateTimeStamp, asynStatus (*)(asynUser *)) \
    F(S, getTimeStamp, asynStatus (*)(asynUser *, epicsTimeStamp *)) \
    F(S, setTimeStamp, asynStatus (*)(asynUser *, const epicsTimeStamp *)) \
    F(S, strStatus, const char *(*)(asynStatus))
API_CHECK_LAYOUT(asynManager, ASYN_MANAGER)
API_CHECK_TYPE(decltype(pasynManager), asynManager *)

#define ASYN_COMMON(S, F) \
    F(S, report, void (*)(void *, FILE *, int)) \
    F(S, connect, asynStatus (*)(void *, asynUser *)) \
    F(S, disconnect, asynStatus (*)(void *, asynUser *))
API_CHECK_LAYOUT(asynCommon, ASYN_COMMON)

#define ASYN_LOCK_PORT_NOTIFY(S, F) \
    F(S, lock, asynStatus (*)(void *, asynUser *)) \
    F(S, unlock, asynStatus (*)(void *, asynUser *))
API_CHECK_LAYOUT(asynLockPortNotify, ASYN_LOCK_PORT_NOTIFY)

#define ASYN_TRACE(S, F) \
    F(S, lock, asynStatus (*)(asynUser *)) \
    F(S, unlock, asynStatus (*)(asynUser *)) \
    F(S, setTraceMask, asynStatus (*)(asynUser *, int)) \
    F(S, getTraceMask, int (*)(asynUser *)) \
    F(S, setTraceIOMask, asynStatus (*)(asynUser *, int)) \
    F(S, getTraceIOMask, int (*)(asynUser *)) \
    F(S, setTraceInfoMask, asynStatus (*)(asynUser *, int)) \
    F(S, getTraceInfoMask, int (*)(asynUser *)) \
    F(S, setTraceFile, asynStatus (*)(asynUser *, FILE *)) \
    F(S, getTraceFile, FILE *(*)(asynUser *)) \
    F(S, setTraceIOTruncateSize, asynStatus (*)(asynUser *, size_t)) \
    F(S, getTraceIOTruncateSize, size_t (*)(asynUser *)) \
    F(S, print, int (*)(asynUser *, int, const char *, ...)) \
    F(S, printSource, int (*)(asynUser *, int, const char *, int, const char *, ...)) \
    F(S, vprint, int (*)(asynUser *, int, const char *, va_list)) \
    F(S, vprintSource, int (*)(asynUser *, int, const char *, int, const char *, va_list)) \
    F(S, printIO, int (*)(asynUser *, int, const char *, size_t, const char *, ...)) \
    F(S, printIOSource, int (*)(asynUser *, int, const char *, size_t, const char *, int, \
                                const char *, ...)) \
    F(S, vprintIO, int (*)(asynUser *, int, const char *, size_t, const char *, va_list)) \
    F(S, vprintIOSource, int (*)(asynUser *, int, const char *, size_t, const char *, int, \
                                 const char *, va_list))
API_CHECK_LAYOUT(asynTrace, ASYN_TRACE)
API_CHECK_TYPE(decltype(pasynTrace), asynTrace *)
API_CHECK_TYPE(decltype(&asynExceptionToString), const char *(*)(asynException))
