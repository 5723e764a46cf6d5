/* scalarTests.cpp: the asynInt32, asynUInt32Digital and asynFloat64 supports on one port. */
#define USE_TYPED_RSET
#include <alarm.h>
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsUnitTest.h>
#include <asynDriver.h>

#include "devEpicsTest.h"
#include "testSupport.h"

// Checks scalar records against a scripted driver in both directions: values published by the
// driver must show up in records, and values put to records must arrive in the driver.
// setInitialValues() runs before iocInit and testInitialReadback() checks its effect afterwards;
// the other tests run on the live IOC. They share the driver's parameters and do not restore them,
// so many expected numbers depend on what an earlier step published or wrote.
#define PV(name) pvName(port.prefix, name)

void setInitialValues(scriptedPort *d)
{
    d->publishInt(d->pIntOut, 250);
    // The mask of all ones sets the whole word, and each output then picks its own field out of
    // it.
    d->publishBits(d->pBits, 0x00120734, 0xFFFFFFFF);
    d->publishDouble(d->pFloatOut, 3.0);
}

void testInitialReadback(const TestPort &port)
{
    testDiag("%s outputs take the driver's values at init", port.prefix);
    testLong(PV("aoInt.RVAL"), 250);
    testDouble(PV("aoInt.VAL"), 25.0);         /* 0..1000 onto 0..100 */
    testLong(PV("boInt.VAL"), 1);
    testLong(PV("mbboInt.RVAL"), 2);           /* 250 & (3 << 1) */
    testLong(PV("mbboInt.VAL"), 1);
    testLong(PV("loInt.VAL"), 250);
    testLong(PV("boBits.VAL"), 1);             /* bit 2 of 0x734 */
    testLong(PV("mbboBits.VAL"), 3);           /* 0x30 >> 4 */
    testLong(PV("mbboDirectBits.VAL"), 7);     /* 0x700 >> 8 */
    testLong(PV("mbboDirectBits.B2"), 1);
    testLong(PV("mbboDirectBits.B3"), 0);
    testLong(PV("loBits.VAL"), 0x120000);
    // ASLO is 2 and AOFF is 1, so 3 * 2 + 1 = 7.
    testDouble(PV("aoFloat.VAL"), 7.0);        /* 3 * ASLO + AOFF */
}

void testInt32(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s asynInt32 records read and write", port.prefix);
    d->publishInt(d->pInt, 500);
    const char *inputs[] = {"aiInt", "aiIntLinear", "biInt", "mbbiInt", "liInt"};
    // The driver's value is read only when a record processes, so all five are processed before
    // the checks.
    for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; i++) processRecord(PV(inputs[i]));
    testDouble(PV("aiInt.VAL"), 500.0);
    testDouble(PV("aiIntLinear.VAL"), 50.0);
    // The driver's range of 1000 counts is spread over 100 units, hence 0.1 per count.
    testDouble(PV("aiIntLinear.ESLO"), 0.1);
    testLong(PV("biInt.VAL"), 1);
    testLong(PV("mbbiInt.MASK"), 6);
    testLong(PV("mbbiInt.VAL"), 2);            /* (500 & 6) >> 1 */
    testLong(PV("liInt.VAL"), 500);

    // With EGUF at 200 the slope becomes 200 / 1000 = 0.2, and the same raw 500 then reads as 100.
    putDouble(PV("aiIntLinear.EGUF"), 200.0);  /* ESLO follows EGUF over the driver's range */
    testDouble(PV("aiIntLinear.ESLO"), 0.2);
    processRecord(PV("aiIntLinear"));
    testDouble(PV("aiIntLinear.VAL"), 100.0);

    testDiag("%s a 12-bit bipolar link sign-extends and converts over -2048..2047", port.prefix);
    // Bit 11 is the sign of a 12-bit number: 0x800 - 0x1000 = -2048, the low end of the range,
    // which maps to -10.
    d->publishInt(d->pInt, 0x800);
    processRecord(PV("aiIntBipolar"));
    testLong(PV("aiIntBipolar.RVAL"), -2048);
    testDouble(PV("aiIntBipolar.VAL"), -10.0);
    // 0x17FF & 0xFFF = 0x7FF. Bit 11 is clear, so the result stays positive at 2047.
    d->publishInt(d->pInt, 0x17FF);            /* bits above the 12 are dropped */
    processRecord(PV("aiIntBipolar"));
    testLong(PV("aiIntBipolar.RVAL"), 2047);

    testDiag("%s address 1 is its own parameter list", port.prefix);
    // Address 0 still holds 0x17FF, so reading 77 shows that the record used address 1.
    d->publishInt(d->pInt, 77, asynSuccess, 1);
    processRecord(PV("liIntAddr1"));
    testLong(PV("liIntAddr1.VAL"), 77);

    putDouble(PV("aoInt.VAL"), 30.0);
    // 30 of 0..100 is 300 of 0..1000, the reverse of the conversion on input.
    testLong(PV("aoInt.RVAL"), 300);
    testOk1(d->intValue(d->pIntOut) == 300);
    putLong(PV("boInt.VAL"), 0);
    testOk1(d->intValue(d->pIntOut) == 0);
    putLong(PV("mbboInt.VAL"), 2);
    testOk1(d->intValue(d->pIntOut) == 4);     /* 2 << SHFT */
    // The value lies outside the driver's bounds of 0..1000 and is negative, yet it must arrive
    // unchanged: longout neither scales nor clips it here.
    putLong(PV("loInt.VAL"), -1234);
    testOk1(d->intValue(d->pIntOut) == -1234);
}

