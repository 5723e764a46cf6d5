/* asynManagerPvt.h
 *
 * Private state of the manager: ports, devices, the per-asynUser record and
 * the helpers the manager's source files share. Not installed.
 *
 * Lock order (outermost first):
 *   port synchronousLock -> port asynManagerLock -> global lock -> trace lock
 * The synchronous lock is held while driver code runs (queued callbacks,
 * lockPort, queueLockPort); the manager lock only guards bookkeeping and is
 * never held while driver or user callbacks run.
 */
#ifndef asynManagerPvtH
#define asynManagerPvtH

#include <stddef.h>
#include <epicsMutex.h>
#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsTimer.h>

#include "asynDriver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Counts characters without the terminator; errorMessage in userPvt is one byte longer to hold it. */
#define ERROR_MESSAGE_SIZE 160
/* Sizes queueList, so a priority may index that array only if its value is no greater than
   asynQueuePriorityConnect. */
#define NUMBER_QUEUE_PRIORITIES (asynQueuePriorityConnect + 1)
#define DEFAULT_TRACE_TRUNCATE_SIZE 80
#define DEFAULT_AUTOCONNECT_TIMEOUT 0.5
#define DEFAULT_QUEUE_LOCK_PORT_TIMEOUT 2.0
#define AUTOCONNECT_MIN_INTERVAL 2.0    /* on-demand attempts per port/device */
#define AUTOCONNECT_RETRY_DELAY 20.0    /* retries after a failed attempt */
#define AUTOCONNECT_SOON_DELAY 0.01     /* after disconnect or autoConnect(1) */

/* Steps back from a member's address to the struct around it. Nothing is checked: ptr must really
   point at that member, and NULL does not come out as NULL unless the offset is 0. applyPending
   needs this because pendingNode is not the first member of interruptNodePvt, so a plain cast
   would miss the start. */
#define containerOf(ptr, type, member) \
    ((type *)((char *)(ptr) - offsetof(type, member)))

typedef struct port port;
typedef struct device device;
typedef struct userPvt userPvt;
typedef struct queueLockPvt queueLockPvt;

typedef enum {
    traceFileErrlog, traceFileStdout, traceFileStderr, traceFileFP
} traceFileType;

typedef struct tracePvt {
    int           traceMask;
    int           traceIOMask;
    int           traceInfoMask;
    traceFileType type;
    FILE         *fp;          /* only for traceFileFP */
    size_t        traceTruncateSize;
} tracePvt;

/* Threads waiting for a state change guarded by a port's manager lock */
typedef struct waitList {
    /* An all-zero waitList has to be a usable empty one: walkDone in interruptBase gets no set-up
       beyond calloc. */
    ELLLIST waiters;
} waitList;

typedef struct interposeNode {
    ELLNODE        node;
    asynInterface *pasynInterface;
} interposeNode;

typedef struct exceptionUser {
    /* Must stay the first member, because deliver casts the list's ELLNODE pointers straight to
       exceptionUser. */
    ELLNODE           node;
    exceptionCallback callback;
    asynUser         *pasynUser;
} exceptionUser;

/* State a port and each of its devices keep for themselves */
typedef struct dpCommon {
    port          *pport;
    /* asynMgrAnnounce branches on this: NULL makes it go on to deliver the exception to the port's
       devices as well. */
    device        *pdevice;            /* NULL for the port itself */
    int            enabled;
    int            connected;
    int            autoConnect;
    int            numberConnects;
    int            connectFailureReported;
    epicsTimeStamp lastConnectChange;  /* last connect, disconnect or attempt */
    ELLLIST        exceptionUserList;  /* exceptionUser */
    /* A count, since deliveries may overlap or nest. With two under way the first to end takes it
       from 2 to 1 and wakes nobody; the second reaches 0 and wakes exceptionDone. While it is
       above 0 the list must not change, because deliver walks it unlocked. */
    int            exceptionActive;    /* deliveries in progress */
    epicsThreadId  exceptionThread;    /* the thread delivering */
    waitList       exceptionDone;
    waitList       connectChange;
    ELLLIST        interposeList;      /* interposeNode */
    userPvt       *pblockProcessHolder;
    tracePvt       trace;
    asynUser      *pconnectUser;       /* queues the auto-connect attempts */
    epicsTimerId   connectTimer;
} dpCommon;

/* asynMgrAnnounce keeps a pointer to a device while the manager lock is released, so a device must
   stay allocated and linked once it is on deviceList. The node comes first because the list
   pointers are cast directly. */
struct device {
    ELLNODE  node;
    int      addr;
    dpCommon dpc;
};

