/* Figures for asynPortDriver's publication: callParamCallbacks over 16 addresses x 56
 * parameters with and without changes, and one change delivered to 100 interrupt users. */
#include <stdio.h>
#include <vector>
#define USE_TYPED_RSET
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsTime.h>
#include <testMain.h>

#include "fixturePortDriver.h"
#include "portClient.h"

// Generated by the EPICS build from the dbd, so no header declares it.
extern "C" int portDriverPublishTestIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

const int nAddr = 16;
const int nInt32 = 34;     /* extra parameters: with the fixture's 9, 56 in all */
const int nFloat64 = 13;

// Reset just before each loop whose deliveries are reported, so that the time per delivery is
// divided by that loop's calls alone.
long deliveries;

// The callbacks do no more than count, which leaves the cost of delivery itself to be measured.
void countInt32(void *, asynUser *, epicsInt32) { deliveries++; }
void countFloat64(void *, asynUser *, epicsFloat64) { deliveries++; }

/* A user of the parameter named drvInfo at addr, as device support registers one */
void addUser(const char *port, int addr, const char *drvInfo, bool isFloat)
{
    portClient *client = new portClient(port, addr, drvInfo);   /* kept for the whole run */
    void *drvPvt, *registrarPvt;
    if (isFloat) {
        asynFloat64 *t = client->table<asynFloat64>(asynFloat64Type, &drvPvt);
        // The 0 is the user pointer, which the counters ignore. registrarPvt would be needed to
        // cancel the registration; it is dropped because users stay registered until the process
        // ends.
        t->registerInterruptUser(drvPvt, client->pasynUser, countFloat64, 0, &registrarPvt);
    } else {
        asynInt32 *t = client->table<asynInt32>(asynInt32Type, &drvPvt);
        t->registerInterruptUser(drvPvt, client->pasynUser, countInt32, 0, &registrarPvt);
    }
}

double secondsSince(epicsUInt64 start)
{
    // epicsMonotonicGet() counts nanoseconds: a difference of 2500000 gives 0.0025 s.
    return (epicsMonotonicGet() - start) * 1e-9;
}

// A fixture driver with extra parameters. The vectors hold the indexes of those that get users: 35
// Int32 and 14 Float64, the fixture's own first.
struct benchPort {
    fixturePortDriver *driver;
    std::vector<int> int32s, float64s;

    explicit benchPort(const char *name)
    {
        driver = new fixturePortDriver(name, nAddr, ASYN_CANBLOCK);
        int32s.push_back(driver->P_Int32);
        float64s.push_back(driver->P_Float64);
        char paramName[32];
        for (int i = 0; i < nInt32; i++) {
            sprintf(paramName, "BENCH_INT32_%d", i);
            // The element is added first so that createParam() has somewhere to put the index. A
            // later push_back may move the elements, so the pointer is good for this call only.
            int32s.push_back(0);
            driver->createParam(paramName, asynParamInt32, &int32s.back());
        }
        for (int i = 0; i < nFloat64; i++) {
            sprintf(paramName, "BENCH_FLOAT64_%d", i);
            float64s.push_back(0);
            driver->createParam(paramName, asynParamFloat64, &float64s.back());
        }
    }

    // Registers 16 x (35 + 14) = 784 users. The digital and string parameters get none, so they
    // add to the work of publishing but not to the deliveries.
    void addUsersEverywhere(const char *port)
    {
        const char *name;
        for (int addr = 0; addr < nAddr; addr++) {
            for (size_t i = 0; i < int32s.size(); i++) {
                driver->getParamName(int32s[i], &name);
                addUser(port, addr, name, false);
            }
            for (size_t i = 0; i < float64s.size(); i++) {
                driver->getParamName(float64s[i], &name);
                addUser(port, addr, name, true);
            }
        }
    }

    void setAll(int value)
    {
        for (int addr = 0; addr < nAddr; addr++) {
            for (size_t i = 0; i < int32s.size(); i++)
                driver->setIntegerParam(addr, int32s[i], value);
            for (size_t i = 0; i < float64s.size(); i++)
                driver->setDoubleParam(addr, float64s[i], value);
            // Only the low 8 bits are written, so values 256 apart look the same here. The callers
            // count up by one, which changes both these bits and the string below every time.
            driver->setUIntDigitalParam(addr, driver->P_UInt32, value, 0xFF);
            driver->setStringParam(addr, driver->P_Octet, value & 1 ? "odd" : "even");
        }
    }

