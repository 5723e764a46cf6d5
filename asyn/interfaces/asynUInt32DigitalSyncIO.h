/* asynUInt32DigitalSyncIO: synchronous asynUInt32Digital I/O holding the port lock. */
#ifndef asynUInt32DigitalSyncIOH
#define asynUInt32DigitalSyncIOH

#include <asynDriver.h>
#include <epicsTypes.h>
#include <asynUInt32Digital.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares a table of blocking calls for asynUInt32Digital. A caller either connects once, passes
   the resulting asynUser to the operations and finally disconnects, or uses a Once member, which
   takes port, address and drvInfo on each call and hands out no asynUser. The table is reached
   through pasynUInt32DigitalSyncIO, which has C linkage so that C and C++ code can share it. */
#define asynUInt32DigitalSyncIOType "asynUInt32DigitalSyncIO"
typedef struct asynUInt32DigitalSyncIO {
    /* The asynUser stored in *ppasynUser is the handle for the members down to getInterrupt, and
       is given up through disconnect. */
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    asynStatus (*write)(asynUser *pasynUser, epicsUInt32 value,
                        epicsUInt32 mask, double timeout);
    /* A null pvalue gives asynError without reaching the driver. */
    asynStatus (*read)(asynUser *pasynUser, epicsUInt32 *pvalue,
                       epicsUInt32 mask, double timeout);
    asynStatus (*setInterrupt)(asynUser *pasynUser, epicsUInt32 mask,
                               interruptReason reason, double timeout);
    asynStatus (*clearInterrupt)(asynUser *pasynUser, epicsUInt32 mask,
                                 double timeout);
    /* mask is written here rather than read, and reason selects which mask is asked for. A null
       mask gives asynError. */
    asynStatus (*getInterrupt)(asynUser *pasynUser, epicsUInt32 *mask,
                               interruptReason reason, double timeout);
    /* As no asynUser is passed in, a caller of a Once member gets the status but no errorMessage
       to look at. */
    asynStatus (*writeOnce)(const char *port, int addr, epicsUInt32 value,
                            epicsUInt32 mask, double timeout,
                            const char *drvInfo);
    asynStatus (*readOnce)(const char *port, int addr, epicsUInt32 *pvalue,
                           epicsUInt32 mask, double timeout,
                           const char *drvInfo);
    asynStatus (*setInterruptOnce)(const char *port, int addr,
                                   epicsUInt32 mask, interruptReason reason,
                                   double timeout, const char *drvInfo);
    asynStatus (*clearInterruptOnce)(const char *port, int addr,
                                     epicsUInt32 mask, double timeout,
                                     const char *drvInfo);
    asynStatus (*getInterruptOnce)(const char *port, int addr,
                                   epicsUInt32 *mask, interruptReason reason,
                                   double timeout, const char *drvInfo);
} asynUInt32DigitalSyncIO;
ASYN_API extern asynUInt32DigitalSyncIO *pasynUInt32DigitalSyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynUInt32DigitalSyncIOH */
