/* asynFloat32Array: arrays of epicsFloat32; see asynArrayInterface.h for the names declared. */
#ifndef asynFloat32ArrayH
#define asynFloat32ArrayH

#include <asynArrayInterface.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynFloat32ArrayType "asynFloat32Array"
#define asynFloat32ArrayBaseType "asynFloat32ArrayBase"
ASYN_ARRAY_INTERFACE(Float32, epicsFloat32)

#ifdef __cplusplus
}
#endif

#endif /* asynFloat32ArrayH */
