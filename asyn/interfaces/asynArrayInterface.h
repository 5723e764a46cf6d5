/* The array interfaces (asynInt8Array ... asynFloat64Array) share one shape,
 * differing only in element type. ASYN_ARRAY_INTERFACE(Name, T) declares, for
 * example with (Int16, epicsInt16):
 *   interruptCallbackInt16Array, asynInt16ArrayInterrupt, asynInt16Array,
 *   asynInt16ArrayBase and the global pasynInt16ArrayBase.
 * The type strings (asynInt16ArrayType "asynInt16Array", ...) are defined by
 * each interface's own header. */
#ifndef asynArrayInterfaceH
#define asynArrayInterfaceH

#include <stddef.h>
#include <asynDriver.h>
#include <epicsTypes.h>

#define ASYN_ARRAY_INTERFACE(Name, T) \
typedef void (*interruptCallback##Name##Array)(void *userPvt, \
    asynUser *pasynUser, T *value, size_t nelements); \
\
typedef struct asyn##Name##ArrayInterrupt { \
    asynUser *pasynUser; \
    int addr; \
    interruptCallback##Name##Array callback; \
    void *userPvt; \
} asyn##Name##ArrayInterrupt; \
\
typedef struct asyn##Name##Array { \
    asynStatus (*write)(void *drvPvt, asynUser *pasynUser, \
                        T *value, size_t nelements); \
    asynStatus (*read)(void *drvPvt, asynUser *pasynUser, \
                       T *value, size_t nelements, size_t *nIn); \
    asynStatus (*registerInterruptUser)(void *drvPvt, asynUser *pasynUser, \
        interruptCallback##Name##Array callback, void *userPvt, \
        void **registrarPvt); \
    asynStatus (*cancelInterruptUser)(void *drvPvt, asynUser *pasynUser, \
        void *registrarPvt); \
} asyn##Name##Array; \
\
typedef struct asyn##Name##ArrayBase { \
    asynStatus (*initialize)(const char *portName, \
                             asynInterface *pasyn##Name##ArrayInterface); \
} asyn##Name##ArrayBase; \
ASYN_API extern asyn##Name##ArrayBase *pasyn##Name##ArrayBase;

#endif /* asynArrayInterfaceH */