void testUInt32Digital(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s asynUInt32Digital records see only their mask", port.prefix);
    // The fields of 0xABCDEF34 are bit 2 = 1, 0x30 >> 4 = 3 and 0xF00 >> 8 = 0xF.
    d->publishBits(d->pBits, 0xABCDEF34, 0xFFFFFFFF);
    const char *inputs[] = {"biBits", "mbbiBits", "mbbiDirectBits", "liBits"};
    for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; i++) processRecord(PV(inputs[i]));
    testLong(PV("biBits.MASK"), 4);
    testLong(PV("biBits.VAL"), 1);
    testLong(PV("mbbiBits.SHFT"), 4);
    testLong(PV("mbbiBits.VAL"), 3);
    testLong(PV("mbbiDirectBits.SHFT"), 8);
    testLong(PV("mbbiDirectBits.VAL"), 0xF);
    testLong(PV("liBits.VAL"), 0x34);

    putLong(PV("boBits.VAL"), 0);
    // From here each write changes only its own field and the results accumulate: 0x34 loses bit 2
    // and becomes 0x30, then the 0x30 field is set to 1, which leaves 0x10.
    testOk1(d->bitsValue(d->pBits) == 0xABCDEF30);
    putLong(PV("mbboBits.VAL"), 1);
    testOk1(d->bitsValue(d->pBits) == 0xABCDEF10);
    // The driver's field is 0xF by now, but the record still holds 7 from iocInit, so clearing B1
    // writes 5 and not 0xD.
    putLong(PV("mbboDirectBits.B1"), 0);       /* base's mbboDirect takes VAL from B0..B1F: 7 -> 5 */
    testOk(d->bitsValue(d->pBits) == 0xABCDE510, "bits 0x%x", d->bitsValue(d->pBits));
    putLong(PV("loBits.VAL"), 0x123456);       /* only 0x120000 is inside the mask */
    testOk1(d->bitsValue(d->pBits) == 0xAB12E510);
}

void testFloat64(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s asynFloat64 records apply ASLO and AOFF", port.prefix);
    d->publishDouble(d->pFloat, 1.5);
    processRecord(PV("aiFloat"));
    testDouble(PV("aiFloat.VAL"), 4.0);
    testLong(PV("aiFloat.UDF"), 0);
    putDouble(PV("aoFloat.VAL"), 9.0);
    // Output inverts the scaling: (9 - 1) / 2 = 4.
    testOk1(d->doubleValue(d->pFloatOut) == 4.0);
}

