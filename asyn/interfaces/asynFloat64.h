/* asynFloat64: 64-bit floating point read/write and interrupts. */
#ifndef asynFloat64H
#define asynFloat64H

#include <asynDriver.h>
#include <epicsTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets out how a driver offers epicsFloat64 values and how callers read, write or subscribe to
   them. A driver fills an asynFloat64 table and gives it, through an asynInterface, to initialize
   together with its port name. Callers then pass the driver's drvPvt first to each table function. */
typedef void (*interruptCallbackFloat64)(void *userPvt, asynUser *pasynUser,
                                         epicsFloat64 data);

/* Placed in interruptNode.drvPvt (pasynUser comes first here, unlike Int32) */
typedef struct asynFloat64Interrupt {
    asynUser *pasynUser;
    int addr;
    interruptCallbackFloat64 callback;
    void *userPvt;
} asynFloat64Interrupt;

#define asynFloat64Type "asynFloat64"
typedef struct asynFloat64 {
    asynStatus (*write)(void *drvPvt, asynUser *pasynUser, epicsFloat64 value);
    asynStatus (*read)(void *drvPvt, asynUser *pasynUser, epicsFloat64 *value);
    asynStatus (*registerInterruptUser)(void *drvPvt, asynUser *pasynUser,
                                        interruptCallbackFloat64 callback,
                                        void *userPvt, void **registrarPvt);
    /* registrarPvt is the value registerInterruptUser handed back through its void ** argument, so
       a subscriber has to keep it until it cancels. */
    asynStatus (*cancelInterruptUser)(void *drvPvt, asynUser *pasynUser,
                                      void *registrarPvt);
} asynFloat64;

#define asynFloat64BaseType "asynFloat64Base"
typedef struct asynFloat64Base {
    /* NULL write and read members are replaced in the driver's own table, which must therefore be
       writable. */
    asynStatus (*initialize)(const char *portName,
                             asynInterface *pfloat64Interface);
} asynFloat64Base;
ASYN_API extern asynFloat64Base *pasynFloat64Base;

#ifdef __cplusplus
}
#endif

#endif /* asynFloat64H */
