/* asynInt32SyncIO: synchronous asynInt32 I/O holding the port lock. */
#ifndef asynInt32SyncIOH
#define asynInt32SyncIOH

#include <asynDriver.h>
#include <epicsTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A table of function pointers for reading and writing one epicsInt32 on a port, reached through
   the global pasynInt32SyncIO. A caller starts with connect, which hands back an asynUser through
   ppasynUser, passes that asynUser to the calls that follow, and gives it to disconnect at the
   end. The Once members take port, addr and drvInfo in place of the asynUser, so they need no
   earlier connect. */
#define asynInt32SyncIOType "asynInt32SyncIO"
typedef struct asynInt32SyncIO {
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    asynStatus (*write)(asynUser *pasynUser, epicsInt32 value, double timeout);
    asynStatus (*read)(asynUser *pasynUser, epicsInt32 *pvalue, double timeout);
    /* Unlike read and write, the bounds query takes no timeout from the caller. */
    asynStatus (*getBounds)(asynUser *pasynUser,
                            epicsInt32 *plow, epicsInt32 *phigh);
    asynStatus (*writeOnce)(const char *port, int addr,
                            epicsInt32 value, double timeout,
                            const char *drvInfo);
    asynStatus (*readOnce)(const char *port, int addr,
                           epicsInt32 *pvalue, double timeout,
                           const char *drvInfo);
    asynStatus (*getBoundsOnce)(const char *port, int addr,
                                epicsInt32 *plow, epicsInt32 *phigh,
                                const char *drvInfo);
} asynInt32SyncIO;
ASYN_API extern asynInt32SyncIO *pasynInt32SyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynInt32SyncIOH */
