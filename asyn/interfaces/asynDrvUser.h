/* asynDrvUser: lets a driver bind an asynUser to one of its items by a
 * drvInfo string (usually setting pasynUser->reason). May be called outside
 * queueRequest. */
#ifndef asynDrvUserH
#define asynDrvUserH

#include <stddef.h>
#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynDrvUserType "asynDrvUser"
typedef struct asynDrvUser {
    asynStatus (*create)(void *drvPvt, asynUser *pasynUser,
                         const char *drvInfo,
                         const char **pptypeName, size_t *psize);
    asynStatus (*getType)(void *drvPvt, asynUser *pasynUser,
                          const char **pptypeName, size_t *psize);
    asynStatus (*destroy)(void *drvPvt, asynUser *pasynUser);
} asynDrvUser;

#ifdef __cplusplus
}
#endif

#endif /* asynDrvUserH */