    void publishAll()
    {
        // The first argument is the parameter list and the second the address whose users are
        // called; here they go together.
        for (int addr = 0; addr < nAddr; addr++)
            driver->callParamCallbacks(addr, addr);
    }
};

void benchPublication()
{
    benchPort port("BENCH_PUB");
    port.addUsersEverywhere("BENCH_PUB");
    int nParams = 0;
    port.driver->getNumParams(&nParams);
    printf("callParamCallbacks over %d addresses x %d parameters, one user per scalar parameter and address "
           "(%d users)\n", nAddr, nParams, nAddr * (int)(port.int32s.size() + port.float64s.size()));

    const int sweeps = 2000;
    // Direct calls do not pass through the interface tables, which would take the lock, so it is
    // held here around all the timed loops.
    port.driver->lock();
    // Publishes the first values before timing starts, so that the idle sweeps find nothing
    // changed.
    port.setAll(0);
    port.publishAll();
    epicsUInt64 start = epicsMonotonicGet();
    for (int n = 0; n < sweeps; n++)
        port.publishAll();
    double idle = secondsSince(start);
    printf("  without changes: %8.3f us per sweep of %d addresses\n", idle / sweeps * 1e6, nAddr);

    const int changedSweeps = 200;
    start = epicsMonotonicGet();
    // Times the setting alone, without publishing, to be subtracted below. It ends at value 200
    // and the next loop goes on from 201, so every set there is still a change.
    for (int n = 0; n < changedSweeps; n++)
        port.setAll(n + 1);
    double setting = secondsSince(start);
    deliveries = 0;
    start = epicsMonotonicGet();
    for (int n = 0; n < changedSweeps; n++) {
        port.setAll(changedSweeps + n + 1);
        port.publishAll();
    }
    // The loop timed both setting and publishing: 50 ms in all with 10 ms of setting leaves 40 ms
    // for publication. One delivery per user and sweep makes 200 x 784 = 156800.
    double changed = secondsSince(start) - setting;
    port.driver->unlock();
    printf("  setting every parameter: %8.3f us per sweep\n", setting / changedSweeps * 1e6);
    printf("  with every parameter changed: %8.3f us per sweep (setting excluded), %ld deliveries, "
           "%.1f ns per delivery\n", changed / changedSweeps * 1e6, deliveries, changed / deliveries * 1e9);
}

void benchDelivery()
{
    const int nUsers = 100;
    fixturePortDriver *driver = new fixturePortDriver("BENCH_USERS", 1, ASYN_CANBLOCK);
    for (int i = 0; i < nUsers; i++)
        addUser("BENCH_USERS", 0, P_Int32String, false);
    const int rounds = 20000;
    deliveries = 0;
    driver->lock();
    epicsUInt64 start = epicsMonotonicGet();
    for (int n = 0; n < rounds; n++) {
        // A new value each round, so each of the 20000 rounds has one change to deliver to the 100
        // users.
        driver->setIntegerParam(driver->P_Int32, n);
        driver->callParamCallbacks();
    }
    double elapsed = secondsSince(start);
    driver->unlock();
    printf("interrupt delivery to %d users of one parameter: %8.3f us per change, %.1f ns per delivery "
           "(%ld deliveries)\n", nUsers, elapsed / rounds * 1e6, elapsed / deliveries * 1e9, deliveries);
}

} /* namespace */

MAIN(asynPortDriverBench)
{
    // The order matters: registration looks up the names that the dbd defines, and initialising
    // the IOC needs both done. No records are loaded; the users are registered directly.
    testdbPrepare();
    testdbReadDatabase("portDriverPublishTestIoc.dbd", 0, 0);
    portDriverPublishTestIoc_registerRecordDeviceDriver(pdbbase);
    testIocInitOk();
    benchPublication();
    benchDelivery();
    testIocShutdownOk();
    testdbCleanup();
    return 0;
}
