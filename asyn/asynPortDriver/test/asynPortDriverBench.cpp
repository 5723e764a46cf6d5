/* Figures for asynPortDriver's publication and interrupt delivery, each in ns and heap
 * allocations (made by any thread) per operation:
 *  - set + callParamCallbacks of one Int32 parameter with one interrupt user;
 *  - a poller's cycle: 5 parameters changed on each of 16 addresses, one user each,
 *    published address by address;
 *  - doCallbacksFloat64Array of 100,000 doubles to one user that copies them, beside a
 *    memcpy of the same bytes;
 *  - a queueRequest round trip through a can-block port's thread;
 * then callParamCallbacks over 16 addresses x 56 parameters with and without changes, and
 * one change delivered to 100 interrupt users.
 * Run it pinned to cores (taskset -c 13,14 ...) and several times. */
#include <stdio.h>
#include <string.h>
#include <vector>
#define USE_TYPED_RSET
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsEvent.h>
#include <epicsTime.h>
#include <testMain.h>

#include "fixturePortDriver.h"
#include "portClient.h"
#include "heapCounter.h"

// Generated by the EPICS build from the dbd, so no header declares it.
extern "C" int portDriverPublishTestIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

const int nAddr = 16;      /* of the multi-address ports, as the board's 16 channels */
// Reset just before each loop whose deliveries are reported, so that the time per delivery is
// divided by that loop's calls alone.
long deliveries;

void countInt32(void *, asynUser *, epicsInt32) { deliveries++; }
void countDigital(void *, asynUser *, epicsUInt32) { deliveries++; }
void countFloat64(void *, asynUser *, epicsFloat64) { deliveries++; }

/* An array user as device support is one: it copies the array into its own buffer */
void copyFloat64Array(void *userPvt, asynUser *, epicsFloat64 *value, size_t nElements)
{
    std::vector<epicsFloat64> &buffer = *static_cast<std::vector<epicsFloat64> *>(userPvt);
    memcpy(&buffer[0], value, nElements * sizeof *value);
    deliveries++;
}

/* A user of the parameter named drvInfo at addr, as device support registers one; the
 * client is kept for the whole run */
void addUser(const char *port, int addr, const char *drvInfo, asynParamType type, void *userPvt = 0)
{
    portClient *client = new portClient(port, addr, drvInfo);
    void *drvPvt = 0, *registrarPvt;
    switch (type) {
    case asynParamFloat64:
        client->table<asynFloat64>(asynFloat64Type, &drvPvt)
            ->registerInterruptUser(drvPvt, client->pasynUser, countFloat64, 0, &registrarPvt);
        break;
    case asynParamUInt32Digital:
        client->table<asynUInt32Digital>(asynUInt32DigitalType, &drvPvt)
            ->registerInterruptUser(drvPvt, client->pasynUser, countDigital, 0, 0xFFFFFFFF, &registrarPvt);
        break;
    case asynParamFloat64Array:
        client->table<asynFloat64Array>(asynFloat64ArrayType, &drvPvt)
            ->registerInterruptUser(drvPvt, client->pasynUser, copyFloat64Array, userPvt, &registrarPvt);
        break;
    default:
        client->table<asynInt32>(asynInt32Type, &drvPvt)
            ->registerInterruptUser(drvPvt, client->pasynUser, countInt32, 0, &registrarPvt);
        break;
    }
}

double secondsSince(epicsUInt64 start)
{
    // epicsMonotonicGet() counts nanoseconds: a difference of 2500000 gives 0.0025 s.
    return (epicsMonotonicGet() - start) * 1e-9;
}

/* ns and heap allocations per operation */
struct figure {
    double ns;
    double allocations;
};

/* op(n) count times, after a few rounds that warm the caches and size what is sized once */
template <typename Operation> figure measure(long count, Operation op)
{
    for (long n = 0; n < 10; n++)
        op(n);
    unsigned long allocationsBefore = heapAllocations();
    epicsUInt64 start = epicsMonotonicGet();
    for (long n = 10; n < count + 10; n++)
        op(n);
    figure f;
    f.ns = secondsSince(start) * 1e9 / count;
    f.allocations = double(heapAllocations() - allocationsBefore) / count;
    return f;
}

void printFigure(const char *operation, const figure &f)
{
    printf("%-72s %10.1f ns %8.2f allocations\n", operation, f.ns, f.allocations);
}

void benchOneParameter()
{
    fixturePortDriver *driver = new fixturePortDriver("BENCH_ONE", 1, ASYN_CANBLOCK);
    addUser("BENCH_ONE", 0, P_Int32String, asynParamInt32);
    driver->lock();
    figure f = measure(5000000, [&](long n) {
        driver->setIntegerParam(driver->P_Int32, (int)n);
        driver->callParamCallbacks();
    });
    driver->unlock();
    printFigure("1 set + callParamCallbacks, one Int32 parameter, one user", f);
}

