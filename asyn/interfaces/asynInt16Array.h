/* asynInt16Array: arrays of epicsInt16; see asynArrayInterface.h for the names declared. */
#ifndef asynInt16ArrayH
#define asynInt16ArrayH

#include <asynArrayInterface.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynInt16ArrayType "asynInt16Array"
#define asynInt16ArrayBaseType "asynInt16ArrayBase"
ASYN_ARRAY_INTERFACE(Int16, epicsInt16)

#ifdef __cplusplus
}
#endif

#endif /* asynInt16ArrayH */
