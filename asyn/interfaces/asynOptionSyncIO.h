/* asynOptionSyncIO: synchronous asynOption access holding the port lock. */
#ifndef asynOptionSyncIOH
#define asynOptionSyncIOH

#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the function table through which clients set and get driver options with blocking
   calls. A client either calls connect, reuses the asynUser for many setOption and getOption calls
   and ends with disconnect, or uses a Once form that does all of this for a single operation. */
#define asynOptionSyncIOType "asynOptionSyncIO"
typedef struct asynOptionSyncIO {
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    asynStatus (*setOption)(asynUser *pasynUser, const char *key,
                            const char *val, double timeout);
    asynStatus (*getOption)(asynUser *pasynUser, const char *key,
                            char *val, int sizeval, double timeout);
    /* A failed connect returns its own status and the option is not attempted; timeout applies to
       the option call. */
    asynStatus (*setOptionOnce)(const char *port, int addr, const char *key,
                                const char *val, double timeout,
                                const char *drvInfo);
    asynStatus (*getOptionOnce)(const char *port, int addr, const char *key,
                                char *val, int sizeval, double timeout,
                                const char *drvInfo);
} asynOptionSyncIO;
ASYN_API extern asynOptionSyncIO *pasynOptionSyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynOptionSyncIOH */
