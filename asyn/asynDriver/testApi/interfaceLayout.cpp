/* interfaceLayout.cpp
 *
 * The interface tables, their interrupt structs and callback types, the Base
 * tables and asynStandardInterfaces, member by member as asyn defines them.
 * Compiling this file is the check.
 */
#include <asynStandardInterfaces.h>

#include "apiLayout.h"

// Checks asyn's interface tables against lists written out by hand, one family at a time: callback
// type, interrupt struct, interface table, then Base table. Lists are macros over a struct name S
// and a member macro F, and shared pieces such as this tail are expanded inside them with the same
// S and F. The array lists name Element and Callback, which are looked up only where the list is
// expanded; CHECK_ARRAY_INTERFACE therefore opens a namespace per interface and defines both there
// before using the lists. The closing checks cover the global pointers to the Base tables.
#define REGISTRAR_TAIL(S, F, Callback) \
    F(S, registerInterruptUser, asynStatus (*)(void *, asynUser *, Callback, void *, void **)) \
    F(S, cancelInterruptUser, asynStatus (*)(void *, asynUser *, void *))

// One list serves eight Base tables: asynInt32, asynUInt32Digital, asynFloat64 and the five array
// interfaces. That works because the struct name arrives as S and the single initialize member has
// the same signature in each of them. Octet has its own OCTET_BASE, since its initialize takes
// three more ints and is followed by callInterruptUsers. If one of the eight gains a member, give
// it a list of its own; an entry added here would be demanded of all eight.
#define BASE(S, F) \
    F(S, initialize, asynStatus (*)(const char *, asynInterface *))

/* asynInt32 keeps addr before pasynUser; every other interrupt struct starts with pasynUser */
#define INT32_INTERRUPT(S, F) \
    F(S, addr, int) \
    F(S, pasynUser, asynUser *) \
    F(S, callback, interruptCallbackInt32) \
    F(S, userPvt, void *)
// Expands to five members: write, read, getBounds, registerInterruptUser and cancelInterruptUser,
// the same five that the C driver fills with three functions and two NULLs. The shared tail
// receives the callback type as an argument, so registerInterruptUser is checked with
// interruptCallbackInt32 in fourth-from-last terms of its own signature, after the asynUser.
// UINT32_DIGITAL cannot use the tail, because its registration takes an extra epicsUInt32 before
// the final void **. In OCTET the tail is not last: the four Eos members follow it.
#define INT32(S, F) \
    F(S, write, asynStatus (*)(void *, asynUser *, epicsInt32)) \
    F(S, read, asynStatus (*)(void *, asynUser *, epicsInt32 *)) \
    F(S, getBounds, asynStatus (*)(void *, asynUser *, epicsInt32 *, epicsInt32 *)) \
    REGISTRAR_TAIL(S, F, interruptCallbackInt32)
// The typedef needs its own check because the struct and table lists mention it only by name: if
// its signature changed, both lists would change with it and still match. The later families do
// the same, the arrays through the Callback typedef inside their namespace. In
// asynStandardInterfaces, INTERRUPTING pastes three members from one name, so int32 gives int32,
// int32CanInterrupt and int32InterruptPvt. Octet is spelled out because three process flags sit
// between its interface and its interrupt members, and Enum because its other two members begin
// with a lower-case enum.
API_CHECK_TYPE(interruptCallbackInt32, void (*)(void *, asynUser *, epicsInt32))
API_CHECK_LAYOUT(asynInt32Interrupt, INT32_INTERRUPT)
API_CHECK_LAYOUT(asynInt32, INT32)
API_CHECK_LAYOUT(asynInt32Base, BASE)

#define UINT32_DIGITAL_INTERRUPT(S, F) \
    F(S, mask, epicsUInt32) \
    F(S, addr, int) \
    F(S, pasynUser, asynUser *) \
    F(S, callback, interruptCallbackUInt32Digital) \
    F(S, userPvt, void *)
