/* asynCommonSyncIO: connect/disconnect/report a port or device from a caller
 * thread, without going through a queue callback of one's own. */
#ifndef asynCommonSyncIOH
#define asynCommonSyncIOH

#include <stdio.h>
#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynCommonSyncIOType "asynCommonSyncIO"
typedef struct asynCommonSyncIO {
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    asynStatus (*connectDevice)(asynUser *pasynUser);
    asynStatus (*disconnectDevice)(asynUser *pasynUser);
    asynStatus (*report)(asynUser *pasynUser, FILE *fd, int details);
} asynCommonSyncIO;
ASYN_API extern asynCommonSyncIO *pasynCommonSyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynCommonSyncIOH */
