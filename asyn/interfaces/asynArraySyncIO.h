/* The array SyncIO helpers share one shape. ASYN_ARRAY_SYNCIO(Name, T)
 * declares, for example with (Int16, epicsInt16), the table asynInt16ArraySyncIO
 * and the global pasynInt16ArraySyncIO; each helper's own header defines its
 * type string (asynInt16ArraySyncIOType "asynInt16ArraySyncIO"). */
#ifndef asynArraySyncIOH
#define asynArraySyncIOH

#include <stddef.h>
#include <asynDriver.h>
#include <epicsTypes.h>

#define ASYN_ARRAY_SYNCIO(Name, T) \
typedef struct asyn##Name##ArraySyncIO { \
    asynStatus (*connect)(const char *port, int addr, \
                          asynUser **ppasynUser, const char *drvInfo); \
    asynStatus (*disconnect)(asynUser *pasynUser); \
    asynStatus (*write)(asynUser *pasynUser, T *pvalue, size_t nelem, \
                        double timeout); \
    asynStatus (*read)(asynUser *pasynUser, T *pvalue, size_t nelem, \
                       size_t *nIn, double timeout); \
    asynStatus (*writeOnce)(const char *port, int addr, T *pvalue, \
                            size_t nelem, double timeout, \
                            const char *drvInfo); \
    asynStatus (*readOnce)(const char *port, int addr, T *pvalue, \
                           size_t nelem, size_t *nIn, double timeout, \
                           const char *drvInfo); \
} asyn##Name##ArraySyncIO; \
ASYN_API extern asyn##Name##ArraySyncIO *pasyn##Name##ArraySyncIO;

#endif /* asynArraySyncIOH */
