/* Publication of parameters to interrupt users: the initial publication once the IOC
 * accepts interrupts, then callParamCallbacks and the array callbacks for each interface,
 * matched by reason and address, digital masks, and what travels with each value. */
#include <string.h>
#define USE_TYPED_RSET
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "fixturePortDriver.h"
#include "portClient.h"

// The build generates this function from the test's database definition and supplies no header for
// it, hence the declaration here.
extern "C" int portDriverPublishTestIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

/* Listeners and values set before iocInit, on one port */
struct initialPublication {
    // Listens first, then sets values and publishes, all before iocInit. Addresses 0 and 2 receive
    // values; f64at1 listens to a parameter that is never set, as a control for
    // checkInitialPublication().
    initialPublication(const char *port, fixturePortDriver *d)
        : i32at0(port, 0, P_Int32String), i32at2(port, 2, P_Int32String), f64at0(port, 0, P_Float64String),
          f64at1(port, 1, P_Float64String), bit0(port, 0, P_UInt32String), oct(port, 0, P_OctetString)
    {
        i32at0.listenInt32(&i32at0Rec);
        i32at2.listenInt32(&i32at2Rec);
        f64at0.listenFloat64(&f64at0Rec);
        f64at1.listenFloat64(&f64at1Rec);
        bit0.listenDigital(&bit0Rec, 0x1);
        oct.listenOctet(&octRec);
        d->setIntegerParam(0, d->P_Int32, 5);
        d->setIntegerParam(2, d->P_Int32, 7);
        d->setDoubleParam(0, d->P_Float64, 2.5);
        // The bit is set to the 0 it would show anyway. Becoming defined has to count as a change,
        // or bit0Rec would receive nothing.
        d->setUIntDigitalParam(0, d->P_UInt32, 0x0, 0x1);
        d->setStringParam(0, d->P_Octet, "init");
        // Both calls give the same number as list and address. The second runs only if the first
        // succeeds, so published means that both did.
        published = d->callParamCallbacks(0, 0) == asynSuccess && d->callParamCallbacks(2, 2) == asynSuccess;
    }
    portClient i32at0, i32at2, f64at0, f64at1, bit0, oct;
    interruptRecord i32at0Rec, i32at2Rec, f64at0Rec, f64at1Rec, bit0Rec, octRec;
    bool published;
};

// Call only after iocInit. The initial publication arrives on its own time, so each expected value
// is waited for before it is compared.
void checkInitialPublication(const char *port, initialPublication &p)
{
    testDiag("%s: the initial publication", port);
    testOk(p.published, "publishing before iocInit succeeds");
    testOk1(p.i32at0Rec.waitDelivered() && p.i32at0Rec.value == 5);
    testOk1(p.i32at2Rec.waitDelivered() && p.i32at2Rec.value == 7);
    testOk1(p.f64at0Rec.waitDelivered() && p.f64at0Rec.value == 2.5);
    testOk(p.bit0Rec.waitDelivered() && p.bit0Rec.value == 0, "a digital bit first set to 0 is published");
    testOk1(p.octRec.waitDelivered() && p.octRec.text == "init");
    // Counts are compared after the waits, when each of these records has its first delivery; a
    // repeat of the publication attempted before iocInit would show as 2.
    testOk(p.i32at0Rec.count == 1 && p.i32at2Rec.count == 1 && p.f64at0Rec.count == 1 && p.octRec.count == 1,
           "each value went out once, although published before iocInit too");
    // The absence of a delivery cannot be waited for, so this comes after the waits have shown
    // that the publication ran.
    testOk(p.f64at1Rec.count == 0, "a parameter never set is not published");
}

