/* asynFloat64ArraySyncIO: synchronous asynFloat64Array I/O holding the port lock;
 * see asynArraySyncIO.h for the names declared. */
#ifndef asynFloat64ArraySyncIOH
#define asynFloat64ArraySyncIOH

#include <asynArraySyncIO.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynFloat64ArraySyncIOType "asynFloat64ArraySyncIO"
ASYN_ARRAY_SYNCIO(Float64, epicsFloat64)

#ifdef __cplusplus
}
#endif

#endif /* asynFloat64ArraySyncIOH */
