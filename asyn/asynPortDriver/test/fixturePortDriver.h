/* A port driver as an asyn user writes one: it derives from asynPortDriver, creates one
 * parameter per interface, serves arrays itself (storing what is written and publishing it)
 * and leaves scalars and strings to the base class. */
#ifndef fixturePortDriver_H
#define fixturePortDriver_H

#include <vector>
#include <asynPortDriver.h>

#define FIXTURE_INTERFACES (asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask | asynOctetMask | \
                            asynInt8ArrayMask | asynInt16ArrayMask | asynInt32ArrayMask | \
                            asynFloat32ArrayMask | asynFloat64ArrayMask | asynDrvUserMask)
#define FIXTURE_INTERRUPTS (asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask | asynOctetMask | \
                            asynInt8ArrayMask | asynInt16ArrayMask | asynInt32ArrayMask | \
                            asynFloat32ArrayMask | asynFloat64ArrayMask)

/* drvInfo strings of the fixture's parameters */
#define P_Int32String "INT32_VALUE"
#define P_UInt32String "DIGITAL_BITS"
#define P_Float64String "FLOAT64_VALUE"
#define P_OctetString "OCTET_VALUE"
#define P_Int8ArrayString "INT8_ARRAY"
#define P_Int16ArrayString "INT16_ARRAY"
#define P_Int32ArrayString "INT32_ARRAY"
#define P_Float32ArrayString "FLOAT32_ARRAY"
#define P_Float64ArrayString "FLOAT64_ARRAY"

class fixturePortDriver : public asynPortDriver {
public:
    fixturePortDriver(const char *portName, int maxAddr, int asynFlags,
                      int interruptMask = FIXTURE_INTERRUPTS);

    virtual asynStatus readInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeInt8Array(asynUser *pasynUser, epicsInt8 *value, size_t nElements);
    virtual asynStatus readFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements, size_t *nIn);
    virtual asynStatus writeFloat64Array(asynUser *pasynUser, epicsFloat64 *value, size_t nElements);

    int P_Int32;
    int P_UInt32;
    int P_Float64;
    int P_Octet;
    int P_Int8Array;
    int P_Int16Array;
    int P_Int32Array;
    int P_Float32Array;
    int P_Float64Array;

private:
    std::vector<epicsInt8> int8Data;
    std::vector<epicsFloat64> float64Data;
};

#endif /* fixturePortDriver_H */