// Relies on the initial publication having left 5 in the Int32 parameter at address 0, and on
// nothing waiting to be published.
void testScalarMatching(const char *port, fixturePortDriver *d)
{
    testDiag("%s: scalars by reason and address", port);
    int second;
    d->createParam("SECOND_INT32", asynParamInt32, &second);
    portClient first0(port, 0, P_Int32String), second0(port, 0, "SECOND_INT32"), first1(port, 1, P_Int32String);
    interruptRecord first0Rec, second0Rec, first1Rec;
    first0.listenInt32(&first0Rec);
    second0.listenInt32(&second0Rec);
    first1.listenInt32(&first1Rec);

    // The lock keeps other users of the driver from setting or publishing parameters between the
    // steps. Callbacks run inside callParamCallbacks(), on this thread, so the counts can be
    // checked right after it without waiting.
    d->lock();
    testOk1(d->callParamCallbacks() == asynSuccess);
    testOk(first0Rec.count == 0, "nothing changed, nothing published");
    // 5 is the value already stored, so this set makes no change.
    d->setIntegerParam(0, d->P_Int32, 5);
    d->callParamCallbacks();
    testOk(first0Rec.count == 0, "setting the same value again publishes nothing");
    d->setIntegerParam(0, d->P_Int32, 6);
    d->setIntegerParam(1, d->P_Int32, 60);
    // Publishes list 0 only. The 60 set at address 1 stays pending until callParamCallbacks(1)
    // below.
    d->callParamCallbacks(0);
    testOk(first0Rec.count == 1 && first0Rec.value == 6, "a new value reaches the user of its reason and address");
    testOk(second0Rec.count == 0, "users of another reason get nothing");
    testOk(first1Rec.count == 0, "users at another address get nothing");
    d->callParamCallbacks(1);
    testOk(first1Rec.count == 1 && first1Rec.value == 60, "publishing address 1 reaches them");
    d->callParamCallbacks(1);
    testOk(first1Rec.count == 1, "a change is published once");
    d->unlock();

    // No callParamCallbacks() here: the count goes from 1 to 2 because the write itself publishes.
    testOk(first0.writeInt32(8) == asynSuccess && first0Rec.count == 2 && first0Rec.value == 8,
           "a write through the interface publishes its address");

    portClient f64(port, 0, P_Float64String);
    interruptRecord f64Rec;
    f64.listenFloat64(&f64Rec);
    d->lock();
    // This parameter is changed first and again last. It must go out once, with the final value 2,
    // and keep its first place. It was created after the other two, so an order by index would put
    // it behind them and fail the sequence check.
    d->setIntegerParam(second, 1);
    d->setDoubleParam(d->P_Float64, -1.0);
    d->setIntegerParam(d->P_Int32, 9);
    d->setIntegerParam(second, 2);
    d->callParamCallbacks();
    d->unlock();
    testOk(second0Rec.count == 1 && second0Rec.value == 2 && second0Rec.sequence < f64Rec.sequence &&
           f64Rec.sequence < first0Rec.sequence, "parameters go out in the order of their first change");
}

/* An interrupt user that sets another parameter, as a driver's callback might */
struct settingUser {
    fixturePortDriver *driver;
    int index;
    int calls;
};

// Runs inside callParamCallbacks() while the publishing thread holds the driver's lock, so it
// takes none itself. Creating a parameter here makes the parameter list grow in the middle of a
// publication, which that publication has to survive.
void setAnotherParam(void *userPvt, asynUser *, epicsInt32 value)
{
    settingUser *u = static_cast<settingUser *>(userPvt);
    u->calls++;
    // The offset ties the result to the trigger: a trigger of 1 stores 101 in the target.
    u->driver->setIntegerParam(u->index, value + 100);
    int created;
    u->driver->createParam("CREATED_IN_CALLBACK", asynParamInt32, &created);
}

void testChangesDuringPublication(const char *port, fixturePortDriver *d)
{
    testDiag("%s: parameters set by a user during publication", port);
    int trigger, target;
    d->createParam("TRIGGER", asynParamInt32, &trigger);
    d->createParam("TARGET", asynParamInt32, &target);
    portClient triggerClient(port, 0, "TRIGGER"), targetClient(port, 0, "TARGET");
    settingUser user = {d, target, 0};
    void *drvPvt = 0, *registrarPvt = 0;
    asynInt32 *int32 = triggerClient.table<asynInt32>(asynInt32Type, &drvPvt);
    // Registered by hand because portClient's listen functions install only recording callbacks.
    // The client therefore does not know of this registration and will not cancel it.
    int32->registerInterruptUser(drvPvt, triggerClient.pasynUser, setAnotherParam, &user, &registrarPvt);
    interruptRecord targetRec;
    targetClient.listenInt32(&targetRec);
    d->lock();
    d->setIntegerParam(trigger, 1);
    d->callParamCallbacks();
    // The target was set while the trigger was being published, and must not join the publication
    // already under way.
    testOk(user.calls == 1 && targetRec.count == 0, "the change made by the user waits");
    d->callParamCallbacks();
    testOk(targetRec.count == 1 && targetRec.value == 101, "and goes out with the next publication");
    d->unlock();
    // Has to come before the function returns, as user lives on the stack and triggerClient
    // releases its asynUser in its destructor.
    int32->cancelInterruptUser(drvPvt, triggerClient.pasynUser, registrarPvt);
}

