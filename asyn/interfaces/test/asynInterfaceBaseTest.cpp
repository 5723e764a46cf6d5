/* The Base tables: defaults for members a driver leaves out, interrupt-user
 * registration and delivery for each interface (reason and address
 * matching, UInt32Digital masks), the octet wrapper (default flush,
 * interrupt processing) and asynStandardInterfacesBase. */
#include <string.h>

#include <epicsUnitTest.h>
#include <testMain.h>

#include <asynStandardInterfaces.h>
#include <asynOctetSyncIO.h>

#include "fixturePort.h"

namespace {

// Tests the Base tables mostly by fetching a registered table and calling its members directly,
// with asynOctetSyncIO used where a whole read or write is needed. testDefaults works on a port
// with empty tables; the other tests use fixture ports and make them deliver interrupts to
// callbacks that record what they saw. Ports stay registered once created, so each test uses its
// own port names. This helper accepts a result only if both the status and the exact errorMessage
// match.
bool notSupported(asynStatus status, asynUser *pasynUser, const char *operation)
{
    char expected[64];
    epicsSnprintf(expected, sizeof expected, "%s is not supported", operation);
    return status == asynError && strcmp(pasynUser->errorMessage, expected) == 0;
}

// The reason is set directly, without asking the driver to translate a drvInfo string. The caller
// owns the asynUser and has to release it with freeAsynUser.
asynUser *userOn(const char *port, int addr, int reason)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    pasynManager->connectDevice(pasynUser, port, addr);
    pasynUser->reason = reason;
    return pasynUser;
}

template <class Table>
Table *tableOf(asynUser *pasynUser, const char *interfaceType, void **drvPvt)
{
    // The last argument lets an interposed layer be found in place of the driver's own interface,
    // so tests see what an ordinary client would. The drvPvt returned belongs to that table and
    // goes in as the first argument of its members.
    asynInterface *pinterface = pasynManager->findInterface(pasynUser, interfaceType, 1);
    // Without a table the following calls would go through a null pointer, so the whole test
    // program stops here.
    if (!pinterface) testAbort("%s not registered", interfaceType);
    *drvPvt = pinterface->drvPvt;
    return static_cast<Table *>(pinterface->pinterface);
}

/* A port whose tables are empty, registered through the Bases */
namespace bare {

// connect and disconnect only announce the change to asynManager, as there is no device behind
// this port.
asynCommon common = {
    [](void *, FILE *, int) {},
    [](void *, asynUser *pasynUser) { return pasynManager->exceptionConnect(pasynUser); },
    [](void *, asynUser *pasynUser) { return pasynManager->exceptionDisconnect(pasynUser); },
};
// These tables have static storage and no initialiser, so all their function pointers start out
// null, which is the state of a driver that implements nothing.
asynInt32 int32;
asynUInt32Digital digital;
asynFloat64 float64;
asynInt8Array int8Array;
asynInt16Array int16Array;
asynInt32Array int32Array;
asynFloat32Array float32Array;
asynFloat64Array float64Array;

/* An octet driver with only a read: a source of `pending` bytes, 10 per
 * read, or an endless one */
size_t pending;
bool endless;
// Counts calls to the read below; testDefaults resets it before the first flush.
size_t readCalls;
// The leading 0 leaves write null, and the members after read are null as well because the
// initialiser stops there.
asynOctet octet = {
    0,
    [](void *, asynUser *, char *data, size_t maxchars, size_t *nread, int *eom) {
        readCalls++;
        size_t n = endless ? maxchars : (pending < 10 ? pending : 10);
        // The amount offered may exceed the caller's buffer, so it is cut to maxchars before
        // memset writes to it.
        if (n > maxchars) n = maxchars;
        memset(data, 'z', n);
        // An endless source does not consume pending, which would otherwise wrap below zero, being
        // unsigned.
        pending -= endless ? 0 : n;
        *nread = n;
        *eom = 0;
        // An exhausted source still reports success, with a count of 0, so a caller that drains it
        // has to stop on the count and not on an error status.
        return asynSuccess;
    },
};

// create picks entries by index, so the order here and there must agree. asynManager keeps
// pointers to registered interfaces, hence the static storage.
asynInterface interfaces[] = {
    { asynCommonType, &common, 0 },
    { asynInt32Type, &int32, 0 },
    { asynUInt32DigitalType, &digital, 0 },
    { asynFloat64Type, &float64, 0 },
    { asynInt8ArrayType, &int8Array, 0 },
    { asynInt16ArrayType, &int16Array, 0 },
    { asynInt32ArrayType, &int32Array, 0 },
    { asynFloat32ArrayType, &float32Array, 0 },
    { asynFloat64ArrayType, &float64Array, 0 },
    { asynOctetType, &octet, 0 },
};

void create(const char *port)
{
    // Attributes of 0 make this a port that neither blocks nor has several devices; the 1 turns on
    // autoconnect.
    pasynManager->registerPort(port, 0, 1, 0, 0);
    // asynCommon is registered directly with asynManager, while the interfaces below go through
    // their Base so that their tables are filled in on the way.
    testOk1(pasynManager->registerInterface(port, &interfaces[0]) == asynSuccess);
    testOk1(pasynInt32Base->initialize(port, &interfaces[1]) == asynSuccess);
    testOk1(pasynUInt32DigitalBase->initialize(port, &interfaces[2]) == asynSuccess);
    testOk1(pasynFloat64Base->initialize(port, &interfaces[3]) == asynSuccess);
    testOk1(pasynInt8ArrayBase->initialize(port, &interfaces[4]) == asynSuccess);
    testOk1(pasynInt16ArrayBase->initialize(port, &interfaces[5]) == asynSuccess);
    testOk1(pasynInt32ArrayBase->initialize(port, &interfaces[6]) == asynSuccess);
    testOk1(pasynFloat32ArrayBase->initialize(port, &interfaces[7]) == asynSuccess);
    testOk1(pasynFloat64ArrayBase->initialize(port, &interfaces[8]) == asynSuccess);
    // The three zeros switch off end-of-string processing in both directions and interrupt
    // processing, leaving just the defaults.
    testOk1(pasynOctetBase->initialize(port, &interfaces[9], 0, 0, 0) == asynSuccess);
}

} // namespace bare

