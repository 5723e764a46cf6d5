/* A small port driver, written in C against the public asyn API, that
 * implements every interface of this folder for the interface tests.
 * It registers its interfaces with asynStandardInterfacesBase (all with
 * interrupt sources), keeps one value of each kind per address, and echoes
 * octet writes back to octet reads. */
#ifndef fixturePortH
#define fixturePortH

#include <asynStandardInterfaces.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FIXTURE_MAX_ADDR  4
#define FIXTURE_ARRAY_MAX 16
#define FIXTURE_OCTET_MAX 256

/* drvInfo strings the port's asynDrvUser knows, and the reasons they give */
enum { fixtureReasonValue, fixtureReasonSlow, fixtureReasonOther };

typedef struct fixturePort {
    const char *portName;
    asynStandardInterfaces interfaces;
    double slowDelay;   /* Int32 reads of reason SLOW take this long */
    int reportCount, connectCount, disconnectCount;
    int drvUserDestroyCount, flushCount;
    epicsInt32 int32Value[FIXTURE_MAX_ADDR];
    epicsUInt32 digitalValue[FIXTURE_MAX_ADDR];
    epicsUInt32 risingMask[FIXTURE_MAX_ADDR], fallingMask[FIXTURE_MAX_ADDR];
    epicsFloat64 float64Value[FIXTURE_MAX_ADDR];
    epicsFloat64 array[FIXTURE_MAX_ADDR][FIXTURE_ARRAY_MAX];
    size_t arrayLength[FIXTURE_MAX_ADDR];
    char octet[FIXTURE_OCTET_MAX];   /* bytes written and not yet read */
    size_t octetLength;
    char inputEos[4], outputEos[4];
    int inputEosLen, outputEosLen;
    char baud[32];                   /* the only option, key "baud" */
} fixturePort;

/* What asynOctetBase is asked to add to the port's octet interface */
#define FIXTURE_OCTET_INTERRUPT_PROCESS 0x1 /* reads go to interrupt users */
#define FIXTURE_OCTET_EOS_IN            0x2 /* software input EOS */
#define FIXTURE_OCTET_EOS_OUT           0x4 /* software output EOS */

/* attributes: ASYN_CANBLOCK and/or ASYN_MULTIDEVICE; octetFlags: the
 * FIXTURE_OCTET_ bits. NULL on failure. */
fixturePort *fixturePortCreate(const char *portName, int attributes,
                               int autoConnect, int octetFlags);

/* Deliver a value to the interrupt users of (addr, reason), as a driver's
 * background thread would; UInt32Digital users get it when changedBits
 * meets their mask, masked by it. */
void fixtureInt32Interrupt(fixturePort *pport, int addr, int reason,
                           epicsInt32 value);
void fixtureDigitalInterrupt(fixturePort *pport, int addr, int reason,
                             epicsUInt32 value, epicsUInt32 changedBits);
void fixtureFloat64Interrupt(fixturePort *pport, int addr, int reason,
                             epicsFloat64 value);
void fixtureInt8ArrayInterrupt(fixturePort *pport, int addr, int reason,
                               epicsInt8 *value, size_t n);
void fixtureInt16ArrayInterrupt(fixturePort *pport, int addr, int reason,
                                epicsInt16 *value, size_t n);
void fixtureInt32ArrayInterrupt(fixturePort *pport, int addr, int reason,
                                epicsInt32 *value, size_t n);
void fixtureFloat32ArrayInterrupt(fixturePort *pport, int addr, int reason,
                                  epicsFloat32 *value, size_t n);
void fixtureFloat64ArrayInterrupt(fixturePort *pport, int addr, int reason,
                                  epicsFloat64 *value, size_t n);

#ifdef __cplusplus
}
#endif

#endif /* fixturePortH */