// The Float64 value itself is not touched, so whatever is published comes from the status and
// alarm changes.
void testValueInfo(const char *port, fixturePortDriver *d)
{
    testDiag("%s: status, alarm and time stamp with the value", port);
    portClient f64(port, 0, P_Float64String);
    interruptRecord rec;
    f64.listenFloat64(&rec);
    epicsTimeStamp stamp = {12345, 678};
    d->lock();
    d->setTimeStamp(&stamp);
    d->setParamStatus(d->P_Float64, asynTimeout);
    d->setParamAlarmStatus(d->P_Float64, 3);
    d->setParamAlarmSeverity(d->P_Float64, 2);
    // Three attributes changed, but they belong to one parameter and go out as one delivery.
    d->callParamCallbacks();
    d->unlock();
    testOk(rec.count == 1, "a status change alone publishes the parameter");
    testOk1(rec.auxStatus == asynTimeout && rec.alarmStatus == 3 && rec.alarmSeverity == 2);
    testOk1(rec.timeStamp.secPastEpoch == 12345 && rec.timeStamp.nsec == 678);
    d->lock();
    // Putting the attributes back is a change too. It is published here so that it does not stay
    // pending and reach the listeners of a later test.
    d->setParamStatus(d->P_Float64, asynSuccess);
    d->setParamAlarmStatus(d->P_Float64, 0);
    d->setParamAlarmSeverity(d->P_Float64, 0);
    d->callParamCallbacks();
    d->unlock();
}

void testDigitalMasks(const char *port, fixturePortDriver *d)
{
    testDiag("%s: digital masks", port);
    portClient low(port, 0, P_UInt32String), high(port, 0, P_UInt32String);
    interruptRecord lowRec, highRec;
    low.listenDigital(&lowRec, 0x1);
    high.listenDigital(&highRec, 0x6);
    d->lock();
    // Only bit 2 is written, since 0x7 passes through the mask 0x4. That bit lies in the mask 0x6
    // but not in 0x1, so only the high user is called, with 0x4 & 0x6 = 0x4.
    d->setUIntDigitalParam(d->P_UInt32, 0x7, 0x4);
    d->callParamCallbacks();
    testOk(highRec.count == 1 && highRec.value == 0x4, "a user whose mask has a changed bit gets value & mask");
    testOk(lowRec.count == 0, "a user whose bits did not change gets nothing");
    // The value mask 0x0 writes nothing, and the interrupt mask 0x1 forces bit 0 out. The low user
    // gets 0x4 & 0x1 = 0; the high user's mask 0x6 does not contain bit 0, so its count stays 1.
    d->setUIntDigitalParam(0, d->P_UInt32, 0x0, 0x0, 0x1);  /* the list form: four ints pick (list, index, ...) */
    d->callParamCallbacks();
    testOk(lowRec.count == 1 && lowRec.value == 0 && highRec.count == 1,
           "an interrupt mask publishes its bits although no value changed");
    d->unlock();
}

void testOctet(const char *port, fixturePortDriver *d)
{
    testDiag("%s: strings", port);
    portClient oct(port, 0, P_OctetString);
    interruptRecord rec;
    oct.listenOctet(&rec);
    d->lock();
    d->setStringParam(d->P_Octet, "abc");
    d->callParamCallbacks();
    d->unlock();
    // "abc" replaces the earlier "init", so there is a change to publish. The length 4 is three
    // characters and the terminator.
    testOk(rec.count == 1 && rec.text == "abc" && rec.length == 4 && rec.eomReason == ASYN_EOM_END,
           "the string, its terminator counted, end of message");
}

