/* The types a parameter of asynPortDriver's parameter library can hold.
 * Use the names: their values moved when the 64-bit types were inserted. */
#ifndef asynParamType_H
#define asynParamType_H

typedef enum {
    asynParamNotDefined,
    asynParamInt32,
    asynParamInt64,
    asynParamUInt32Digital,
    asynParamFloat64,
    asynParamOctet,
    asynParamInt8Array,
    asynParamInt16Array,
    asynParamInt32Array,
    asynParamInt64Array,
    asynParamFloat32Array,
    asynParamFloat64Array,
    asynParamGenericPointer
} asynParamType;

#endif /* asynParamType_H */
