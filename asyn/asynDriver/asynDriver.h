/* asynDriver.h
 *
 * The port framework's public interface: asynUser, asynInterface, the
 * asynManager table (ports, devices, queues, connection, interrupts, time
 * stamps) and the asynTrace table with the asynPrint/asynPrintIO macros.
 */
#ifndef asynDriverH
#define asynDriverH

#include <stddef.h>
#include <stdarg.h>
#include <epicsStdio.h>
#include <ellLib.h>
#include <epicsTime.h>
#include <epicsTypes.h>
#include <epicsVersion.h>
#include <compilerDependencies.h>
#include <shareLib.h>
#include "asynAPI.h"

/* Plain integers, so drivers can compare them in preprocessor conditions. */
#define ASYN_VERSION      4
#define ASYN_REVISION     46
#define ASYN_MODIFICATION 0

/* True if the EPICS base we build against is older than V.R.M.P */
#define LT_EPICSBASE(V,R,M,P) (EPICS_VERSION_INT < VERSION_INT((V),(R),(M),(P)))

#ifdef __cplusplus
extern "C" {
#endif

/* The values count up from 0 and index statusNames in asynGlobals.c, so asynDisconnected, value 4,
   picks the fifth name. Add new values at the end together with their names; inserting one would
   shift the others, also for drivers already built. */
typedef enum {
    asynSuccess,
    asynTimeout,
    asynOverflow,
    asynError,
    asynDisconnected,
    asynDisabled,
    asynParamAlreadyExists,
    asynParamNotFound,
    asynParamWrongType,
    asynParamBadIndex,
    asynParamUndefined,
    asynParamInvalidList
} asynStatus;

/* Tells an exception callback what changed, not the new value; the callback asks the manager or
   asynTrace for that. */
typedef enum {
    asynExceptionConnect,
    asynExceptionEnable,
    asynExceptionAutoConnect,
    asynExceptionTraceMask,
    asynExceptionTraceIOMask,
    asynExceptionTraceInfoMask,
    asynExceptionTraceFile,
    asynExceptionTraceIOTruncateSize,
    asynExceptionShutdown
} asynException;

/* Must list the names in the order of asynException, because asynExceptionToString uses the value
   as an index: asynExceptionTraceMask is 3 and takes the fourth string. */
#define ASYN_EXCEPTION_STRINGS \
    "asynExceptionConnect", "asynExceptionEnable", "asynExceptionAutoConnect", \
    "asynExceptionTraceMask", "asynExceptionTraceIOMask", \
    "asynExceptionTraceInfoMask", "asynExceptionTraceFile", \
    "asynExceptionTraceIOTruncateSize", "asynExceptionShutdown"

ASYN_API const char *asynExceptionToString(asynException exception);

/* Connect is a level of its own above High, used for the manager's queued connection attempts. */
typedef enum {
    asynQueuePriorityLow,
    asynQueuePriorityMedium,
    asynQueuePriorityHigh,
    asynQueuePriorityConnect
} asynQueuePriority;

/* Get one from createAsynUser or duplicateAsynUser and do not declare it as a variable: the
   manager reaches its own private record from this pointer through asynUserToUserPvt. */
typedef struct asynUser {
    /* Buffer for the text that explains a failed call. asynMgrSetError cuts the text to
       errorMessageSize, which includes the terminating null. */
    char          *errorMessage;
    int            errorMessageSize;
    /* The following must be set by the user */
    double         timeout;   /* Timeout for I/O operations */
    /* Belongs to whoever created the asynUser and is the way to hand context to its callbacks; the
       manager's own connect requests keep their dpCommon here. */
    void          *userPvt;
    void          *userData;
    /* The following is for use by the driver */
    void          *drvUser;
    /* The following is normally set by driver via asynDrvUser->create() */
    int            reason;
    /* Counted from the EPICS epoch, the start of 1990, and not from the POSIX one. */
    epicsTimeStamp timestamp;
    /* The following are for additional information from method calls */
    int            auxStatus;     /* For auxillary status */
    int            alarmStatus;   /* Typically for EPICS record alarm status */
    int            alarmSeverity; /* Typically for EPICS record alarm severity */
} asynUser;

/* Ties a method table to the data it works on. The caller casts pinterface to the type that
   interfaceType names and passes drvPvt as the first argument of its methods, as attemptConnect
   does with asynCommon. */
typedef struct asynInterface {
    const char *interfaceType; /* For example asynCommonType */
    void       *pinterface;    /* For example pasynCommon */
    void       *drvPvt;
} asynInterface;

/* Attributes given to registerPort */
#define ASYN_MULTIDEVICE  0x0001
/* Attributes are single bits and are combined with OR: 0x0003 is a multi-device port that can
   block. */
#define ASYN_CANBLOCK     0x0002
#define ASYN_DESTRUCTIBLE 0x0004

/* Standard values for asynUser.reason */
#define ASYN_REASON_SIGNAL -1

/* Drivers must keep their own reasons out of this range. Its upper end is the largest positive
   32-bit int, so reserved values never look negative. */
#define ASYN_REASON_RESERVED_LOW  0x70000000
#define ASYN_REASON_RESERVED_HIGH 0x7FFFFFFF

/* Lets a request be queued while the port or device is not connected. asynMgrConnectionStart sets
   it on its internal asynUser. */
#define ASYN_REASON_QUEUE_EVEN_IF_NOT_CONNECTED ASYN_REASON_RESERVED_LOW

typedef void (*userCallback)(asynUser *pasynUser);
/* Must not add or remove exception callbacks on the port or device being announced: such a change
   waits for the delivery to end, and the delivery waits for this callback. */
typedef void (*exceptionCallback)(asynUser *pasynUser, asynException exception);
/* Writes the time to *pTimeStamp; userPvt is the pointer given to registerTimeStampSource. */
typedef void (*timeStampCallback)(void *userPvt, epicsTimeStamp *pTimeStamp);

/* node stays the first member, so that an ELLNODE pointer from the list of interruptStart can be
   cast to interruptNode. */
typedef struct interruptNode {
    ELLNODE node;
    void   *drvPvt;
} interruptNode;

/* Callers reach the methods by their position in this table, so reordering or removing a member
   breaks drivers that are not rebuilt. */
typedef struct asynManager {
    void       (*report)(FILE *fp, int details, const char *portName);
    /* process runs when a queued request gets its turn. timeout may be NULL, as in
       asynMgrConnectionStart. */
    asynUser  *(*createAsynUser)(userCallback process, userCallback timeout);
    asynUser  *(*duplicateAsynUser)(asynUser *pasynUser,
                                    userCallback queue, userCallback timeout);
    asynStatus (*freeAsynUser)(asynUser *pasynUser);
    void      *(*memMalloc)(size_t size);
    /* Unlike free, this needs the size; pass the same value that was given to memMalloc. */
    void       (*memFree)(void *pmem, size_t size);
    asynStatus (*isMultiDevice)(asynUser *pasynUser,
                                const char *portName, int *yesNo);
    /* addr = (-1,>=0) => connect to (port,device) */
    asynStatus (*connectDevice)(asynUser *pasynUser,
                                const char *portName, int addr);
    /* Undoes connectDevice, that is, the tie between asynUser and port. The hardware connection is
       the business of asynCommon. */
    asynStatus (*disconnect)(asynUser *pasynUser);
    /* An asynUser holds one exception callback at a time; a second add fails until the first is
       removed. */
    asynStatus (*exceptionCallbackAdd)(asynUser *pasynUser,
                                       exceptionCallback callback);
    asynStatus (*exceptionCallbackRemove)(asynUser *pasynUser);
    /* Returns NULL if the interface is not found. A nonzero interposeInterfaceOK accepts a layer
       placed over the driver's interface. */
    asynInterface *(*findInterface)(asynUser *pasynUser,
                                    const char *interfaceType,
                                    int interposeInterfaceOK);
    /* timeout limits the wait in the queue; the limit for the I/O itself is asynUser.timeout. */
    asynStatus (*queueRequest)(asynUser *pasynUser,
                               asynQueuePriority priority, double timeout);
    asynStatus (*cancelRequest)(asynUser *pasynUser, int *wasQueued);
    /* Needs a matching unblockProcessCallback with the same allDevices value, or requests of other
       users stay held back. */
    asynStatus (*blockProcessCallback)(asynUser *pasynUser, int allDevices);
    asynStatus (*unblockProcessCallback)(asynUser *pasynUser, int allDevices);
    asynStatus (*lockPort)(asynUser *pasynUser);
    asynStatus (*unlockPort)(asynUser *pasynUser);
    /* Release this with queueUnlockPort; lockPort and unlockPort are a separate pair. */
    asynStatus (*queueLockPort)(asynUser *pasynUser);
    asynStatus (*queueUnlockPort)(asynUser *pasynUser);
    asynStatus (*setQueueLockPortTimeout)(asynUser *pasynUser, double timeout);
    asynStatus (*canBlock)(asynUser *pasynUser, int *yesNo);
    asynStatus (*getAddr)(asynUser *pasynUser, int *addr);
    asynStatus (*getPortName)(asynUser *pasynUser, const char **pportName);
    /* drivers call the following */
    asynStatus (*registerPort)(const char *portName,
                               int attributes, int autoConnect,
                               unsigned int priority, unsigned int stackSize);
    /* Registering asynCommon leads to the first connection attempt on an auto-connect port, so the
       driver's private data must be ready for connect by then. */
    asynStatus (*registerInterface)(const char *portName,
                                    asynInterface *pasynInterface);
    /* The driver must call this when its connect succeeds, because the manager does not go by the
       status connect returns. Calling it while already connected gives asynError. */
    asynStatus (*exceptionConnect)(asynUser *pasynUser);
    asynStatus (*exceptionDisconnect)(asynUser *pasynUser);
    /* any code can call the following */
    asynStatus (*interposeInterface)(const char *portName, int addr,
                                     asynInterface *pasynInterface,
                                     asynInterface **ppPrev);
    asynStatus (*enable)(asynUser *pasynUser, int yesNo);
    asynStatus (*shutdownPort)(asynUser *pasynUser);
    asynStatus (*autoConnect)(asynUser *pasynUser, int yesNo);
    asynStatus (*isConnected)(asynUser *pasynUser, int *yesNo);
    asynStatus (*isEnabled)(asynUser *pasynUser, int *yesNo);
    asynStatus (*isAutoConnect)(asynUser *pasynUser, int *yesNo);
    asynStatus (*setAutoConnectTimeout)(double timeout);
    asynStatus (*getAutoConnectTimeout)(double *timeout);
    asynStatus (*waitConnect)(asynUser *pasynUser, double timeout);
    /* The following are methods for interrupts */
    asynStatus (*registerInterruptSource)(const char *portName,
                                          asynInterface *pasynInterface,
                                          void **pasynPvt);
    asynStatus (*getInterruptPvt)(asynUser *pasynUser,
                                  const char *interfaceType, void **pasynPvt);
    interruptNode *(*createInterruptNode)(void *pasynPvt);
    /* Take the node off its list with removeInterruptUser first, or the list would point at freed
       memory. */
    asynStatus (*freeInterruptNode)(asynUser *pasynUser, interruptNode *pnode);
    asynStatus (*addInterruptUser)(asynUser *pasynUser,
                                   interruptNode *pinterruptNode);
    asynStatus (*removeInterruptUser)(asynUser *pasynUser,
                                      interruptNode *pinterruptNode);
    /* The list may be walked only until the matching interruptEnd, which must be called on each
       path out. */
    asynStatus (*interruptStart)(void *pasynPvt, ELLLIST **plist);
    asynStatus (*interruptEnd)(void *pasynPvt);
    /* Time stamp functions */
    asynStatus (*registerTimeStampSource)(asynUser *pasynUser, void *userPvt,
                                          timeStampCallback callback);
    asynStatus (*unregisterTimeStampSource)(asynUser *pasynUser);
    /* Takes a new time stamp for the port; getTimeStamp then reads the stored one, so several
       values from one reading can share the same time. */
    asynStatus (*updateTimeStamp)(asynUser *pasynUser);
    asynStatus (*getTimeStamp)(asynUser *pasynUser, epicsTimeStamp *pTimeStamp);
    asynStatus (*setTimeStamp)(asynUser *pasynUser,
                               const epicsTimeStamp *pTimeStamp);
    const char *(*strStatus)(asynStatus status);
} asynManager;

epicsShareExtern asynManager *pasynManager;

/* Every port must register asynCommon */
#define asynCommonType "asynCommon"
typedef struct asynCommon {
    void       (*report)(void *drvPvt, FILE *fp, int details);
    /* The following are to connect/disconnect to/from hardware */
    asynStatus (*connect)(void *drvPvt, asynUser *pasynUser);
    /* The driver reports the result with exceptionDisconnect. If autoConnect is on, that schedules
       a new attempt soon, so turn autoConnect off first to stay disconnected. */
    asynStatus (*disconnect)(void *drvPvt, asynUser *pasynUser);
} asynCommon;

/* Called by asynManager whenever it takes/releases a port's lock */
#define asynLockPortNotifyType "asynLockPortNotify"
/* In asynMgrAutoConnectNow lock is called just after the port's synchronous lock is taken and
   unlock just before it is released, so both run while the port is held. */
typedef struct asynLockPortNotify {
    asynStatus (*lock)(void *drvPvt, asynUser *pasynUser);
    asynStatus (*unlock)(void *drvPvt, asynUser *pasynUser);
} asynLockPortNotify;

/* asynTrace is implemented by asynManager */
/* All asynTrace methods can be called from any thread */

/* traceMask definitions */
#define ASYN_TRACE_ERROR     0x0001
/* Each kind of message has its own bit: a mask of 0x0009 lets error and driver messages through. */
#define ASYN_TRACEIO_DEVICE  0x0002
#define ASYN_TRACEIO_FILTER  0x0004
#define ASYN_TRACEIO_DRIVER  0x0008
#define ASYN_TRACE_FLOW      0x0010
#define ASYN_TRACE_WARNING   0x0020

/* traceIO mask definitions */
#define ASYN_TRACEIO_NODATA  0x0000
#define ASYN_TRACEIO_ASCII   0x0001
#define ASYN_TRACEIO_ESCAPE  0x0002
#define ASYN_TRACEIO_HEX     0x0004

/* traceInfo mask definitions */
#define ASYN_TRACEINFO_TIME   0x0001
#define ASYN_TRACEINFO_PORT   0x0002
#define ASYN_TRACEINFO_SOURCE 0x0004
#define ASYN_TRACEINFO_THREAD 0x0008

/* asynPrint and asynPrintIO are macros that act like
   int asynPrint(asynUser *pasynUser, int reason, const char *format, ...);
   int asynPrintIO(asynUser *pasynUser, int reason,
                   const char *buffer, size_t len, const char *format, ...);
*/
typedef struct asynTrace {
    /* lock/unlock are only necessary if caller performs I/O other than */
    /* by calling asynTrace methods                                     */
    asynStatus (*lock)(asynUser *pasynUser);
    asynStatus (*unlock)(asynUser *pasynUser);
    asynStatus (*setTraceMask)(asynUser *pasynUser, int mask);
    int        (*getTraceMask)(asynUser *pasynUser);
    asynStatus (*setTraceIOMask)(asynUser *pasynUser, int mask);
    int        (*getTraceIOMask)(asynUser *pasynUser);
    asynStatus (*setTraceInfoMask)(asynUser *pasynUser, int mask);
    int        (*getTraceInfoMask)(asynUser *pasynUser);
    asynStatus (*setTraceFile)(asynUser *pasynUser, FILE *fp);
    FILE      *(*getTraceFile)(asynUser *pasynUser);
    asynStatus (*setTraceIOTruncateSize)(asynUser *pasynUser, size_t size);
    size_t     (*getTraceIOTruncateSize)(asynUser *pasynUser);
    int        (*print)(asynUser *pasynUser, int reason,
                        const char *pformat, ...) EPICS_PRINTF_STYLE(3,4);
    int        (*printSource)(asynUser *pasynUser, int reason,
                              const char *fileName, int line,
                              const char *pformat, ...) EPICS_PRINTF_STYLE(5,6);
    /* For wrappers that already hold a va_list. The 0 in the print style has the compiler check
       the format string alone, as the arguments cannot be seen. */
    int        (*vprint)(asynUser *pasynUser, int reason,
                         const char *pformat, va_list pvar)
                         EPICS_PRINTF_STYLE(3,0);
    int        (*vprintSource)(asynUser *pasynUser, int reason,
                               const char *fileName, int line,
                               const char *pformat, va_list pvar)
                               EPICS_PRINTF_STYLE(5,0);
    int        (*printIO)(asynUser *pasynUser, int reason,
                          const char *buffer, size_t len,
                          const char *pformat, ...) EPICS_PRINTF_STYLE(5,6);
    int        (*printIOSource)(asynUser *pasynUser, int reason,
                                const char *buffer, size_t len,
                                const char *fileName, int line,
                                const char *pformat, ...)
                                EPICS_PRINTF_STYLE(7,8);
    int        (*vprintIO)(asynUser *pasynUser, int reason,
                           const char *buffer, size_t len,
                           const char *pformat, va_list pvar)
                           EPICS_PRINTF_STYLE(5,0);
    int        (*vprintIOSource)(asynUser *pasynUser, int reason,
                                 const char *buffer, size_t len,
                                 const char *fileName, int line,
                                 const char *pformat, va_list pvar)
                                 EPICS_PRINTF_STYLE(7,0);
} asynTrace;

epicsShareExtern asynTrace *pasynTrace;

#if (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) || \
    defined(__cplusplus)
/* The mask is tested first, so with mask 0x0001 and reason 0x0010 the remaining arguments are not
   even evaluated. Keep side effects out of them. pasynUser is evaluated twice when the message is
   printed. The format is part of the variable arguments, so a message without further arguments
   compiles. */
#define asynPrint(pasynUser, reason, ...) \
    ((pasynTrace->getTraceMask((pasynUser)) & (reason)) \
        ? pasynTrace->printSource((pasynUser), (reason), \
                                  __FILE__, __LINE__, __VA_ARGS__) \
        : 0)
#define asynPrintIO(pasynUser, reason, buffer, len, ...) \
    ((pasynTrace->getTraceMask((pasynUser)) & (reason)) \
        ? pasynTrace->printIOSource((pasynUser), (reason), (buffer), (len), \
                                    __FILE__, __LINE__, __VA_ARGS__) \
        : 0)
#elif defined(__GNUC__)
/* Named variable arguments, a GNU extension, give the same behaviour when the compiler runs in a
   mode older than C99. */
#define asynPrint(pasynUser, reason, format...) \
    ((pasynTrace->getTraceMask((pasynUser)) & (reason)) \
        ? pasynTrace->printSource((pasynUser), (reason), \
                                  __FILE__, __LINE__, format) \
        : 0)
#define asynPrintIO(pasynUser, reason, buffer, len, format...) \
    ((pasynTrace->getTraceMask((pasynUser)) & (reason)) \
        ? pasynTrace->printIOSource((pasynUser), (reason), (buffer), (len), \
                                    __FILE__, __LINE__, format) \
        : 0)
#else
/* Without variadic macros these are plain calls: the arguments are evaluated whatever the mask,
   and no source file or line is passed. */
#define asynPrint   pasynTrace->print
#define asynPrintIO pasynTrace->printIO
#endif

#ifdef __cplusplus
}
#endif

#endif /* asynDriverH */
