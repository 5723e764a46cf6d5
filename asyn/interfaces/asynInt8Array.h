/* asynInt8Array: arrays of epicsInt8; see asynArrayInterface.h for the names declared. */
#ifndef asynInt8ArrayH
#define asynInt8ArrayH

#include <asynArrayInterface.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt8ArrayType "asynInt8Array"
#define asynInt8ArrayBaseType "asynInt8ArrayBase"
ASYN_ARRAY_INTERFACE(Int8, epicsInt8)

#ifdef __cplusplus
}
#endif

#endif /* asynInt8ArrayH */