void testArrays(const char *port, fixturePortDriver *d)
{
    testDiag("%s: arrays", port);
    portClient i8(port, 1, P_Int8ArrayString), i16(port, 1, P_Int16ArrayString), i32(port, 1, P_Int32ArrayString);
    portClient f32(port, 1, P_Float32ArrayString), f64(port, 1, P_Float64ArrayString);
    // Two controls, each wrong in one respect: f64at0 has the right reason at another address, and
    // i32wrong listens on the Int32 array interface at the right address but with the Int16
    // array's reason.
    portClient f64at0(port, 0, P_Float64ArrayString), i32wrong(port, 1, P_Int16ArrayString);
    interruptRecord i8Rec, i16Rec, i32Rec, f32Rec, f64Rec, f64at0Rec, i32wrongRec;
    i8.listenInt8Array(&i8Rec);
    i16.listenInt16Array(&i16Rec);
    i32.listenInt32Array(&i32Rec);
    f32.listenFloat32Array(&f32Rec);
    f64.listenFloat64Array(&f64Rec);
    f64at0.listenFloat64Array(&f64at0Rec);
    i32wrong.listenInt32Array(&i32wrongRec);

    // Each array has its own length and its own first element, so a delivery that reached the
    // wrong record would show in both.
    epicsInt8 a8[] = {8, 1};
    epicsInt16 a16[] = {16, 1, 2};
    epicsInt32 a32[] = {32};
    epicsFloat32 af32[] = {3.5f, 1, 2, 3};
    epicsFloat64 af64[] = {6.25, 1, 2, 3, 4};
    d->lock();
    // Arrays are handed to the users by the call itself, with no callParamCallbacks() to follow.
    testOk1(d->doCallbacksInt8Array(a8, 2, d->P_Int8Array, 1) == asynSuccess);
    d->doCallbacksInt16Array(a16, 3, d->P_Int16Array, 1);
    d->doCallbacksInt32Array(a32, 1, d->P_Int32Array, 1);
    d->doCallbacksFloat32Array(af32, 4, d->P_Float32Array, 1);
    d->doCallbacksFloat64Array(af64, 5, d->P_Float64Array, 1);
    d->unlock();
    testOk1(i8Rec.count == 1 && i8Rec.length == 2 && i8Rec.value == 8);
    testOk1(i16Rec.count == 1 && i16Rec.length == 3 && i16Rec.value == 16);
    testOk1(i32Rec.count == 1 && i32Rec.length == 1 && i32Rec.value == 32);
    // 3.5 is exact as a 32-bit float, so comparing it with a double is sound.
    testOk1(f32Rec.count == 1 && f32Rec.length == 4 && f32Rec.value == 3.5);
    testOk1(f64Rec.count == 1 && f64Rec.length == 5 && f64Rec.value == 6.25);
    testOk(f64at0Rec.count == 0, "users at another address get nothing");
    testOk(i32wrongRec.count == 0, "users of another reason get nothing");

    void *drvPvt = 0;
    asynFloat64Array *array = f64at0.table<asynFloat64Array>(asynFloat64ArrayType, &drvPvt);
    // This is the first delivery to f64at0Rec, whose count was checked to be 0 above. The length
    // is the 2 elements passed, not the 5 in af64.
    testOk(array->write(drvPvt, f64at0.pasynUser, af64, 2) == asynSuccess && f64at0Rec.count == 1 &&
           f64at0Rec.length == 2, "the driver's array write publishes the array");
}

void testNoInterruptSource()
{
    testDiag("interfaces without interrupts, on a port created after iocInit");
    // The last argument leaves Int32 as the one interface with interrupts, so the string and array
    // publications below have no users to go to.
    fixturePortDriver *d = new fixturePortDriver("PUB_QUIET", 1, 0, asynInt32Mask);
    epicsInt16 a16[] = {1};
    d->lock();
    d->setStringParam(d->P_Octet, "x");
    testOk(d->callParamCallbacks() == asynParamNotFound, "publishing a string without octet interrupts");
    testOk(d->doCallbacksInt16Array(a16, 1, d->P_Int16Array, 0) == asynParamNotFound,
           "an array callback without array interrupts is refused");
    d->setIntegerParam(d->P_Int32, 1);
    // Success is expected although the string failed to publish before, so the failed string must
    // not be held over to this call.
    testOk1(d->callParamCallbacks() == asynSuccess);
    d->unlock();
}

// testScalarMatching() goes first, because it counts on the values left by the initial
// publication. The later tests build on what the parameters then hold.
void testPublication(const char *port, fixturePortDriver *d)
{
    testScalarMatching(port, d);
    testValueInfo(port, d);
    testDigitalMasks(port, d);
    testOctet(port, d);
    testArrays(port, d);
    testChangesDuringPublication(port, d);
}

} /* namespace */

MAIN(portDriverPublishTest)
{
    testPlan(0);
    // The database has to be prepared, its definitions loaded and its support registered, in this
    // order, before iocInit.
    testdbPrepare();
    testdbReadDatabase("portDriverPublishTestIoc.dbd", 0, 0);
    portDriverPublishTestIoc_registerRecordDeviceDriver(pdbbase);

    // Both ports are created before iocInit, which the initial publication test needs. They differ
    // in their flags: only the first may block.
    fixturePortDriver *blocking = new fixturePortDriver("PUB_BLOCK", 4, ASYN_CANBLOCK);
    fixturePortDriver *sync = new fixturePortDriver("PUB_SYNC", 4, ASYN_MULTIDEVICE);
    {
        // The constructors listen and publish before iocInit, and the checks run after it. The
        // inner block ends these clients, which cancels their registrations before
        // testPublication() adds its own.
        initialPublication blockingInit("PUB_BLOCK", blocking), syncInit("PUB_SYNC", sync);
        testIocInitOk();
        checkInitialPublication("PUB_BLOCK", blockingInit);
        checkInitialPublication("PUB_SYNC", syncInit);
    }
    testPublication("PUB_BLOCK", blocking);
    testPublication("PUB_SYNC", sync);
    // Creates its port only now, with the IOC already running, so it sees no initial publication
    // of values set before iocInit.
    testNoInterruptSource();

    testIocShutdownOk();
    testdbCleanup();
    return testDone();
}
