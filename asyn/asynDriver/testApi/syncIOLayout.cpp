/* syncIOLayout.cpp
 *
 * The SyncIO tables, member by member as asyn defines them. Compiling this
 * file is the check.
 */
#include <asynCommonSyncIO.h>
#include <asynOptionSyncIO.h>
#include <asynOctetSyncIO.h>
#include <asynInt32SyncIO.h>
#include <asynUInt32DigitalSyncIO.h>
#include <asynFloat64SyncIO.h>
#include <asynInt8ArraySyncIO.h>
#include <asynInt16ArraySyncIO.h>
#include <asynInt32ArraySyncIO.h>
#include <asynFloat32ArraySyncIO.h>
#include <asynFloat64ArraySyncIO.h>

#include "apiLayout.h"

// A table is described as a list macro: S is the structure and F a macro applied once to each
// member with the structure, the member name and the expected type. The commas inside a function
// type are shielded by its parentheses, so connect's entry still passes three arguments to F.
// connect and disconnect open each of the tables below, which is why they are kept in one shared
// list. The order of the entries is the order of the members, so new entries belong at the
// position they have in the structure.
#define CONNECTION(S, F) \
    F(S, connect, asynStatus (*)(const char *, int, asynUser **, const char *)) \
    F(S, disconnect, asynStatus (*)(asynUser *))

// S and F are passed on to CONNECTION, so the shared entries are processed by the same macro and
// for the same structure as the ones listed here. disconnect, connectDevice and disconnectDevice
// have identical types: if two of them changed places, the type would not show it, and callers
// compiled against the other order would call the wrong function through the table. Name and
// position therefore matter as much as type.
#define COMMON_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, connectDevice, asynStatus (*)(asynUser *)) \
    F(S, disconnectDevice, asynStatus (*)(asynUser *)) \
    F(S, report, asynStatus (*)(asynUser *, FILE *, int))
// The list is handed over by name: a function-like macro not followed by a parenthesis stays
// unexpanded, so it can be applied later to a member macro. The tables below follow the same
// scheme. Their Once entries take a port name and an address in place of the asynUser *, plus a
// closing string, just as connect does. The array tables share one list written in terms of
// Element, which CHECK_ARRAY_SYNCIO defines inside a namespace of its own, such as checkInt8Array;
// at file scope the five different typedefs of Element would clash.
API_CHECK_LAYOUT(asynCommonSyncIO, COMMON_SYNCIO)

#define OPTION_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, setOption, asynStatus (*)(asynUser *, const char *, const char *, double)) \
    F(S, getOption, asynStatus (*)(asynUser *, const char *, char *, int, double)) \
    F(S, setOptionOnce, asynStatus (*)(const char *, int, const char *, const char *, double, \
                                       const char *)) \
    F(S, getOptionOnce, asynStatus (*)(const char *, int, const char *, char *, int, double, \
                                       const char *))
API_CHECK_LAYOUT(asynOptionSyncIO, OPTION_SYNCIO)

#define OCTET_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, write, asynStatus (*)(asynUser *, const char *, size_t, double, size_t *)) \
    F(S, read, asynStatus (*)(asynUser *, char *, size_t, double, size_t *, int *)) \
    F(S, writeRead, asynStatus (*)(asynUser *, const char *, size_t, char *, size_t, double, \
                                   size_t *, size_t *, int *)) \
    F(S, flush, asynStatus (*)(asynUser *)) \
    F(S, setInputEos, asynStatus (*)(asynUser *, const char *, int)) \
    F(S, getInputEos, asynStatus (*)(asynUser *, char *, int, int *)) \
    F(S, setOutputEos, asynStatus (*)(asynUser *, const char *, int)) \
    F(S, getOutputEos, asynStatus (*)(asynUser *, char *, int, int *)) \
    F(S, writeOnce, asynStatus (*)(const char *, int, const char *, size_t, double, size_t *, \
                                   const char *)) \
    F(S, readOnce, asynStatus (*)(const char *, int, char *, size_t, double, size_t *, int *, \
                                  const char *)) \
    F(S, writeReadOnce, asynStatus (*)(const char *, int, const char *, size_t, char *, size_t, \
                                       double, size_t *, size_t *, int *, const char *)) \
    F(S, flushOnce, asynStatus (*)(const char *, int, const char *)) \
    F(S, setInputEosOnce, asynStatus (*)(const char *, int, const char *, int, const char *)) \
    F(S, getInputEosOnce, asynStatus (*)(const char *, int, char *, int, int *, const char *)) \
    F(S, setOutputEosOnce, asynStatus (*)(const char *, int, const char *, int, const char *)) \
    F(S, getOutputEosOnce, asynStatus (*)(const char *, int, char *, int, int *, const char *))
API_CHECK_LAYOUT(asynOctetSyncIO, OCTET_SYNCIO)