struct port {
    ELLNODE             node;
    char               *portName;
    int                 attributes;
    epicsMutexId        asynManagerLock;
    epicsMutexId        synchronousLock;
    ELLLIST             deviceList;        /* device */
    /* An interface has to be on this list before asynMgrRegisterInterruptSource accepts it as an
       interrupt source. */
    ELLLIST             interfaceList;     /* interposeNode: registered ones */
    /* Holds at most one entry per interfaceType, compared by text. Entries must stay valid once
       added, since their addresses are handed out as pasynPvt and used later without a search. */
    ELLLIST             interruptBaseList; /* interruptBase */
    asynLockPortNotify *plockPortNotify;
    void               *lockPortNotifyPvt;
    dpCommon            dpc;
    /* can-block ports only */
    ELLLIST             queueList[NUMBER_QUEUE_PRIORITIES];
    epicsEventId        notifyPortThread;
    epicsThreadId       threadId;
    waitList            callbackDone;
    /* queueLockPort */
    double              queueLockPortTimeout;
    epicsThreadId       queueLockOwner;
    int                 queueLockDepth;
    queueLockPvt       *pqueueLockActive;
    /* time stamps */
    epicsTimeStamp      timeStamp;         /* written under the manager lock */
    /* One write takes it, say, from 6 through 7 to 8, so a copy made between two equal even
       readings is whole. Unsigned wrap-around goes from an odd maximum to 0, which keeps odd and
       even alternating. */
    unsigned            timeStampChanges;  /* odd while timeStamp is written */
    timeStampCallback   timeStampSource;
    void               *timeStampPvt;
};

struct userPvt {
    /* One node serves both purposes, so a record must be off its request queue before it goes on
       the free list. */
    ELLNODE           node;            /* on a request queue or the free list */
    userCallback      processUser;
    userCallback      timeoutUser;
    epicsTimerId      timer;
    asynQueuePriority priority;
    int               isQueued;
    int               timerStarted;
    int               callbackActive;  /* process or timeout callback running */
    epicsThreadId     callbackThread;
    int               freeAfterCallback;
    int               blockPortCount;
    int               blockDeviceCount;
    port             *pport;
    device           *pdevice;
    /* Non-NULL means a callback is registered, which makes applyAdd refuse a second one. It also
       lets applyRemove unlink the node without a search. Changed under the manager lock. */
    exceptionUser    *pexceptionUser;
    queueLockPvt     *pqueueLock;
    asynUser          user;
    char              errorMessage[ERROR_MESSAGE_SIZE + 1];
};

/* Valid only for an asynUser embedded in a userPvt; one declared on its own would lead to memory
   outside it. */
#define asynUserToUserPvt(pasynUser) containerOf(pasynUser, userPvt, user)

/* Manager-wide state */
typedef struct asynGlobals {
    ELLLIST           portList;
    /* Also guards the free lists of asynMgrMemMalloc and asynMgrMemFree. By the lock order it may
       be taken with a manager lock held, but a port's locks must not be taken while holding it. */
    epicsMutexId      lock;
    epicsMutexId      traceLock;
    epicsTimerQueueId timerQueue;
    tracePvt          trace;
    double            autoConnectTimeout;
} asynGlobals;

asynGlobals *asynMgrGlobals(void);
port *asynMgrFindPort(const char *portName);
void asynMgrSetError(asynUser *pasynUser, const char *format, ...)
    EPICS_PRINTF_STYLE(2,3);
/* The user's port, or NULL with an error message naming the caller */
port *asynMgrUserPort(asynUser *pasynUser, const char *caller);
/* changeList calls this with the manager lock held, after asynMgrUserPort has confirmed that the
   user has a port. */
dpCommon *asynMgrDpCommon(userPvt *puser);
int asynMgrIsPortThread(port *pport);

/* Call with lock held, and test the state again in a loop afterwards: another delivery or walk may
   have begun before the waiter runs. The lock has to be released during the wait, since deliver
   needs it to lower exceptionActive. */
void asynMgrWait(waitList *plist, epicsMutexId lock);
int asynMgrWaitTimeout(waitList *plist, epicsMutexId lock, double timeout);
/* Call with the lock held after changing the state, so that a thread between its test and its wait
   cannot miss the wake-up. */
void asynMgrWakeAll(waitList *plist);

void asynMgrTraceInit(tracePvt *ptrace);
tracePvt *asynMgrTraceFor(asynUser *pasynUser);
FILE *asynMgrTraceFile(const tracePvt *ptrace);  /* NULL: errlog */
int asynMgrTracePrint(asynUser *pasynUser, int reason, const char *pformat, ...)
    EPICS_PRINTF_STYLE(3,4);
/* The style numbers are the positions of pformat and of the first variable argument. They are 5
   and 6 here, against 3 and 4 above, because fileName and line come first; a new parameter must
   shift them too. */
int asynMgrTracePrintSource(asynUser *pasynUser, int reason,
                            const char *fileName, int line,
                            const char *pformat, ...) EPICS_PRINTF_STYLE(5,6);