void testInterrupts(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s I/O Intr records follow the driver, with its time stamp", port.prefix);
    // The time must be set before the publish, since the callback carries the time stamp the
    // driver has at that moment.
    d->setTime(1000, 5);
    d->publishInt(d->pInt, 7);
    testSyncCallback();
    testLong(PV("liIntIntr.VAL"), 7);
    dbCommon *prec = testdbRecordPtr(PV("liIntIntr"));
    testOk(prec->time.secPastEpoch == 1000 && prec->time.nsec == 5, "TSE -2 takes the driver's time");

    testDiag("%s a full ring (asyn:FIFO 3) drops the oldest values", port.prefix);
    long before = getLong(PV("liIntIntrCount"));
    // Holding the scan lock keeps the record from processing while five values arrive. The ring of
    // three ends up with 103, 104 and 105, so the record processes three times and finishes at
    // 105. Without the lock it could empty the ring between publishes and the count would vary.
    dbScanLock(prec);
    for (int v = 1; v <= 5; v++) d->publishInt(d->pInt, 100 + v);
    dbScanUnlock(prec);
    testSyncCallback();
    testLong(PV("liIntIntr.VAL"), 105);
    // A difference is used because earlier callbacks have already advanced the counter.
    long processed = getLong(PV("liIntIntrCount")) - before;
    testOk(processed == 3, "three of five values processed (%ld)", processed);

    testDiag("%s outputs with asyn:READBACK follow without writing", port.prefix);
    // The baseline is taken before the callbacks; an output that wrote its readback to the driver
    // again would raise the count.
    int writes = d->writes(d->pInt);
    d->publishInt(d->pInt, 42);
    testSyncCallback();
    testLong(PV("loIntReadback.VAL"), 42);
    d->publishInt(d->pInt, 420);
    testSyncCallback();
    testLong(PV("aoIntReadback.RVAL"), 420);
    testDouble(PV("aoIntReadback.VAL"), 42.0);
    testOk1(d->writes(d->pInt) == writes);
    // Only the bits in the mask 0x30 change, and 0x20 >> 4 is raw 2.
    d->publishBits(d->pBits, 0x20, 0x30);
    testSyncCallback();
    testLong(PV("mbboBitsReadback.VAL"), 1);   /* raw 2 is state 1 (ONVL) */
    d->publishDouble(d->pFloat, 2.5);
    testSyncCallback();
    testDouble(PV("aiFloatIntr.VAL"), 2.5);
    testDouble(PV("aoFloatReadback.VAL"), 2.5);
    d->publishBits(d->pBits, 0x3000, 0xF000);
    testSyncCallback();
    testLong(PV("liBitsIntr.VAL"), 0x3000);

    testDiag("%s callback status and driver alarms reach the record", port.prefix);
    // 420 was the last value published with a good status, so that is what VAL must still show.
    d->publishInt(d->pInt, 8, asynError);
    testSyncCallback();
    testAlarm(PV("liIntIntr"), READ_ALARM, INVALID_ALARM);
    testLong(PV("liIntIntr.VAL"), 420);        /* a failed value is not taken */
    d->setAlarm(d->pInt, HIGH_ALARM, MINOR_ALARM);
    d->publishInt(d->pInt, 9);
    testSyncCallback();
    testAlarm(PV("liIntIntr"), HIGH_ALARM, MINOR_ALARM);
    testLong(PV("liIntIntr.VAL"), 9);
    // The alarm stays with the parameter until it is cleared, so later tests on pInt would
    // otherwise inherit it.
    d->setAlarm(d->pInt, NO_ALARM, NO_ALARM);
    d->publishInt(d->pInt, 10);
    testSyncCallback();
    testAlarm(PV("liIntIntr"), NO_ALARM, NO_ALARM);
}

/* SHFT can be written at any time; a shift past the 32 bits leaves nothing. */
void testReadbackShiftOutOfRange(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s readbacks with SHFT of 32 or more take 0 as the shifted value", port.prefix);
    // Shifting a 32-bit value by 32 or more is undefined in C++. Hardware that takes the count
    // modulo 32 would shift by 1, 4 and 8 here, giving 6 >> 1 = 3, 0x10 >> 4 = 1 and 0x700 >> 8 =
    // 7 instead of the 0 expected for each. RVAL still has to keep the unshifted value.
    putLong(PV("mbboIntReadback.SHFT"), 33);
    d->publishInt(d->pInt, 6);
    putLong(PV("mbboBitsReadback.SHFT"), 36);
    putLong(PV("mbboDirectBitsReadback.SHFT"), 40);
    d->publishBits(d->pBits, 0x710, 0xF30);
    testSyncCallback();
    testLong(PV("mbboIntReadback.RVAL"), 6);
    testLong(PV("mbboIntReadback.VAL"), 0);
    testLong(PV("mbboBitsReadback.VAL"), 3);         /* 0 is state 3 (THVL) */
    testLong(PV("mbboDirectBitsReadback.RVAL"), 0x700);
    testLong(PV("mbboDirectBitsReadback.VAL"), 0);
    testLong(PV("mbboDirectBitsReadback.B0"), 0);
}