#define INT32_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, write, asynStatus (*)(asynUser *, epicsInt32, double)) \
    F(S, read, asynStatus (*)(asynUser *, epicsInt32 *, double)) \
    F(S, getBounds, asynStatus (*)(asynUser *, epicsInt32 *, epicsInt32 *)) \
    F(S, writeOnce, asynStatus (*)(const char *, int, epicsInt32, double, const char *)) \
    F(S, readOnce, asynStatus (*)(const char *, int, epicsInt32 *, double, const char *)) \
    F(S, getBoundsOnce, asynStatus (*)(const char *, int, epicsInt32 *, epicsInt32 *, \
                                       const char *))
API_CHECK_LAYOUT(asynInt32SyncIO, INT32_SYNCIO)

#define UINT32_DIGITAL_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, write, asynStatus (*)(asynUser *, epicsUInt32, epicsUInt32, double)) \
    F(S, read, asynStatus (*)(asynUser *, epicsUInt32 *, epicsUInt32, double)) \
    F(S, setInterrupt, asynStatus (*)(asynUser *, epicsUInt32, interruptReason, double)) \
    F(S, clearInterrupt, asynStatus (*)(asynUser *, epicsUInt32, double)) \
    F(S, getInterrupt, asynStatus (*)(asynUser *, epicsUInt32 *, interruptReason, double)) \
    F(S, writeOnce, asynStatus (*)(const char *, int, epicsUInt32, epicsUInt32, double, \
                                   const char *)) \
    F(S, readOnce, asynStatus (*)(const char *, int, epicsUInt32 *, epicsUInt32, double, \
                                  const char *)) \
    F(S, setInterruptOnce, asynStatus (*)(const char *, int, epicsUInt32, interruptReason, \
                                          double, const char *)) \
    F(S, clearInterruptOnce, asynStatus (*)(const char *, int, epicsUInt32, double, \
                                            const char *)) \
    F(S, getInterruptOnce, asynStatus (*)(const char *, int, epicsUInt32 *, interruptReason, \
                                          double, const char *))
API_CHECK_LAYOUT(asynUInt32DigitalSyncIO, UINT32_DIGITAL_SYNCIO)

#define FLOAT64_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, write, asynStatus (*)(asynUser *, epicsFloat64, double)) \
    F(S, read, asynStatus (*)(asynUser *, epicsFloat64 *, double)) \
    F(S, writeOnce, asynStatus (*)(const char *, int, epicsFloat64, double, const char *)) \
    F(S, readOnce, asynStatus (*)(const char *, int, epicsFloat64 *, double, const char *))
API_CHECK_LAYOUT(asynFloat64SyncIO, FLOAT64_SYNCIO)

#define ARRAY_SYNCIO(S, F) \
    CONNECTION(S, F) \
    F(S, write, asynStatus (*)(asynUser *, Element *, size_t, double)) \
    F(S, read, asynStatus (*)(asynUser *, Element *, size_t, size_t *, double)) \
    F(S, writeOnce, asynStatus (*)(const char *, int, Element *, size_t, double, const char *)) \
    F(S, readOnce, asynStatus (*)(const char *, int, Element *, size_t, size_t *, double, \
                                  const char *))
#define CHECK_ARRAY_SYNCIO(Name, T) \
    namespace check##Name { \
        typedef T Element; \
        API_CHECK_LAYOUT(asyn##Name##SyncIO, ARRAY_SYNCIO) \
    }
CHECK_ARRAY_SYNCIO(Int8Array, epicsInt8)
CHECK_ARRAY_SYNCIO(Int16Array, epicsInt16)
CHECK_ARRAY_SYNCIO(Int32Array, epicsInt32)
CHECK_ARRAY_SYNCIO(Float32Array, epicsFloat32)
CHECK_ARRAY_SYNCIO(Float64Array, epicsFloat64)

API_CHECK_TYPE(decltype(pasynCommonSyncIO), asynCommonSyncIO *)
API_CHECK_TYPE(decltype(pasynOptionSyncIO), asynOptionSyncIO *)
API_CHECK_TYPE(decltype(pasynOctetSyncIO), asynOctetSyncIO *)
API_CHECK_TYPE(decltype(pasynInt32SyncIO), asynInt32SyncIO *)
API_CHECK_TYPE(decltype(pasynUInt32DigitalSyncIO), asynUInt32DigitalSyncIO *)
API_CHECK_TYPE(decltype(pasynFloat64SyncIO), asynFloat64SyncIO *)
API_CHECK_TYPE(decltype(pasynInt8ArraySyncIO), asynInt8ArraySyncIO *)
API_CHECK_TYPE(decltype(pasynInt16ArraySyncIO), asynInt16ArraySyncIO *)
API_CHECK_TYPE(decltype(pasynInt32ArraySyncIO), asynInt32ArraySyncIO *)
API_CHECK_TYPE(decltype(pasynFloat32ArraySyncIO), asynFloat32ArraySyncIO *)
API_CHECK_TYPE(decltype(pasynFloat64ArraySyncIO), asynFloat64ArraySyncIO *)