template <class Table, class T>
void testArrayDefaults(asynUser *pasynUser, const char *interfaceType)
{
    void *drvPvt;
    Table *ptable = tableOf<Table>(pasynUser, interfaceType, &drvPvt);
    T data[2] = { 0, 0 };
    size_t nIn;
    // Each result is checked before the next call, because both calls report through the same
    // errorMessage.
    testOk(notSupported(ptable->write(drvPvt, pasynUser, data, 2), pasynUser, "write") &&
           notSupported(ptable->read(drvPvt, pasynUser, data, 2, &nIn), pasynUser, "read"),
           "%s write/read default to \"not supported\"", interfaceType);
}

void testDefaults()
{
    testDiag("Base defaults on a port whose tables are empty");
    bare::create("bare");
    // Address -1 stands for the port itself rather than one of its devices.
    asynUser *pasynUser = userOn("bare", -1, 0);
    void *drvPvt;

    asynInt32 *pint32 = tableOf<asynInt32>(pasynUser, asynInt32Type, &drvPvt);
    // The bounds start at 5 so that a getBounds which stored nothing could not pass the 0..0
    // check.
    epicsInt32 ivalue, low = 5, high = 5;
    testOk1(notSupported(pint32->write(drvPvt, pasynUser, 1), pasynUser, "write"));
    testOk1(notSupported(pint32->read(drvPvt, pasynUser, &ivalue), pasynUser, "read"));
    testOk(pint32->getBounds(drvPvt, pasynUser, &low, &high) == asynSuccess &&
           low == 0 && high == 0, "Int32 getBounds defaults to 0..0");

    asynUInt32Digital *pdigital =
        tableOf<asynUInt32Digital>(pasynUser, asynUInt32DigitalType, &drvPvt);
    epicsUInt32 uvalue;
    testOk1(notSupported(pdigital->write(drvPvt, pasynUser, 1, 1), pasynUser, "write"));
    testOk1(notSupported(pdigital->read(drvPvt, pasynUser, &uvalue, 1), pasynUser, "read"));
    testOk1(notSupported(pdigital->setInterrupt(drvPvt, pasynUser, 1, interruptOnBoth),
                         pasynUser, "setInterrupt"));
    testOk1(notSupported(pdigital->clearInterrupt(drvPvt, pasynUser, 1), pasynUser,
                         "clearInterrupt"));
    testOk1(notSupported(pdigital->getInterrupt(drvPvt, pasynUser, &uvalue, interruptOnBoth),
                         pasynUser, "getInterrupt"));

    asynFloat64 *pfloat64 = tableOf<asynFloat64>(pasynUser, asynFloat64Type, &drvPvt);
    epicsFloat64 fvalue;
    testOk1(notSupported(pfloat64->write(drvPvt, pasynUser, 1), pasynUser, "write"));
    testOk1(notSupported(pfloat64->read(drvPvt, pasynUser, &fvalue), pasynUser, "read"));

    testArrayDefaults<asynInt8Array, epicsInt8>(pasynUser, asynInt8ArrayType);
    testArrayDefaults<asynInt16Array, epicsInt16>(pasynUser, asynInt16ArrayType);
    testArrayDefaults<asynInt32Array, epicsInt32>(pasynUser, asynInt32ArrayType);
    testArrayDefaults<asynFloat32Array, epicsFloat32>(pasynUser, asynFloat32ArrayType);
    testArrayDefaults<asynFloat64Array, epicsFloat64>(pasynUser, asynFloat64ArrayType);

    asynOctet *poctet = tableOf<asynOctet>(pasynUser, asynOctetType, &drvPvt);
    size_t n;
    char eos[4];
    int eosLen;
    testOk1(notSupported(poctet->write(drvPvt, pasynUser, "a", 1, &n), pasynUser, "write"));
    testOk1(notSupported(poctet->setInputEos(drvPvt, pasynUser, "\n", 1), pasynUser,
                         "setInputEos"));
    testOk1(notSupported(poctet->getInputEos(drvPvt, pasynUser, eos, 4, &eosLen), pasynUser,
                         "getInputEos"));
    testOk1(notSupported(poctet->setOutputEos(drvPvt, pasynUser, "\n", 1), pasynUser,
                         "setOutputEos"));
    testOk1(notSupported(poctet->getOutputEos(drvPvt, pasynUser, eos, 4, &eosLen), pasynUser,
                         "getOutputEos"));

    // With 10 bytes per read, 35 bytes arrive as 10, 10, 10, 5 and then 0. The empty fifth read is
    // what tells flush that nothing is left, hence the expected count of 5.
    bare::pending = 35;
    bare::readCalls = 0;
    // An arbitrary timeout that the test can recognise afterwards: flush works with the caller's
    // asynUser and must leave this field as it found it.
    pasynUser->timeout = 3.0;
    testOk(poctet->flush(drvPvt, pasynUser) == asynSuccess && bare::pending == 0 &&
           bare::readCalls == 5, "default flush reads until nothing is left (%lu reads)",
           (unsigned long)bare::readCalls);
    testOk(pasynUser->timeout == 3.0, "and restores the caller's timeout");
    // The source now fills the buffer on each read, so flush can end only by its own limit.
    // readCalls is not reset, so the number printed includes the five reads from before.
    bare::endless = true;
    testOk(poctet->flush(drvPvt, pasynUser) == asynSuccess,
           "default flush gives up on a source that never pauses (%lu reads)",
           (unsigned long)bare::readCalls);
    // The flag is shared state of the fake driver, so it is put back once the flush is over.
    bare::endless = false;

    void *registrar = 0;
    // Nothing registered an interrupt source for asynInt32 on this port, so there is no list to
    // join. The registrar must stay null, leaving the caller nothing to cancel.
    testOk(pint32->registerInterruptUser(drvPvt, pasynUser,
                                         [](void *, asynUser *, epicsInt32) {}, 0,
                                         &registrar) == asynError && registrar == 0,
           "registering a user without an interrupt source fails");

    testOk(pasynInt32Base->initialize("bare", 0) == asynError, "initialize(NULL interface)");
    // The type string is present but the table pointer is null, so there is nothing for the
    // defaults to be written into.
    asynInterface empty = { asynInt32Type, 0, 0 };
    testOk(pasynInt32Base->initialize("bare", &empty) == asynError,
           "initialize of an interface without a table");
    testOk(pasynFloat64Base->initialize(0, &bare::interfaces[3]) == asynError,
           "initialize(NULL port)");
    // create has already registered this entry on the port, so asynManager must turn the repeat
    // down and the Base must pass that failure on.
    testOk(pasynInt32Base->initialize("bare", &bare::interfaces[1]) == asynError,
           "a second registration of the same interface fails");
    pasynManager->freeAsynUser(pasynUser);
}