void testAlarms(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s driver errors give alarms and leave VAL alone", port.prefix);
    // The parameter has no value, so the read fails and UDF is never cleared.
    processRecord(PV("liNeverSet"));
    testAlarm(PV("liNeverSet"), READ_ALARM, INVALID_ALARM);
    testLong(PV("liNeverSet.UDF"), 1);
    putLong(PV("loReject.VAL"), 5);
    testAlarm(PV("loReject"), WRITE_ALARM, INVALID_ALARM);

    d->publishInt(d->pInt, 31);
    processRecord(PV("liInt"));
    // The read returns asynTimeout, which maps to its own alarm status rather than READ_ALARM; 31
    // from the good read remains.
    d->publishInt(d->pInt, 32, asynTimeout);
    processRecord(PV("liInt"));
    testAlarm(PV("liInt"), TIMEOUT_ALARM, INVALID_ALARM);
    testLong(PV("liInt.VAL"), 31);
    d->publishInt(d->pInt, 33);
    processRecord(PV("liInt"));
    testAlarm(PV("liInt"), NO_ALARM, NO_ALARM);

    testDiag("%s a disabled port gives DISABLE_ALARM", port.prefix);
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    // enable() acts on whatever the asynUser is connected to; address -1 selects the port as a
    // whole.
    pasynManager->connectDevice(pasynUser, d->portName, -1);
    pasynManager->enable(pasynUser, 0);
    processRecord(PV("liInt"));
    testAlarm(PV("liInt"), DISABLE_ALARM, INVALID_ALARM);
    // Without this every later test on the port would meet DISABLE_ALARM.
    pasynManager->enable(pasynUser, 1);
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    processRecord(PV("liInt"));
    testAlarm(PV("liInt"), NO_ALARM, NO_ALARM);
}

void testAverages(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s averaging supports", port.prefix);
    processRecord(PV("aiIntAverage"));           /* forget earlier callbacks */
    // No callback came since the previous processing, so there is nothing to average and the
    // record goes undefined.
    processRecord(PV("aiIntAverage"));
    testAlarm(PV("aiIntAverage"), UDF_ALARM, INVALID_ALARM);
    const int values[] = {1, 2, 4};
    for (int i = 0; i < 3; i++) d->publishInt(d->pInt, values[i]);
    processRecord(PV("aiIntAverage"));
    testLong(PV("aiIntAverage.RVAL"), 2);      /* 7 / 3 */
    testAlarm(PV("aiIntAverage"), NO_ALARM, NO_ALARM);
    // Processing also restarts the sum: 11 / 2 = 5.5 gives 6, whereas carrying over the earlier
    // three values would give 18 / 5 = 3.6, or 4.
    d->publishInt(d->pInt, 5);
    d->publishInt(d->pInt, 6);
    processRecord(PV("aiIntAverage"));
    testLong(PV("aiIntAverage.RVAL"), 6);      /* 5.5 rounds away from zero */
    // Adding 0.5 and rounding down, or plain truncation, would give -5 for -5.5.
    d->publishInt(d->pInt, -5);
    d->publishInt(d->pInt, -6);
    processRecord(PV("aiIntAverage"));
    testLong(PV("aiIntAverage.RVAL"), -6);

    testDiag("%s I/O Intr average of every SVAL (2) callbacks", port.prefix);
    /* Earlier tests left half a pair or none; close it so that the next pair starts empty. */
    long count = getLong(PV("aiIntAverageIntrCount"));
    d->publishInt(d->pInt, 1);
    testSyncCallback();
    // If the count did not move, the 1 only opened a pair and the 2 closes it. The callbacks must
    // have drained before the count is read, or a finished pair could look open.
    if (getLong(PV("aiIntAverageIntrCount")) == count) {
        d->publishInt(d->pInt, 2);
        testSyncCallback();
    }
    count = getLong(PV("aiIntAverageIntrCount"));
    // 10 and 20 make the average 15; 30 opens the next pair and must not show yet.
    d->publishInt(d->pInt, 10);
    d->publishInt(d->pInt, 20);
    d->publishInt(d->pInt, 30);
    testSyncCallback();
    testLong(PV("aiIntAverageIntr.RVAL"), 15);
    testOk(getLong(PV("aiIntAverageIntrCount")) == count + 1, "one average of two callbacks so far");

    // Processing once discards the doubles collected from earlier tests, so that only 1 and 2 are
    // averaged.
    processRecord(PV("aiFloatAverage"));
    d->publishDouble(d->pFloat, 1.0);
    d->publishDouble(d->pFloat, 2.0);
    processRecord(PV("aiFloatAverage"));
    testDouble(PV("aiFloatAverage.VAL"), 1.5);
}
