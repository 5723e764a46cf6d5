/* arrayTests.cpp: the waveform supports of the array interfaces and the time series. */
#define USE_TYPED_RSET
#include <alarm.h>
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsUnitTest.h>

#include "devEpicsTest.h"
#include "testSupport.h"

// Exercises waveform records bound to the array interfaces and to the time series. Driver data is
// published or put through a record, the record is processed or its callbacks are awaited, and
// then elements, NORD and alarms are compared. Both tests change the driver and the records step
// by step, so each step starts from the state the one before it left. PV() needs a local variable
// called port.
#define PV(name) pvName(port.prefix, name)

// Consecutive numbers make a lost or shifted element visible: values(3, 20) is 20, 21, 22.
static std::vector<double> values(int n, double first)
{
    std::vector<double> v;
    for (int i = 0; i < n; i++) v.push_back(first + i);
    return v;
}

void testArrays(const TestPort &port)
{
    scriptedPort *d = port.driver;
    struct {
        const char *type;
        int param;
    } kinds[] = {{"i8", d->pI8}, {"i16", d->pI16}, {"i32", d->pI32}, {"f32", d->pF32}, {"f64", d->pF64}};

    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; k++) {
        std::string in = std::string(kinds[k].type) + "In";
        std::string out = std::string(kinds[k].type) + "Out";
        testDiag("%s %s arrays shorter and longer than NELM (4)", port.prefix, kinds[k].type);
        d->publishArray(kinds[k].param, values(2, 1));
        processRecord(PV(in.c_str()));
        testArray(PV(in.c_str()), values(2, 1));
        // Of 10..15 only 10..13 fit. A read by processing cuts the array without an alarm, unlike
        // the callback case below.
        d->publishArray(kinds[k].param, values(6, 10));
        processRecord(PV(in.c_str()));
        testArray(PV(in.c_str()), values(4, 10));
        testAlarm(PV(in.c_str()), NO_ALARM, NO_ALARM);

        putArray(PV(out.c_str()), values(3, 20));
        // The vectors are compared with their lengths, so a write padded to NELM would fail.
        testOk(d->arrayValue(kinds[k].param) == values(3, 20), "%s%s wrote NORD (3) elements",
               port.prefix, out.c_str());
    }

    testDiag("%s I/O Intr arrays: copied up to NELM, longer data flagged", port.prefix);
    d->publishArray(d->pF64, values(3, 5));
    // The callback processes the record in another thread, so the queue has to drain before the
    // record is read.
    testSyncCallback();
    testArray(PV("f64Intr"), values(3, 5));
    testAlarm(PV("f64Intr"), NO_ALARM, NO_ALARM);
    d->publishArray(d->pF64, values(7, 1));
    testSyncCallback();
    testArray(PV("f64Intr"), values(4, 1));
    testAlarm(PV("f64Intr"), HW_LIMIT_ALARM, INVALID_ALARM);
    // A shorter array has to bring NORD down to 1 and clear the alarm of the previous one.
    d->publishArray(d->pF64, values(1, 9));
    testSyncCallback();
    testArray(PV("f64Intr"), values(1, 9));
    testAlarm(PV("f64Intr"), NO_ALARM, NO_ALARM);
}

void testTimeSeries(const TestPort &port)
{
    scriptedPort *d = port.driver;
    testDiag("%s time series collect callbacks while armed", port.prefix);
    // Arming with 1 erases the series: BUSY rises, RARM falls back to 0 and NORD is 0.
    putLong(PV("i32Series.RARM"), 1);
    testLong(PV("i32Series.BUSY"), 1);
    testLong(PV("i32Series.RARM"), 0);
    testLong(PV("i32Series.NORD"), 0);
    d->publishInt(d->pInt, 11);
    d->publishInt(d->pInt, 12);
    processRecord(PV("i32Series"));
    testArray(PV("i32Series"), values(2, 11));
    d->publishInt(d->pInt, 13);
    // The third callback fills the series and BUSY drops without any put, so it is polled.
    testOk(waitForLong(PV("i32Series.BUSY"), 0), "full after NELM callbacks");
    testArray(PV("i32Series"), values(3, 11));
    d->publishInt(d->pInt, 14);                 /* not armed: ignored */
    processRecord(PV("i32Series"));
    testArray(PV("i32Series"), values(3, 11));

    putLong(PV("f64Series.RARM"), 1);
    d->publishDouble(d->pFloat, 100.0);
    putLong(PV("f64Series.RARM"), 2);           /* stop */
    testLong(PV("f64Series.BUSY"), 0);
    d->publishDouble(d->pFloat, 101.0);
    // 101 arrived while stopped and is missing, while 100 survives because 3 does not erase. The
    // series is not yet full, so BUSY stays 1.
    putLong(PV("f64Series.RARM"), 3);           /* continue without erasing */
    d->publishDouble(d->pFloat, 102.0);
    processRecord(PV("f64Series"));
    std::vector<double> expect;
    expect.push_back(100.0);
    expect.push_back(102.0);
    testArray(PV("f64Series"), expect);
    testLong(PV("f64Series.BUSY"), 1);
}