int asynMgrTraceVprint(asynUser *pasynUser, int reason,
                       const char *pformat, va_list pvar);
int asynMgrTraceVprintSource(asynUser *pasynUser, int reason,
                             const char *fileName, int line,
                             const char *pformat, va_list pvar);
int asynMgrTracePrintIO(asynUser *pasynUser, int reason,
                        const char *buffer, size_t len,
                        const char *pformat, ...) EPICS_PRINTF_STYLE(5,6);
int asynMgrTracePrintIOSource(asynUser *pasynUser, int reason,
                              const char *buffer, size_t len,
                              const char *fileName, int line,
                              const char *pformat, ...) EPICS_PRINTF_STYLE(7,8);
int asynMgrTraceVprintIO(asynUser *pasynUser, int reason,
                         const char *buffer, size_t len,
                         const char *pformat, va_list pvar);
int asynMgrTraceVprintIOSource(asynUser *pasynUser, int reason,
                               const char *buffer, size_t len,
                               const char *fileName, int line,
                               const char *pformat, va_list pvar);

/* Call without the manager lock. An epicsMutex is recursive, so a caller holding it would not
   block, but the lock would then stay held while the callbacks run. */
void asynMgrAnnounce(dpCommon *pdpCommon, asynException exception);

void asynMgrConnectionInit(dpCommon *pdpCommon, port *pport, device *pdevice,
                           int autoConnect);
void asynMgrConnectionStart(dpCommon *pdpCommon);
void asynMgrInitialConnect(port *pport);
int asynMgrIsUsable(dpCommon *pdpCommon);
void asynMgrAutoConnectNow(dpCommon *pdpCommon);

void asynMgrLockNotify(port *pport, asynUser *pasynUser);
void asynMgrUnlockNotify(port *pport, asynUser *pasynUser);
void asynMgrStartPortThread(port *pport, unsigned int priority,
                              unsigned int stackSize);
void asynMgrWakePortThread(port *pport);
void asynMgrMarkCallbackActive(userPvt *puser);
void asynMgrCallLocked(port *pport, userPvt *puser, userCallback callback);
void asynMgrFinishCallback(userPvt *puser, port *pport);
void asynMgrStopTimer(userPvt *puser, port *pport);

device *asynMgrFindDevice(port *pport, int addr);
/* A new device needs dpc.pport set before it joins deviceList: asynMgrAnnounce can reach it as
   soon as the manager lock is free, and deliver reads that field first. */
device *asynMgrFindOrCreateDevice(port *pport, int addr);
asynInterface *asynMgrFindInterfaceOn(ELLLIST *plist, const char *interfaceType);
/* Sets *pasynPvt to NULL on failure and leaves no error text; asynMgrGetInterruptPvt adds the
   message. */
asynStatus asynMgrInterruptFindPvt(port *pport, const char *interfaceType,
                                void **pasynPvt);
void asynMgrPortReport(FILE *fp, int details, port *pport);
void asynMgrQueueLockFree(queueLockPvt *pqueueLock);

/* Implemented by the manager's files, collected in the public table */
void       asynMgrReport(FILE *fp, int details, const char *portName);
asynUser  *asynMgrCreateAsynUser(userCallback process, userCallback timeout);
asynUser  *asynMgrDuplicateAsynUser(asynUser *pasynUser,
                                 userCallback queue, userCallback timeout);
asynStatus asynMgrFreeAsynUser(asynUser *pasynUser);
/* Rounds up to a pooled size: 100 bytes get a 128-byte block, 0 bytes get 16, and 5000 go to
   malloc. A reused block keeps old contents, so callers must initialise it. Returns NULL if the
   heap is exhausted. */
void      *asynMgrMemMalloc(size_t size);
/* The size must fall in the same class as the one allocated, because it alone selects the list. A
   block obtained for 20 bytes has 32; freed as 200 it would later be handed out as 256. Pooled
   blocks stay on their list and do not return to the heap. */
void       asynMgrMemFree(void *pmem, size_t size);
asynStatus asynMgrIsMultiDevice(asynUser *pasynUser, const char *portName,
                             int *yesNo);
asynStatus asynMgrConnectDevice(asynUser *pasynUser, const char *portName,
                             int addr);
asynStatus asynMgrDisconnect(asynUser *pasynUser);
asynStatus asynMgrExceptionCallbackAdd(asynUser *pasynUser,
                                    exceptionCallback callback);
/* Success means no delivery on this list is under way and the callback will not be called again,
   so its data may then be released. The caller must not hold anything a running callback needs,
   since this waits for it. */
asynStatus asynMgrExceptionCallbackRemove(asynUser *pasynUser);
asynInterface *asynMgrFindInterface(asynUser *pasynUser,
                                 const char *interfaceType,
                                 int interposeInterfaceOK);