/* What an interrupt callback saw */
struct Received {
    int calls;
    // A double holds each value used here exactly, including any 32-bit integer, so one record
    // type serves all interfaces and can be compared with ==.
    double value;
    // The element or byte count for arrays and octets; the scalar callbacks record 0.
    size_t n;
    asynUser *pasynUser;
    void *userPvt;
};

// Keeps the asynUser pointer without copying what it points to, so a test may look through it only
// while the registration still exists.
void recordScalar(Received *preceived, asynUser *pasynUser, double value, size_t n)
{
    preceived->calls++;
    preceived->value = value;
    preceived->n = n;
    preceived->pasynUser = pasynUser;
}

/* The common registerInterruptUser shape; UInt32Digital adds a mask (all
 * bits here) */
template <class Table, class Callback>
asynStatus registerUser(Table *ptable, void *drvPvt, asynUser *pasynUser, Callback callback,
                        void *userPvt, void **registrarPvt)
{
    return ptable->registerInterruptUser(drvPvt, pasynUser, callback, userPvt, registrarPvt);
}

// This non-template overload wins over the template when the table is asynUInt32Digital and the
// callback is already a function pointer, which lets testInterruptUsers call registerUser the same
// way for all interfaces.
asynStatus registerUser(asynUInt32Digital *ptable, void *drvPvt, asynUser *pasynUser,
                        interruptCallbackUInt32Digital callback, void *userPvt,
                        void **registrarPvt)
{
    return ptable->registerInterruptUser(drvPvt, pasynUser, callback, userPvt, 0xFFFFFFFF,
                                         registrarPvt);
}

