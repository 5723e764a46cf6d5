/* asynInt32ArraySyncIO: synchronous asynInt32Array I/O holding the port lock;
 * see asynArraySyncIO.h for the names declared. */
#ifndef asynInt32ArraySyncIOH
#define asynInt32ArraySyncIOH

#include <asynArraySyncIO.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt32ArraySyncIOType "asynInt32ArraySyncIO"
ASYN_ARRAY_SYNCIO(Int32, epicsInt32)

#ifdef __cplusplus
}
#endif

#endif /* asynInt32ArraySyncIOH */
