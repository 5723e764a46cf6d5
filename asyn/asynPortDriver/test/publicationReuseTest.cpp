/* Publications that follow one another and nest keep their values apart: a user that
 * publishes from its callback, parameters and users added between publications, and strings
 * shorter and longer than the ones published before. */
#include <string>
#include <vector>
#define USE_TYPED_RSET
#include <dbAccess.h>
#include <dbUnitTest.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "fixturePortDriver.h"
#include "portClient.h"

extern "C" int portDriverPublishTestIoc_registerRecordDeviceDriver(struct dbBase *pdbbase);

namespace {

/* An Int32 parameter created after iocInit: under the port's lock, since the port's callback
 * thread may be publishing at that moment */
int createInt32(fixturePortDriver *d, const char *name)
{
    int index = -1;
    d->lock();
    d->createParam(name, asynParamInt32, &index);
    d->unlock();
    return index;
}

/* An interrupt user that sets and publishes another parameter from its callback */
struct publishingUser {
    fixturePortDriver *driver;
    int index;
};

void setAndPublish(void *userPvt, asynUser *, epicsInt32 value)
{
    publishingUser *u = static_cast<publishingUser *>(userPvt);
    u->driver->setIntegerParam(u->index, value * 10);
    u->driver->callParamCallbacks();
}

void testNestedPublication(const char *port, fixturePortDriver *d)
{
    testDiag("a user publishing from its callback");
    int trigger = createInt32(d, "TRIGGER"), nested = createInt32(d, "NESTED"), late = createInt32(d, "LATE");
    portClient triggerClient(port, 0, "TRIGGER"), nestedClient(port, 0, "NESTED");
    portClient float64Client(port, 0, P_Float64String), lateClient(port, 0, "LATE");
    publishingUser user = {d, nested};
    void *drvPvt = 0, *registrarPvt = 0;
    asynInt32 *int32 = triggerClient.table<asynInt32>(asynInt32Type, &drvPvt);
    int32->registerInterruptUser(drvPvt, triggerClient.pasynUser, setAndPublish, &user, &registrarPvt);
    interruptRecord nestedRec, float64Rec, lateRec;
    nestedClient.listenInt32(&nestedRec);
    float64Client.listenFloat64(&float64Rec);
    lateClient.listenInt32(&lateRec);

    d->lock();
    for (int round = 1; round <= 2; round++) {
        d->setIntegerParam(trigger, round);
        d->setDoubleParam(d->P_Float64, round + 0.5);
        d->setParamStatus(d->P_Float64, round == 1 ? asynTimeout : asynSuccess);
        d->setIntegerParam(late, round + 100);
        d->callParamCallbacks();
        testOk(nestedRec.count == round && nestedRec.value == round * 10 && nestedRec.sequence < float64Rec.sequence,
               "round %d: the nested publication goes out within the trigger's delivery", round);
        testOk(float64Rec.count == round && float64Rec.value == round + 0.5 &&
               float64Rec.auxStatus == (round == 1 ? asynTimeout : asynSuccess) &&
               lateRec.count == round && lateRec.value == round + 100 && float64Rec.sequence < lateRec.sequence,
               "round %d: the outer publication goes on with its own values, status and order", round);
    }
    d->unlock();
    int32->cancelInterruptUser(drvPvt, triggerClient.pasynUser, registrarPvt);
}

void testGrowth(const char *port, fixturePortDriver *d)
{
    testDiag("parameters and users added between publications");
    int first = createInt32(d, "GROW_FIRST");
    portClient firstClient(port, 0, "GROW_FIRST");
    interruptRecord firstRec;
    firstClient.listenInt32(&firstRec);
    d->lock();
    d->setIntegerParam(first, 1);
    d->callParamCallbacks();
    d->unlock();

    const int nLater = 50;
    int later = createInt32(d, "GROW_LATER");
    std::vector<portClient *> clients;
    std::vector<interruptRecord> records(nLater);
    for (int i = 0; i < nLater; i++) {
        clients.push_back(new portClient(port, 0, i % 2 ? "GROW_LATER" : "GROW_FIRST"));
        clients.back()->listenInt32(&records[i]);
    }
    d->lock();
    d->setIntegerParam(first, 2);
    d->setIntegerParam(later, 3);
    d->callParamCallbacks();
    d->unlock();
    int right = 0;
    for (int i = 0; i < nLater; i++)
        right += records[i].count == 1 && records[i].value == (i % 2 ? 3 : 2);
    testOk(firstRec.count == 2 && firstRec.value == 2 && right == nLater,
           "every user, old and new, of old and new parameters gets its value (%d of %d new)", right, nLater);
    for (size_t i = 0; i < clients.size(); i++)
        delete clients[i];
}

void testStringLengths(const char *port, fixturePortDriver *d)
{
    testDiag("strings shorter and longer than the last");
    portClient client(port, 0, P_OctetString);
    interruptRecord rec;
    client.listenOctet(&rec);
    const std::string texts[] = {"a", std::string(100, 'x') + "end", "bc", ""};
    d->lock();
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        d->setStringParam(d->P_Octet, texts[i]);
        d->callParamCallbacks();
        testOk(rec.count == (int)i + 1 && rec.text == texts[i] && rec.length == texts[i].size() + 1,
               "a string of %u characters goes out whole and alone", (unsigned)texts[i].size());
    }
    d->unlock();
}

} /* namespace */

MAIN(publicationReuseTest)
{
    testPlan(0);
    testdbPrepare();
    testdbReadDatabase("portDriverPublishTestIoc.dbd", 0, 0);
    portDriverPublishTestIoc_registerRecordDeviceDriver(pdbbase);
    fixturePortDriver *blocking = new fixturePortDriver("REUSE_BLOCK", 1, ASYN_CANBLOCK);
    fixturePortDriver *sync = new fixturePortDriver("REUSE_SYNC", 1, 0);
    testIocInitOk();
    const char *ports[] = {"REUSE_BLOCK", "REUSE_SYNC"};
    fixturePortDriver *drivers[] = {blocking, sync};
    for (int i = 0; i < 2; i++) {
        testNestedPublication(ports[i], drivers[i]);
        testGrowth(ports[i], drivers[i]);
        testStringLengths(ports[i], drivers[i]);
    }
    testIocShutdownOk();
    testdbCleanup();
    return testDone();
}