/* Registers users at (addr 0, VALUE), (addr 1, VALUE) and (addr 0, OTHER),
 * delivers to (0, VALUE) and (1, VALUE), then cancels. deliver(addr, reason)
 * sends `expected`. */
template <class Table, class Lambda, class Deliver>
void testInterruptUsers(const char *port, const char *interfaceType, Lambda lambda,
                        double expected, Deliver deliver)
{
    // The unary plus turns the captureless lambda into a plain function pointer. Passed as a
    // lambda object, it would make the template the better match even for asynUInt32Digital, whose
    // registration needs the extra mask argument.
    auto callback = +lambda;
    testDiag("%s interrupt users", interfaceType);
    // Users 0 and 1 differ only in address, and users 0 and 2 only in reason, so a delivery that
    // ignored either one would call a user too many.
    const int addrs[3] = { 0, 1, 0 };
    const int reasons[3] = { fixtureReasonValue, fixtureReasonValue, fixtureReasonOther };
    asynUser *users[3];
    Received received[3] = {};
    void *registrars[3] = {};
    void *drvPvt = 0;
    Table *ptable = 0;
    bool registered = true;
    for (int i = 0; i < 3; i++) {
        users[i] = userOn(port, addrs[i], reasons[i]);
        ptable = tableOf<Table>(users[i], interfaceType, &drvPvt);
        // The &= does not short-circuit, so all three registrations are attempted even after one
        // has failed.
        registered &= registerUser(ptable, drvPvt, users[i], callback, &received[i],
                                   &registrars[i]) == asynSuccess;
    }
    testOk(registered, "%s: three users registered", interfaceType);
    users[0]->reason = fixtureReasonOther;   /* the registration keeps its own copy */

    deliver(0, fixtureReasonValue);
    testOk(received[0].calls == 1 && received[1].calls == 0 && received[2].calls == 0,
           "%s: only the user of (addr 0, VALUE) is called", interfaceType);
    // The reason seen by the callback is still VALUE although users[0] was changed to OTHER above,
    // which proves that the callback gets a separate asynUser. This has to be checked before the
    // cancel below ends the registration.
    testOk(received[0].value == expected && received[0].pasynUser != users[0] &&
           received[0].pasynUser->reason == fixtureReasonValue,
           "%s: it gets the value and a duplicate of its asynUser", interfaceType);
    // The counters are cumulative: user 0 must stay at 1 from the first delivery while user 1 goes
    // from 0 to 1.
    deliver(1, fixtureReasonValue);
    testOk(received[0].calls == 1 && received[1].calls == 1 && received[2].calls == 0,
           "%s: address 1 reaches its own user", interfaceType);

    bool cancelled = true;
    // The registrar identifies the registration, so cancelling must work for users[0] too, even
    // though its reason no longer matches the one it registered with.
    for (int i = 0; i < 3; i++)
        cancelled &= ptable->cancelInterruptUser(drvPvt, users[i], registrars[i]) == asynSuccess;
    testOk(cancelled, "%s: all users cancelled", interfaceType);
    // Both earlier deliveries are repeated with nobody registered, so the counts must not move.
    deliver(0, fixtureReasonValue);
    deliver(1, fixtureReasonValue);
    testOk(received[0].calls == 1 && received[1].calls == 1,
           "%s: cancelled users are not called", interfaceType);
    testOk(ptable->cancelInterruptUser(drvPvt, users[0], 0) == asynError,
           "%s: cancel with a NULL registrarPvt is refused", interfaceType);
    // Without a place to store the registrar the caller could never cancel, so registration has to
    // fail rather than leave an entry behind.
    testOk(registerUser(ptable, drvPvt, users[0], callback, 0, 0) == asynError,
           "%s: register with a NULL registrarPvt is refused", interfaceType);
    for (asynUser *pasynUser : users) pasynManager->freeAsynUser(pasynUser);
}

