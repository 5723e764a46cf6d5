/* asynFloat64SyncIO: synchronous asynFloat64 I/O holding the port lock. */
#ifndef asynFloat64SyncIOH
#define asynFloat64SyncIOH

#include <asynDriver.h>
#include <epicsTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lets a caller read or write one epicsFloat64 with an ordinary function call and a timeout. For
   repeated transfers, connect yields an asynUser that is passed to write and read and finally to
   disconnect. */
#define asynFloat64SyncIOType "asynFloat64SyncIO"
typedef struct asynFloat64SyncIO {
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    asynStatus (*write)(asynUser *pasynUser, epicsFloat64 value,
                        double timeout);
    asynStatus (*read)(asynUser *pasynUser, epicsFloat64 *pvalue,
                       double timeout);
    /* The Once forms take the port, address and drvInfo in place of an asynUser, so the caller has
       no connection to keep or release. */
    asynStatus (*writeOnce)(const char *port, int addr, epicsFloat64 value,
                            double timeout, const char *drvInfo);
    asynStatus (*readOnce)(const char *port, int addr, epicsFloat64 *pvalue,
                           double timeout, const char *drvInfo);
} asynFloat64SyncIO;
ASYN_API extern asynFloat64SyncIO *pasynFloat64SyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynFloat64SyncIOH */