void benchPollerCycle()
{
    fixturePortDriver *driver = new fixturePortDriver("BENCH_POLL", nAddr, ASYN_CANBLOCK);
    int extra[2];
    driver->createParam("BENCH_FLOAT64_A", asynParamFloat64, &extra[0]);
    driver->createParam("BENCH_FLOAT64_B", asynParamFloat64, &extra[1]);
    const char *const names[] = {P_Int32String, P_UInt32String, P_Float64String, "BENCH_FLOAT64_A",
                                 "BENCH_FLOAT64_B"};
    const asynParamType types[] = {asynParamInt32, asynParamUInt32Digital, asynParamFloat64, asynParamFloat64,
                                   asynParamFloat64};
    for (int addr = 0; addr < nAddr; addr++)
        for (int i = 0; i < 5; i++)
            addUser("BENCH_POLL", addr, names[i], types[i]);
    driver->lock();
    figure f = measure(50000, [&](long n) {
        for (int addr = 0; addr < nAddr; addr++) {
            driver->setIntegerParam(addr, driver->P_Int32, (int)n);
            driver->setUIntDigitalParam(addr, driver->P_UInt32, (epicsUInt32)n, 0xFFFF);
            driver->setDoubleParam(addr, driver->P_Float64, n * 0.5);
            driver->setDoubleParam(addr, extra[0], n * 0.25);
            driver->setDoubleParam(addr, extra[1], n * 0.125);
            driver->callParamCallbacks(addr, addr);
        }
    });
    driver->unlock();
    printFigure("2 poller cycle: 5 parameters x 16 addresses, one user each", f);
}

void benchArray()
{
    const size_t nElements = 100000;
    fixturePortDriver *driver = new fixturePortDriver("BENCH_ARRAY", 1, ASYN_CANBLOCK);
    std::vector<epicsFloat64> data(nElements, 1.5), copy(nElements);
    addUser("BENCH_ARRAY", 0, P_Float64ArrayString, asynParamFloat64Array, &copy);
    const long rounds = 5000;
    figure plain = measure(rounds, [&](long n) {
        data[0] = (double)n;
        memcpy(&copy[0], &data[0], nElements * sizeof data[0]);
    });
    driver->lock();
    figure delivered = measure(rounds, [&](long n) {
        data[0] = (double)n;
        driver->doCallbacksFloat64Array(&data[0], nElements, driver->P_Float64Array, 0);
    });
    driver->unlock();
    printFigure("3 doCallbacksFloat64Array, 100000 doubles, one user copying them", delivered);
    printFigure("  memcpy of the same 800000 bytes", plain);
    printf("  ratio to memcpy: %.2f\n", delivered.ns / plain.ns);
}

void signalDone(asynUser *pasynUser)
{
    epicsEventMustTrigger(static_cast<epicsEventId>(pasynUser->userPvt));
}

void benchQueueRequest()
{
    new fixturePortDriver("BENCH_QUEUE", 1, ASYN_CANBLOCK);
    epicsEventId done = epicsEventMustCreate(epicsEventEmpty);
    asynUser *pasynUser = pasynManager->createAsynUser(signalDone, 0);
    pasynUser->userPvt = done;
    pasynManager->connectDevice(pasynUser, "BENCH_QUEUE", 0);
    figure f = measure(50000, [&](long) {
        pasynManager->queueRequest(pasynUser, asynQueuePriorityMedium, 0.0);
        epicsEventMustWait(done);
    });
    printFigure("4 queueRequest round trip on a can-block port", f);
}

const int nInt32 = 34;     /* extra parameters: with the fixture's 9, 56 in all */
const int nFloat64 = 13;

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

    void addUsersEverywhere(const char *port)
    {
        const char *name;
        for (int addr = 0; addr < nAddr; addr++) {
            for (size_t i = 0; i < int32s.size(); i++) {
                driver->getParamName(int32s[i], &name);
                addUser(port, addr, name, asynParamInt32);
            }
            for (size_t i = 0; i < float64s.size(); i++) {
                driver->getParamName(float64s[i], &name);
                addUser(port, addr, name, asynParamFloat64);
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
        addUser("BENCH_USERS", 0, P_Int32String, asynParamInt32);
    const int rounds = 20000;
    deliveries = 0;
    driver->lock();
    epicsUInt64 start = epicsMonotonicGet();
    for (int n = 0; n < rounds; n++) {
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
    testdbPrepare();
    testdbReadDatabase("portDriverPublishTestIoc.dbd", 0, 0);
    portDriverPublishTestIoc_registerRecordDeviceDriver(pdbbase);
    testIocInitOk();
    benchOneParameter();
    benchPollerCycle();
    benchArray();
    benchQueueRequest();
    benchPublication();
    benchDelivery();
    testIocShutdownOk();
    testdbCleanup();
    return 0;
}
