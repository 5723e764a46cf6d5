/* asynInt32Array: arrays of epicsInt32; see asynArrayInterface.h for the names declared. */
#ifndef asynInt32ArrayH
#define asynInt32ArrayH

#include <asynArrayInterface.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt32ArrayType "asynInt32Array"
#define asynInt32ArrayBaseType "asynInt32ArrayBase"
ASYN_ARRAY_INTERFACE(Int32, epicsInt32)

#ifdef __cplusplus
}
#endif

#endif /* asynInt32ArrayH */