#define UINT32_DIGITAL(S, F) \
    F(S, write, asynStatus (*)(void *, asynUser *, epicsUInt32, epicsUInt32)) \
    F(S, read, asynStatus (*)(void *, asynUser *, epicsUInt32 *, epicsUInt32)) \
    F(S, setInterrupt, asynStatus (*)(void *, asynUser *, epicsUInt32, interruptReason)) \
    F(S, clearInterrupt, asynStatus (*)(void *, asynUser *, epicsUInt32)) \
    F(S, getInterrupt, asynStatus (*)(void *, asynUser *, epicsUInt32 *, interruptReason)) \
    F(S, registerInterruptUser, asynStatus (*)(void *, asynUser *, interruptCallbackUInt32Digital, \
                                               void *, epicsUInt32, void **)) \
    F(S, cancelInterruptUser, asynStatus (*)(void *, asynUser *, void *))
API_CHECK_TYPE(interruptCallbackUInt32Digital, void (*)(void *, asynUser *, epicsUInt32))
API_CHECK_LAYOUT(asynUInt32DigitalInterrupt, UINT32_DIGITAL_INTERRUPT)
API_CHECK_LAYOUT(asynUInt32Digital, UINT32_DIGITAL)
API_CHECK_LAYOUT(asynUInt32DigitalBase, BASE)

#define FLOAT64_INTERRUPT(S, F) \
    F(S, pasynUser, asynUser *) \
    F(S, addr, int) \
    F(S, callback, interruptCallbackFloat64) \
    F(S, userPvt, void *)
#define FLOAT64(S, F) \
    F(S, write, asynStatus (*)(void *, asynUser *, epicsFloat64)) \
    F(S, read, asynStatus (*)(void *, asynUser *, epicsFloat64 *)) \
    REGISTRAR_TAIL(S, F, interruptCallbackFloat64)
API_CHECK_TYPE(interruptCallbackFloat64, void (*)(void *, asynUser *, epicsFloat64))
API_CHECK_LAYOUT(asynFloat64Interrupt, FLOAT64_INTERRUPT)
API_CHECK_LAYOUT(asynFloat64, FLOAT64)
API_CHECK_LAYOUT(asynFloat64Base, BASE)

/* The array family: one element type per interface */
#define ARRAY_INTERRUPT(S, F) \
    F(S, pasynUser, asynUser *) \
    F(S, addr, int) \
    F(S, callback, Callback) \
    F(S, userPvt, void *)
#define ARRAY(S, F) \
    F(S, write, asynStatus (*)(void *, asynUser *, Element *, size_t)) \
    F(S, read, asynStatus (*)(void *, asynUser *, Element *, size_t, size_t *)) \
    REGISTRAR_TAIL(S, F, Callback)