template <class Table, class T, class Fixture>
void testArrayInterrupts(const char *port, const char *interfaceType, fixturePort *pport,
                         Fixture fixtureInterrupt)
{
    testInterruptUsers<Table>(port, interfaceType,
        [](void *userPvt, asynUser *pasynUser, T *value, size_t n) {
            // Recording the last element checks the data and the count together: n = 3 gives
            // value[2] = 6, while a count of 2 would give 5 and fail the comparison with 6.0.
            recordScalar(static_cast<Received *>(userPvt), pasynUser, value[n - 1], n);
        }, 6.0,
        [pport, fixtureInterrupt](int addr, int reason) {
            // The array lives on the stack of this lambda, so delivery has to be complete when the
            // fixture call returns.
            T data[3] = { 4, 5, 6 };
            fixtureInterrupt(pport, addr, reason, data, 3);
        });
}

void testDigitalMasks(const char *port, fixturePort *pport)
{
    testDiag("asynUInt32Digital interrupt masks");
    // Both users share address and reason, so the mask alone decides which of them is called.
    asynUser *low = userOn(port, 0, fixtureReasonValue);
    asynUser *high = userOn(port, 0, fixtureReasonValue);
    void *drvPvt;
    asynUInt32Digital *pdigital = tableOf<asynUInt32Digital>(low, asynUInt32DigitalType, &drvPvt);
    interruptCallbackUInt32Digital callback = [](void *userPvt, asynUser *pasynUser,
                                                 epicsUInt32 value) {
        recordScalar(static_cast<Received *>(userPvt), pasynUser, value, 0);
    };
    Received lowSeen = {}, highSeen = {};
    void *lowRegistrar, *highRegistrar;
    testOk1(pdigital->registerInterruptUser(drvPvt, low, callback, &lowSeen, 0x0F,
                                            &lowRegistrar) == asynSuccess);
    testOk1(pdigital->registerInterruptUser(drvPvt, high, callback, &highSeen, 0xF0,
                                            &highRegistrar) == asynSuccess);
    // The value is 0x3C and the interrupt mask 0x0C. The low user has 0x0F & 0x0C = 0x0C and
    // receives 0x3C & 0x0F = 0x0C; the high user has 0xF0 & 0x0C = 0 and is not called.
    fixtureDigitalInterrupt(pport, 0, fixtureReasonValue, 0x3C, 0x0C);
    testOk(lowSeen.calls == 1 && lowSeen.value == 0x0C && highSeen.calls == 0,
           "a change in the low bits reaches the low-mask user, masked");
    // The same value with interrupt mask 0x30 turns this round: 0x0F & 0x30 = 0 leaves the low
    // user out, and the high user receives 0x3C & 0xF0 = 0x30.
    fixtureDigitalInterrupt(pport, 0, fixtureReasonValue, 0x3C, 0x30);
    testOk(lowSeen.calls == 1 && highSeen.calls == 1 && highSeen.value == 0x30,
           "a change in the high bits reaches the high-mask user, masked");
    testOk1(pdigital->cancelInterruptUser(drvPvt, low, lowRegistrar) == asynSuccess &&
            pdigital->cancelInterruptUser(drvPvt, high, highRegistrar) == asynSuccess);
    pasynManager->freeAsynUser(low);
    pasynManager->freeAsynUser(high);
}

