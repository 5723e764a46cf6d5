/* testSupport.cpp: helpers of the device-support tests. */
#define USE_TYPED_RSET
#include <math.h>
#include <string.h>
#include <list>

#include <dbAccess.h>
#include <dbUnitTest.h>
#include <errlog.h>
#include <epicsMutex.h>
#include <epicsGuard.h>
#include <epicsStdio.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>

#include "testSupport.h"

// Gives the tests synchronous puts, gets and checks on a running IOC, and a searchable copy of the
// error log. Each put goes through put(), which calls settle() to wait until the record is no
// longer active and queued callbacks have run, so a check can follow at once. Reads go through
// getField(), and the test functions compare what it delivers. captureErrlog() must be called
// before errlogMentions(), as it creates the lock both sides share.
void settle(const char *record)
{
    dbCommon *prec = testdbRecordPtr(record);
    // Waits about 5 s at most (500 * 0.01 s) and then carries on, leaving it to the checks that
    // follow to fail. The lock is released between looks so that the record can complete.
    for (int i = 0; i < 500; i++) {
        dbScanLock(prec);
        bool busy = prec->pact != 0;
        dbScanUnlock(prec);
        if (!busy) break;
        epicsThreadSleep(0.01);
    }
    testSyncCallback();
}

static std::string recordOf(const char *pv)
{
    std::string name(pv);
    // Without a dot find() returns npos and the whole name is kept; "S:aoInt.VAL" gives "S:aoInt".
    return name.substr(0, name.find('.'));
}

/* A put as a client makes it; the status of the processing it causes is not the put's
 * concern (a failed read or write shows in the record's alarm). */
static void put(const char *pv, short type, const void *value, long count)
{
    DBADDR addr;
    if (dbNameToAddr(pv, &addr)) {
        testFail("no PV %s", pv);
        return;
    }
    dbPutField(&addr, type, value, count);
    settle(recordOf(pv).c_str());
}

void processRecord(const char *record)
{
    epicsInt32 one = 1;
    put((std::string(record) + ".PROC").c_str(), DBR_LONG, &one, 1);
}

void putLong(const char *pv, long value)
{
    epicsInt32 v = (epicsInt32)value;
    put(pv, DBR_LONG, &v, 1);
}

void putDouble(const char *pv, double value)
{
    put(pv, DBR_DOUBLE, &value, 1);
}

void putArray(const char *pv, const std::vector<double> &values)
{
    // The vector must hold at least one element, because the address of the first is taken.
    put(pv, DBR_DOUBLE, &values[0], (long)values.size());
}

// On entry count is the number of elements wanted, on return the number delivered.
static long getField(const char *pv, short type, void *value, long *count)
{
    DBADDR addr;
    if (dbNameToAddr(pv, &addr)) {
        testFail("no PV %s", pv);
        return -1;
    }
    dbScanLock(addr.precord);
    long status = dbGetField(&addr, type, value, 0, count, 0);
    dbScanUnlock(addr.precord);
    return status;
}

long getLong(const char *pv)
{
    // This 0 is what the caller gets if the PV does not exist, alongside the failed test.
    epicsInt32 v = 0;
    long n = 1;
    getField(pv, DBR_LONG, &v, &n);
    return v;
}

double getDouble(const char *pv)
{
    epicsFloat64 v = 0;
    long n = 1;
    getField(pv, DBR_DOUBLE, &v, &n);
    return v;
}

std::vector<double> getArray(const char *pv, long count)
{
    // At least one element is allocated so that &v[0] exists even for a count of 0; resize() then
    // trims to what was delivered.
    std::vector<double> v(count ? count : 1);
    long n = count;
    getField(pv, DBR_DOUBLE, &v[0], &n);
    v.resize(n);
    return v;
}

bool waitForLong(const char *pv, long value)
{
    for (int i = 0; i < 500; i++) {
        if (getLong(pv) == value) return true;
        epicsThreadSleep(0.01);
    }
    return false;
}

void testLong(const char *pv, long expected)
{
    long v = getLong(pv);
    testOk(v == expected, "%s == %ld (is %ld)", pv, expected, v);
}

void testDouble(const char *pv, double expected)
{
    double v = getDouble(pv);
    // The tolerance grows with the expected value, and the added 1 keeps it above zero when 0 is
    // expected.
    testOk(fabs(v - expected) <= 1e-9 * (1 + fabs(expected)), "%s == %g (is %g)", pv, expected, v);
}

void testArray(const char *pv, const std::vector<double> &expected)
{
    std::string nord = recordOf(pv) + ".NORD";
    long n = getLong(nord.c_str());
    // Only the expected number of elements is fetched, so a longer array shows up through NORD
    // alone.
    std::vector<double> v = getArray(pv, (long)expected.size());
    bool same = n == (long)expected.size() && v == expected;
    std::string shown;
    for (size_t i = 0; i < v.size(); i++) {
        char item[32];
        epicsSnprintf(item, sizeof item, "%s%g", i ? " " : "", v[i]);
        shown += item;
    }
    testOk(same, "%s holds %lu elements as expected (NORD %ld: %s)", pv,
           (unsigned long)expected.size(), n, shown.c_str());
}

void testAlarm(const char *record, int stat, int sevr)
{
    std::string r(record);
    long s = getLong((r + ".STAT").c_str());
    long v = getLong((r + ".SEVR").c_str());
    testOk(s == stat && v == sevr, "%s alarm %d/%d (is %ld/%ld)", record, stat, sevr, s, v);
}

static epicsMutex *logLock;
static std::list<std::string> logLines;

static void listener(void *, const char *message)
{
    epicsGuard<epicsMutex> g(*logLock);
    logLines.push_back(message);
}

void captureErrlog()
{
    // The lock must exist before the listener is registered, since a message may arrive right
    // away.
    logLock = new epicsMutex;
    errlogAddListener(listener, 0);
}

int errlogMentions(const char *text)
{
    // Flushing delivers pending messages to listener(), which takes logLock; holding the lock
    // during the flush could deadlock.
    errlogFlush();
    epicsGuard<epicsMutex> g(*logLock);
    int n = 0;
    for (std::list<std::string>::const_iterator i = logLines.begin(); i != logLines.end(); ++i)
        if (i->find(text) != std::string::npos) n++;
    return n;
}

const char *pvName(const char *prefix, const char *name)
{
    // The elements of a list do not move when more are added, so every pointer handed out stays
    // valid. Names are never removed.
    static std::list<std::string> names;
    names.push_back(std::string(prefix) + name);
    return names.back().c_str();
}
