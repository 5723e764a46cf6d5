/* asynEpicsUtils.h: parsing of asyn INST_IO links and mapping of asyn status to EPICS alarms.
 * Used by every device support that binds a record to an asyn port. */
#ifndef asynEpicsUtilsH
#define asynEpicsUtilsH

#include <link.h>
#include <alarm.h>
#include <epicsTypes.h>
#include <shareLib.h>

#include "asynDriver.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct asynEpicsUtils {
    /* "@asyn(port addr timeout)drvInfo" (INST_IO) or "#C<card> S<signal> @port drvInfo" (VME_IO).
     * The timeout goes into pasynUser->timeout; *port and *userParam are allocated (userParam is
     * NULL when empty) and are released with parseLinkFree. */
    asynStatus (*parseLink)(asynUser *pasynUser, DBLINK *plink,
                            char **port, int *addr, char **userParam);
    /* "@asynMask(port addr mask timeout)drvInfo": addr and mask are required, timeout optional. */
    asynStatus (*parseLinkMask)(asynUser *pasynUser, DBLINK *plink,
                                char **port, int *addr, epicsUInt32 *mask, char **userParam);
    asynStatus (*parseLinkFree)(asynUser *pasynUser, char **port, char **userParam);
    /* Fills *pStat / *pSevr from status, but only where they are still NO_ALARM, so an alarm
     * already supplied by the driver wins. */
    void (*asynStatusToEpicsAlarm)(asynStatus status,
                                   epicsAlarmCondition defaultStat, epicsAlarmCondition *pStat,
                                   epicsAlarmSeverity defaultSevr, epicsAlarmSeverity *pSevr);
} asynEpicsUtils;

epicsShareExtern asynEpicsUtils *pasynEpicsUtils;

#ifdef __cplusplus
}
#endif

#endif /* asynEpicsUtilsH */