void testInterrupts()
{
    // The port has to be multi-device, as testInterruptUsers relies on addresses 0 and 1 being
    // told apart.
    fixturePort *pport = fixturePortCreate("intr", ASYN_MULTIDEVICE, 1, 0);
    if (!pport) testAbort("fixture port intr");
    // The callback cannot capture, since it becomes a C function pointer, and so gets its record
    // through userPvt. The delivering lambda is only called as an object and is free to capture
    // pport.
    testInterruptUsers<asynInt32>("intr", asynInt32Type,
        [](void *userPvt, asynUser *pasynUser, epicsInt32 value) {
            recordScalar(static_cast<Received *>(userPvt), pasynUser, value, 0);
        }, 17, [pport](int addr, int reason) {
            fixtureInt32Interrupt(pport, addr, reason, 17);
        });
    testInterruptUsers<asynUInt32Digital>("intr", asynUInt32DigitalType,
        [](void *userPvt, asynUser *pasynUser, epicsUInt32 value) {
            recordScalar(static_cast<Received *>(userPvt), pasynUser, value, 0);
        }, 0x5, [pport](int addr, int reason) {
            fixtureDigitalInterrupt(pport, addr, reason, 0x5, 0x5);
        });
    testDigitalMasks("intr", pport);
    testInterruptUsers<asynFloat64>("intr", asynFloat64Type,
        [](void *userPvt, asynUser *pasynUser, epicsFloat64 value) {
            recordScalar(static_cast<Received *>(userPvt), pasynUser, value, 0);
        }, 2.5, [pport](int addr, int reason) {
            fixtureFloat64Interrupt(pport, addr, reason, 2.5);
        });
    testArrayInterrupts<asynInt8Array, epicsInt8>("intr", asynInt8ArrayType, pport,
                                                  fixtureInt8ArrayInterrupt);
    testArrayInterrupts<asynInt16Array, epicsInt16>("intr", asynInt16ArrayType, pport,
                                                    fixtureInt16ArrayInterrupt);
    testArrayInterrupts<asynInt32Array, epicsInt32>("intr", asynInt32ArrayType, pport,
                                                    fixtureInt32ArrayInterrupt);
    testArrayInterrupts<asynFloat32Array, epicsFloat32>("intr", asynFloat32ArrayType, pport,
                                                        fixtureFloat32ArrayInterrupt);
    testArrayInterrupts<asynFloat64Array, epicsFloat64>("intr", asynFloat64ArrayType, pport,
                                                        fixtureFloat64ArrayInterrupt);
    testInterruptUsers<asynOctet>("intr", asynOctetType,
        [](void *userPvt, asynUser *pasynUser, char *data, size_t n, int) {
            recordScalar(static_cast<Received *>(userPvt), pasynUser, data[0], n);
        }, 'q', [pport](int addr, int reason) {
            // callInterruptUsers takes the address and reason to match from an asynUser, so each
            // delivery makes a temporary one. It is separate from the users under test and is
            // freed straight after the call.
            asynUser *pasynUser = userOn("intr", addr, reason);
            char data[] = "q";
            // The count covers the single character and leaves out the terminating null of the
            // array.
            size_t n = 1;
            int eom = ASYN_EOM_END;
            pasynOctetBase->callInterruptUsers(pasynUser, pport->interfaces.octetInterruptPvt,
                                               data, &n, &eom);
            pasynManager->freeAsynUser(pasynUser);
        });
}

// Holds a copy of the bytes, so the test can still examine them after the callback has returned
// and the reader's buffer has been reused.
struct OctetSeen {
    int calls;
    char data[16];
    int eomReason;
};

