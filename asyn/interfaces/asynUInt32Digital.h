/* asynUInt32Digital: masked 32-bit digital read/write and bit-change interrupts. */
#ifndef asynUInt32DigitalH
#define asynUInt32DigitalH

#include <asynDriver.h>
#include <epicsTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Defines the interface through which clients write and read chosen bits of a 32-bit word and ask
   to be called back about them. A mask goes with each transfer, and setInterrupt and getInterrupt
   pair a mask with the kind of bit change. registerInterruptUser adds a callback and gives back a
   handle, which cancelInterruptUser takes to remove it. A driver's table is registered on its port
   through the Base. */
typedef enum {
    interruptOnZeroToOne, interruptOnOneToZero, interruptOnBoth
} interruptReason;

typedef void (*interruptCallbackUInt32Digital)(void *userPvt,
                                               asynUser *pasynUser,
                                               epicsUInt32 data);

/* Placed in interruptNode.drvPvt; mask selects the bits the user listens to */
typedef struct asynUInt32DigitalInterrupt {
    epicsUInt32 mask;
    int addr;
    asynUser *pasynUser;
    interruptCallbackUInt32Digital callback;
    void *userPvt;
} asynUInt32DigitalInterrupt;

#define asynUInt32DigitalType "asynUInt32Digital"
typedef struct asynUInt32Digital {
    /* Only bits set in mask take part: value 0x05 with mask 0x0C sets bit 2, clears bit 3 and
       leaves the rest alone. */
    asynStatus (*write)(void *drvPvt, asynUser *pasynUser,
                        epicsUInt32 value, epicsUInt32 mask);
    asynStatus (*read)(void *drvPvt, asynUser *pasynUser,
                       epicsUInt32 *value, epicsUInt32 mask);
    asynStatus (*setInterrupt)(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 mask, interruptReason reason);
    /* Takes no interruptReason, so a caller names only bits and cannot single out one direction of
       change. */
    asynStatus (*clearInterrupt)(void *drvPvt, asynUser *pasynUser,
                                 epicsUInt32 mask);
    /* Here mask is an output, filled in for the one reason asked about. */
    asynStatus (*getInterrupt)(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 *mask, interruptReason reason);
    asynStatus (*registerInterruptUser)(void *drvPvt, asynUser *pasynUser,
                                        interruptCallbackUInt32Digital callback,
                                        void *userPvt, epicsUInt32 mask,
                                        void **registrarPvt);
    asynStatus (*cancelInterruptUser)(void *drvPvt, asynUser *pasynUser,
                                      void *registrarPvt);
} asynUInt32Digital;

#define asynUInt32DigitalBaseType "asynUInt32DigitalBase"
typedef struct asynUInt32DigitalBase {
    asynStatus (*initialize)(const char *portName,
                             asynInterface *pasynUInt32DigitalInterface);
} asynUInt32DigitalBase;
ASYN_API extern asynUInt32DigitalBase *pasynUInt32DigitalBase;

#ifdef __cplusplus
}
#endif

#endif /* asynUInt32DigitalH */