#define CHECK_ARRAY_INTERFACE(Name, T) \
    namespace check##Name { \
        typedef T Element; \
        typedef interruptCallback##Name Callback; \
        API_CHECK_TYPE(Callback, void (*)(void *, asynUser *, T *, size_t)) \
        API_CHECK_LAYOUT(asyn##Name##Interrupt, ARRAY_INTERRUPT) \
        API_CHECK_LAYOUT(asyn##Name, ARRAY) \
        API_CHECK_LAYOUT(asyn##Name##Base, BASE) \
    }
CHECK_ARRAY_INTERFACE(Int8Array, epicsInt8)
CHECK_ARRAY_INTERFACE(Int16Array, epicsInt16)
CHECK_ARRAY_INTERFACE(Int32Array, epicsInt32)
CHECK_ARRAY_INTERFACE(Float32Array, epicsFloat32)
CHECK_ARRAY_INTERFACE(Float64Array, epicsFloat64)

#define OCTET_INTERRUPT(S, F) \
    F(S, pasynUser, asynUser *) \
    F(S, addr, int) \
    F(S, callback, interruptCallbackOctet) \
    F(S, userPvt, void *)
#define OCTET(S, F) \
    F(S, write, asynStatus (*)(void *, asynUser *, const char *, size_t, size_t *)) \
    F(S, read, asynStatus (*)(void *, asynUser *, char *, size_t, size_t *, int *)) \
    F(S, flush, asynStatus (*)(void *, asynUser *)) \
    REGISTRAR_TAIL(S, F, interruptCallbackOctet) \
    F(S, setInputEos, asynStatus (*)(void *, asynUser *, const char *, int)) \
    F(S, getInputEos, asynStatus (*)(void *, asynUser *, char *, int, int *)) \
    F(S, setOutputEos, asynStatus (*)(void *, asynUser *, const char *, int)) \
    F(S, getOutputEos, asynStatus (*)(void *, asynUser *, char *, int, int *))
#define OCTET_BASE(S, F) \
    F(S, initialize, asynStatus (*)(const char *, asynInterface *, int, int, int)) \
    F(S, callInterruptUsers, void (*)(asynUser *, void *, char *, size_t *, int *))
API_CHECK_TYPE(interruptCallbackOctet, void (*)(void *, asynUser *, char *, size_t, int))
API_CHECK_LAYOUT(asynOctetInterrupt, OCTET_INTERRUPT)
API_CHECK_LAYOUT(asynOctet, OCTET)
API_CHECK_LAYOUT(asynOctetBase, OCTET_BASE)

#define DRV_USER(S, F) \
    F(S, create, asynStatus (*)(void *, asynUser *, const char *, const char **, size_t *)) \
    F(S, getType, asynStatus (*)(void *, asynUser *, const char **, size_t *)) \
    F(S, destroy, asynStatus (*)(void *, asynUser *))
API_CHECK_LAYOUT(asynDrvUser, DRV_USER)

#define OPTION(S, F) \
    F(S, setOption, asynStatus (*)(void *, asynUser *, const char *, const char *)) \
    F(S, getOption, asynStatus (*)(void *, asynUser *, const char *, char *, int))
API_CHECK_LAYOUT(asynOption, OPTION)

#define INTERRUPTING(S, F, group) \
    F(S, group, asynInterface) \
    F(S, group##CanInterrupt, int) \
    F(S, group##InterruptPvt, void *)
#define STANDARD_INTERFACES(S, F) \
    F(S, common, asynInterface) \
    F(S, drvUser, asynInterface) \
    F(S, option, asynInterface) \
    F(S, octet, asynInterface) \
    F(S, octetProcessEosIn, int) \
    F(S, octetProcessEosOut, int) \
    F(S, octetInterruptProcess, int) \
    F(S, octetCanInterrupt, int) \
    F(S, octetInterruptPvt, void *) \
    INTERRUPTING(S, F, uInt32Digital) \
    INTERRUPTING(S, F, int32) \
    INTERRUPTING(S, F, int64) \
    INTERRUPTING(S, F, float64) \
    INTERRUPTING(S, F, int8Array) \
    INTERRUPTING(S, F, int16Array) \
    INTERRUPTING(S, F, int32Array) \
    INTERRUPTING(S, F, int64Array) \
    INTERRUPTING(S, F, float32Array) \
    INTERRUPTING(S, F, float64Array) \
    INTERRUPTING(S, F, genericPointer) \
    F(S, Enum, asynInterface) \
    F(S, enumCanInterrupt, int) \
    F(S, enumInterruptPvt, void *)
#define STANDARD_INTERFACES_BASE(S, F) \
    F(S, initialize, asynStatus (*)(const char *, asynStandardInterfaces *, asynUser *, void *))
API_CHECK_LAYOUT(asynStandardInterfaces, STANDARD_INTERFACES)
API_CHECK_LAYOUT(asynStandardInterfacesBase, STANDARD_INTERFACES_BASE)

/* The globals drivers and device support reach the tables through */
API_CHECK_TYPE(decltype(pasynInt32Base), asynInt32Base *)
API_CHECK_TYPE(decltype(pasynUInt32DigitalBase), asynUInt32DigitalBase *)
API_CHECK_TYPE(decltype(pasynFloat64Base), asynFloat64Base *)
API_CHECK_TYPE(decltype(pasynInt8ArrayBase), asynInt8ArrayBase *)
API_CHECK_TYPE(decltype(pasynInt16ArrayBase), asynInt16ArrayBase *)
API_CHECK_TYPE(decltype(pasynInt32ArrayBase), asynInt32ArrayBase *)
API_CHECK_TYPE(decltype(pasynFloat32ArrayBase), asynFloat32ArrayBase *)
API_CHECK_TYPE(decltype(pasynFloat64ArrayBase), asynFloat64ArrayBase *)
API_CHECK_TYPE(decltype(pasynOctetBase), asynOctetBase *)
API_CHECK_TYPE(decltype(pasynStandardInterfacesBase), asynStandardInterfacesBase *)