void testOctetInterruptProcess()
{
    testDiag("asynOctetBase interrupt processing");
    // The attributes are 0 because interrupt processing needs a single-device port; the refusal
    // for a multi-device port is checked at the end of this test.
    fixturePort *pport = fixturePortCreate("octetIntr", 0, 1, FIXTURE_OCTET_INTERRUPT_PROCESS);
    if (!pport) testAbort("fixture port octetIntr");
    asynUser *value = userOn("octetIntr", -1, fixtureReasonValue);
    asynUser *other = userOn("octetIntr", -1, fixtureReasonOther);
    void *drvPvt;
    asynOctet *poctet = tableOf<asynOctet>(value, asynOctetType, &drvPvt);
    interruptCallbackOctet callback = [](void *userPvt, asynUser *, char *data, size_t n,
                                         int eomReason) {
        OctetSeen *pseen = static_cast<OctetSeen *>(userPvt);
        pseen->calls++;
        // At most 15 bytes are copied into the 16-byte array. The records start zeroed, so the
        // last byte stays null and strcmp finds an end.
        memcpy(pseen->data, data, n < 15 ? n : 15);
        pseen->eomReason = eomReason;
    };
    OctetSeen valueSeen = {}, otherSeen = {};
    void *valueRegistrar, *otherRegistrar;
    testOk1(poctet->registerInterruptUser(drvPvt, value, callback, &valueSeen,
                                          &valueRegistrar) == asynSuccess);
    testOk1(poctet->registerInterruptUser(drvPvt, other, callback, &otherSeen,
                                          &otherRegistrar) == asynSuccess);

    asynUser *pio = 0;
    char buffer[16];
    size_t n;
    int eom;
    // The drvInfo string "VALUE" gives pio the reason of the first user. That is why the read
    // below must reach valueSeen and leave otherSeen alone.
    pasynOctetSyncIO->connect("octetIntr", -1, &pio, "VALUE");
    // The fixture hands written bytes back on the next read, so this prepares the input for it.
    pasynOctetSyncIO->write(pio, "abc", 3, 1.0, &n);
    // No interrupt is fired explicitly: with interrupt processing on, the read itself passes its
    // data to the interrupt users.
    testOk1(pasynOctetSyncIO->read(pio, buffer, sizeof buffer, 1.0, &n, &eom) == asynSuccess);
    testOk(valueSeen.calls == 1 && strcmp(valueSeen.data, "abc") == 0 &&
           valueSeen.eomReason == ASYN_EOM_END && otherSeen.calls == 0,
           "a read reaches the interrupt users of its reason: \"%s\"", valueSeen.data);
    // The callbacks write into records on this function's stack, so both registrations must end
    // before it returns.
    poctet->cancelInterruptUser(drvPvt, value, valueRegistrar);
    poctet->cancelInterruptUser(drvPvt, other, otherRegistrar);
    pasynOctetSyncIO->disconnect(pio);

    // There is no result to compare; getting as far as testPass is the check.
    pasynOctetBase->callInterruptUsers(0, 0, 0, 0, 0);
    testPass("callInterruptUsers with NULL arguments does nothing");
    testOk(fixturePortCreate("octetMulti", ASYN_MULTIDEVICE, 1,
                             FIXTURE_OCTET_INTERRUPT_PROCESS) == 0,
           "interrupt processing is refused on a multi-device port");
    pasynManager->freeAsynUser(value);
    pasynManager->freeAsynUser(other);
}

void testOctetEosProcessing()
{
    testDiag("asynOctetBase end-of-string processing, each direction alone");
    // Each port processes one direction only, so the other direction shows whether the call is
    // passed through to the driver.
    fixturePort *pout = fixturePortCreate("eosOut", 0, 1, FIXTURE_OCTET_EOS_OUT);
    fixturePort *pin = fixturePortCreate("eosIn", 0, 1, FIXTURE_OCTET_EOS_IN);
    if (!pout || !pin) testAbort("fixture ports eosOut/eosIn");
    asynUser *pio = 0;
    size_t n = 0;
    int eom = 0;
    char buffer[16];

    pasynOctetSyncIO->connect("eosOut", -1, &pio, 0);
    testOk1(pasynOctetSyncIO->setOutputEos(pio, "\n", 1) == asynSuccess);
    // The driver holds three bytes, "ab" plus the newline, while the caller is told 2, the number
    // it asked to write.
    testOk(pasynOctetSyncIO->write(pio, "ab", 2, 1.0, &n) == asynSuccess && n == 2 &&
           pout->octetLength == 3 && memcmp(pout->octet, "ab\n", 3) == 0,
           "output EOS is appended by the layer, not counted");
    testOk(pasynOctetSyncIO->setInputEos(pio, "\r", 1) == asynSuccess && pout->inputEosLen == 1,
           "input EOS still goes to the driver when only output is processed");
    pasynOctetSyncIO->disconnect(pio);

    pasynOctetSyncIO->connect("eosIn", -1, &pio, 0);
    // A length of 0 in the fixture shows that the layer did not forward the setting to the driver.
    testOk(pasynOctetSyncIO->setInputEos(pio, "\n", 1) == asynSuccess && pin->inputEosLen == 0,
           "input EOS is kept by the layer");
    // Two pieces split by the terminator: the read must return "one" with n = 3, dropping the
    // newline and leaving "two" for later.
    pasynOctetSyncIO->write(pio, "one\ntwo", 7, 1.0, &n);
    testOk(pasynOctetSyncIO->read(pio, buffer, sizeof buffer, 1.0, &n, &eom) == asynSuccess &&
           n == 3 && strcmp(buffer, "one") == 0 && (eom & ASYN_EOM_EOS),
           "a read ends at the input EOS: \"%s\"", buffer);
    // An octetLength of 0 shows that the layer took all seven bytes from the driver although the
    // read returned three; the rest waits in the layer's own buffer.
    testOk(pin->octetLength == 0 && pasynOctetSyncIO->setOutputEos(pio, "\n", 1) == asynSuccess &&
           pin->outputEosLen == 1, "output EOS goes to the driver when only input is processed");
    pasynOctetSyncIO->disconnect(pio);

    testOk(fixturePortCreate("eosMulti", ASYN_MULTIDEVICE, 1, FIXTURE_OCTET_EOS_IN) == 0,
           "EOS processing is refused on a multi-device port");
}

