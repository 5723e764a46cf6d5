/* asynInt8ArraySyncIO: synchronous asynInt8Array I/O holding the port lock;
 * see asynArraySyncIO.h for the names declared. */
#ifndef asynInt8ArraySyncIOH
#define asynInt8ArraySyncIOH

#include <asynArraySyncIO.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt8ArraySyncIOType "asynInt8ArraySyncIO"
ASYN_ARRAY_SYNCIO(Int8, epicsInt8)

#ifdef __cplusplus
}
#endif

#endif /* asynInt8ArraySyncIOH */