asynStatus asynMgrQueueRequest(asynUser *pasynUser, asynQueuePriority priority,
                            double timeout);
asynStatus asynMgrCancelRequest(asynUser *pasynUser, int *wasQueued);
asynStatus asynMgrBlockProcessCallback(asynUser *pasynUser, int allDevices);
asynStatus asynMgrUnblockProcessCallback(asynUser *pasynUser, int allDevices);
asynStatus asynMgrLockPort(asynUser *pasynUser);
asynStatus asynMgrUnlockPort(asynUser *pasynUser);
asynStatus asynMgrQueueLockPort(asynUser *pasynUser);
asynStatus asynMgrQueueUnlockPort(asynUser *pasynUser);
asynStatus asynMgrSetQueueLockPortTimeout(asynUser *pasynUser, double timeout);
asynStatus asynMgrCanBlock(asynUser *pasynUser, int *yesNo);
asynStatus asynMgrGetAddr(asynUser *pasynUser, int *addr);
asynStatus asynMgrGetPortName(asynUser *pasynUser, const char **pportName);
asynStatus asynMgrRegisterPort(const char *portName, int attributes,
                            int autoConnect, unsigned int priority,
                            unsigned int stackSize);
asynStatus asynMgrRegisterInterface(const char *portName,
                                 asynInterface *pasynInterface);
asynStatus asynMgrExceptionConnect(asynUser *pasynUser);
asynStatus asynMgrExceptionDisconnect(asynUser *pasynUser);
asynStatus asynMgrInterposeInterface(const char *portName, int addr,
                                  asynInterface *pasynInterface,
                                  asynInterface **ppPrev);
asynStatus asynMgrEnable(asynUser *pasynUser, int yesNo);
asynStatus asynMgrShutdownPort(asynUser *pasynUser);
asynStatus asynMgrAutoConnect(asynUser *pasynUser, int yesNo);
asynStatus asynMgrIsConnected(asynUser *pasynUser, int *yesNo);
asynStatus asynMgrIsEnabled(asynUser *pasynUser, int *yesNo);
asynStatus asynMgrIsAutoConnect(asynUser *pasynUser, int *yesNo);
asynStatus asynMgrSetAutoConnectTimeout(double timeout);
asynStatus asynMgrGetAutoConnectTimeout(double *timeout);
asynStatus asynMgrWaitConnect(asynUser *pasynUser, double timeout);
/* Keeps the pasynInterface pointer itself, so the structure must outlive the registration.
   *pasynPvt is written only on success. */
asynStatus asynMgrRegisterInterruptSource(const char *portName,
                                       asynInterface *pasynInterface,
                                       void **pasynPvt);
asynStatus asynMgrGetInterruptPvt(asynUser *pasynUser, const char *interfaceType,
                               void **pasynPvt);
interruptNode *asynMgrCreateInterruptNode(void *pasynPvt);
/* Refused while the node is, or is due to be, on the list. If its removal is still deferred, the
   node is marked and applyPending frees it, so callers must not touch it after success. */
asynStatus asynMgrFreeInterruptNode(asynUser *pasynUser, interruptNode *pnode);
/* Called by a thread walking this list, it succeeds at once but the node joins when the last walk
   ends. Adding and then removing within the walk cancels out. */
asynStatus asynMgrAddInterruptUser(asynUser *pasynUser, interruptNode *pnode);
/* From another thread, success means no walk is using the node. From the walking thread, the node
   stays linked until the walks end. */
asynStatus asynMgrRemoveInterruptUser(asynUser *pasynUser, interruptNode *pnode);
/* Counts the walk before testing WALK_CHANGING, so a change either sees the walk or is seen by it.
   Pair it with asynMgrInterruptEnd on the same thread, as the walk depth is thread-local. */
asynStatus asynMgrInterruptStart(void *pasynPvt, ELLLIST **plist);
/* With two walks and a deferred change the state goes from 0x20000002 to 0x20000001, which returns
   at once, then to 0x20000000, which takes the lock and applies the change. Deferred changes go in
   before waiting threads are woken. */
asynStatus asynMgrInterruptEnd(void *pasynPvt);
asynStatus asynMgrRegisterTimeStampSource(asynUser *pasynUser, void *userPvt,
                                       timeStampCallback callback);
asynStatus asynMgrUnregisterTimeStampSource(asynUser *pasynUser);
asynStatus asynMgrUpdateTimeStamp(asynUser *pasynUser);
asynStatus asynMgrGetTimeStamp(asynUser *pasynUser, epicsTimeStamp *pTimeStamp);
asynStatus asynMgrSetTimeStamp(asynUser *pasynUser,
                            const epicsTimeStamp *pTimeStamp);
const char *asynMgrStrStatus(asynStatus status);

#ifdef __cplusplus
}
#endif

#endif /* asynManagerPvtH */