void testStandardInterfaces()
{
    testDiag("asynStandardInterfacesBase");
    fixturePort *pport = fixturePortCreate("std", ASYN_CANBLOCK, 1, 0);
    if (!pport) testAbort("fixture port std");
    asynStandardInterfaces *pinterfaces = &pport->interfaces;
    asynUser *pasynUser = userOn("std", -1, 0);
    const char *types[] = { asynCommonType, asynDrvUserType, asynOptionType,
                            asynUInt32DigitalType, asynInt32Type, asynFloat64Type,
                            asynInt8ArrayType, asynInt16ArrayType, asynInt32ArrayType,
                            asynFloat32ArrayType, asynFloat64ArrayType };
    for (const char *type : types) {
        // The 0 excludes interposed layers, so this finds what the port itself registered.
        asynInterface *pinterface = pasynManager->findInterface(pasynUser, type, 0);
        testOk(pinterface && pinterface->drvPvt == pport && !strcmp(pinterface->interfaceType, type),
               "%s registered with drvPvt = pPvt", type);
    }
    // For octets drvPvt is only required to be non-null, not equal to pport, because the wrapper
    // puts its own data there. The pointer comparison shows that asynManager refers to the entry
    // inside the port's structure, which therefore has to outlive the registration.
    asynInterface *poctet = pasynManager->findInterface(pasynUser, asynOctetType, 0);
    testOk(poctet == &pinterfaces->octet && poctet->drvPvt != 0,
           "asynOctet registered (through the octet wrapper)");
    testOk(pinterfaces->int32InterruptPvt && pinterfaces->octetInterruptPvt &&
           pinterfaces->uInt32DigitalInterruptPvt && pinterfaces->float64ArrayInterruptPvt,
           "interrupt sources registered for the groups that can interrupt");
    testOk(!pinterfaces->int64InterruptPvt && !pinterfaces->enumInterruptPvt &&
           !pasynManager->findInterface(pasynUser, "asynInt64", 0),
           "groups without a table are left alone");
    void *pvt = 0;
    // Fetches the handle independently from asynManager and compares it with the one that
    // initialize stored for the driver to use.
    testOk(pasynManager->getInterruptPvt(pasynUser, asynInt32Type, &pvt) == asynSuccess &&
           pvt == pinterfaces->int32InterruptPvt, "the stored handle is the port's");

    // Only the int32 group has a table, so it is the one group attempted. It is already registered
    // on "std", which forces the failure and fixes the group name in the message.
    asynStandardInterfaces again = {};
    again.int32.pinterface = pinterfaces->int32.pinterface;
    testOk(pasynStandardInterfacesBase->initialize("std", &again, pasynUser, pport) == asynError &&
           strcmp(pasynUser->errorMessage, "Can't register int32") == 0,
           "a failed registration names the group: %s", pasynUser->errorMessage);
    // asynCommon is given a valid table, so the port name is the only thing that can fail.
    asynStandardInterfaces unknownPort = {};
    unknownPort.common.pinterface = pinterfaces->common.pinterface;
    testOk(pasynStandardInterfacesBase->initialize("noSuchPort", &unknownPort, pasynUser,
                                                   pport) == asynError &&
           strcmp(pasynUser->errorMessage, "Can't register common") == 0,
           "an unknown port fails at asynCommon: %s", pasynUser->errorMessage);
    testOk(pasynStandardInterfacesBase->initialize("std", 0, pasynUser, pport) == asynError,
           "a NULL asynStandardInterfaces is refused");
    // Without an asynUser there is no errorMessage to fill, so only the status can be checked.
    testOk(pasynStandardInterfacesBase->initialize("noSuchPort", &unknownPort, 0, pport) ==
           asynError, "a NULL asynUser is allowed (the error goes to errlog)");
    pasynManager->freeAsynUser(pasynUser);
}

} // namespace

// MAIN lets the program run as an ordinary executable or be called by name on embedded targets.
MAIN(asynInterfaceBaseTest)
{
    // A plan of 0 means the number of tests is not declared in advance, so checks can be added
    // without keeping a total up to date.
    testPlan(0);
    testDefaults();
    testInterrupts();
    testOctetInterruptProcess();
    testOctetEosProcessing();
    testStandardInterfaces();
    return testDone();
}
