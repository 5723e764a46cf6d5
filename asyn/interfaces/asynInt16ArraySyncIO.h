/* asynInt16ArraySyncIO: synchronous asynInt16Array I/O holding the port lock;
 * see asynArraySyncIO.h for the names declared. */
#ifndef asynInt16ArraySyncIOH
#define asynInt16ArraySyncIOH

#include <asynArraySyncIO.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt16ArraySyncIOType "asynInt16ArraySyncIO"
ASYN_ARRAY_SYNCIO(Int16, epicsInt16)

#ifdef __cplusplus
}
#endif

#endif /* asynInt16ArraySyncIOH */
