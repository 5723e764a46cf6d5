/* asynFloat32ArraySyncIO: synchronous asynFloat32Array I/O holding the port lock;
 * see asynArraySyncIO.h for the names declared. */
#ifndef asynFloat32ArraySyncIOH
#define asynFloat32ArraySyncIOH

#include <asynArraySyncIO.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynFloat32ArraySyncIOType "asynFloat32ArraySyncIO"
ASYN_ARRAY_SYNCIO(Float32, epicsFloat32)

#ifdef __cplusplus
}
#endif

#endif /* asynFloat32ArraySyncIOH */
