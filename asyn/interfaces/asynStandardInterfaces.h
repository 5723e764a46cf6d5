/* asynStandardInterfaces: the set of interfaces a port driver (such as
 * asynPortDriver) fills in and registers with one call. The Int64, Int64Array,
 * GenericPointer and Enum groups keep their places in the layout; this
 * framework has no Base for them, so they are registered as given. */
#ifndef asynStandardInterfacesH
#define asynStandardInterfacesH

#include <asynDriver.h>
#include <asynDrvUser.h>
#include <asynOption.h>
#include <asynOctet.h>
#include <asynInt32.h>
#include <asynUInt32Digital.h>
#include <asynFloat64.h>
#include <asynInt8Array.h>
#include <asynInt16Array.h>
#include <asynInt32Array.h>
#include <asynFloat32Array.h>
#include <asynFloat64Array.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct asynStandardInterfaces {
    asynInterface common;
    asynInterface drvUser;
    asynInterface option;

    asynInterface octet;
    int octetProcessEosIn;
    int octetProcessEosOut;
    int octetInterruptProcess;
    int octetCanInterrupt;
    void *octetInterruptPvt;

    asynInterface uInt32Digital;
    int uInt32DigitalCanInterrupt;
    void *uInt32DigitalInterruptPvt;

    asynInterface int32;
    int int32CanInterrupt;
    void *int32InterruptPvt;

    asynInterface int64;
    int int64CanInterrupt;
    void *int64InterruptPvt;

    asynInterface float64;
    int float64CanInterrupt;
    void *float64InterruptPvt;

    asynInterface int8Array;
    int int8ArrayCanInterrupt;
    void *int8ArrayInterruptPvt;

    asynInterface int16Array;
    int int16ArrayCanInterrupt;
    void *int16ArrayInterruptPvt;

    asynInterface int32Array;
    int int32ArrayCanInterrupt;
    void *int32ArrayInterruptPvt;

    asynInterface int64Array;
    int int64ArrayCanInterrupt;
    void *int64ArrayInterruptPvt;

    asynInterface float32Array;
    int float32ArrayCanInterrupt;
    void *float32ArrayInterruptPvt;

    asynInterface float64Array;
    int float64ArrayCanInterrupt;
    void *float64ArrayInterruptPvt;

    asynInterface genericPointer;
    int genericPointerCanInterrupt;
    void *genericPointerInterruptPvt;

    asynInterface Enum;
    int enumCanInterrupt;
    void *enumInterruptPvt;
} asynStandardInterfaces;

/* initialize registers every group whose pinterface is set (interfaceType and
 * drvPvt = pPvt are filled in), through the interface's Base where there is
 * one, and registers an interrupt source for each group whose CanInterrupt is
 * set, storing its handle in the group's InterruptPvt. Errors are described
 * in pasynUser->errorMessage. */
typedef struct asynStandardInterfacesBase {
    asynStatus (*initialize)(const char *portName,
                             asynStandardInterfaces *pInterfaces,
                             asynUser *pasynUser, void *pPvt);
} asynStandardInterfacesBase;
ASYN_API extern asynStandardInterfacesBase *pasynStandardInterfacesBase;

#ifdef __cplusplus
}
#endif

#endif /* asynStandardInterfacesH */
