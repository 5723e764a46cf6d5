/* asynFloat64Array: arrays of epicsFloat64; see asynArrayInterface.h for the names declared. */
#ifndef asynFloat64ArrayH
#define asynFloat64ArrayH

#include <asynArrayInterface.h>

#ifdef __cplusplus
extern "C" {
#endif

#define asynFloat64ArrayType "asynFloat64Array"
#define asynFloat64ArrayBaseType "asynFloat64ArrayBase"
ASYN_ARRAY_INTERFACE(Float64, epicsFloat64)

#ifdef __cplusplus
}
#endif

#endif /* asynFloat64ArrayH */
