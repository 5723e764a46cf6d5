#include <stdio.h>
#include <string.h>
#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsGuard.h>

#include "portClient.h"

// The status and alarm fields start at -1, so a record that received nothing cannot pass for one
// that received asynSuccess or alarm 0.
interruptRecord::interruptRecord()
    : count(0), sequence(0), value(0), length(0), eomReason(0), auxStatus(-1), alarmStatus(-1), alarmSeverity(-1),
      delivered(epicsEventMustCreate(epicsEventEmpty))
{
    timeStamp.secPastEpoch = timeStamp.nsec = 0;
}

interruptRecord::~interruptRecord()
{
    epicsEventDestroy(delivered);
}

// The event is binary: a delivery made before the call ends the wait at once, and two such
// deliveries count as one. The result is false after 5 seconds without a delivery.
bool interruptRecord::waitDelivered()
{
    return epicsEventWaitWithTimeout(delivered, 5.0) == epicsEventWaitOK;
}

/* One sequence for every port's callback thread */
static int nextSequence()
{
    static epicsMutex lock;
    static int deliveries;
    epicsGuard<epicsMutex> guard(lock);
    return ++deliveries;
}

static void record(void *userPvt, asynUser *pasynUser, double value, size_t length)
{
    interruptRecord *r = static_cast<interruptRecord *>(userPvt);
    r->count++;
    r->sequence = nextSequence();
    r->value = value;
    r->length = length;
    r->auxStatus = pasynUser->auxStatus;
    r->alarmStatus = pasynUser->alarmStatus;
    r->alarmSeverity = pasynUser->alarmSeverity;
    r->timeStamp = pasynUser->timestamp;
    epicsEventSignal(r->delivered);
}

static void onInt32(void *userPvt, asynUser *pasynUser, epicsInt32 data) { record(userPvt, pasynUser, data, 1); }
static void onDigital(void *userPvt, asynUser *pasynUser, epicsUInt32 data) { record(userPvt, pasynUser, data, 1); }
static void onFloat64(void *userPvt, asynUser *pasynUser, epicsFloat64 data) { record(userPvt, pasynUser, data, 1); }

static void onOctet(void *userPvt, asynUser *pasynUser, char *data, size_t numchars, int eomReason)
{
    interruptRecord *r = static_cast<interruptRecord *>(userPvt);
    // numchars may count the terminator, which must stay out of text: "abc" with numchars 4 gives
    // a text of 3 characters and a length of 4. Text and eomReason are set before record(),
    // because record() signals the delivery.
    r->text.assign(data, strnlen(data, numchars));
    r->eomReason = eomReason;
    record(userPvt, pasynUser, 0, numchars);
}

template <typename T> static void onArray(void *userPvt, asynUser *pasynUser, T *data, size_t n)
{
    // An empty array records the value 0 and data is not read.
    record(userPvt, pasynUser, n ? (double)data[0] : 0, n);
}

portClient::portClient(const char *portName, int addr, const char *drvInfo) : bindStatus(asynSuccess)
{
    pasynUser = pasynManager->createAsynUser(0, 0);
    pasynUser->timeout = 1.0;
    pasynManager->connectDevice(pasynUser, portName, addr);
    void *drvPvt = 0;
    asynDrvUser *drvUser = table<asynDrvUser>(asynDrvUserType, &drvPvt);
    // A failed binding leaves the client connected, so a caller can still read the error message
    // and use the interfaces.
    if (drvInfo)
        bindStatus = drvUser ? drvUser->create(drvPvt, pasynUser, drvInfo, 0, 0) : asynError;
}

portClient::~portClient()
{
    for (size_t i = 0; i < listeners.size(); i++)
        listeners[i].cancel(listeners[i].drvPvt, pasynUser, listeners[i].registrarPvt);
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
}

asynStatus portClient::writeInt32(epicsInt32 value)
{
    return call(asynInt32Type, &asynInt32::write, value);
}

asynStatus portClient::readInt32(epicsInt32 *value)
{
    return call(asynInt32Type, &asynInt32::read, value);
}

asynStatus portClient::writeDigital(epicsUInt32 value, epicsUInt32 mask)
{
    return call(asynUInt32DigitalType, &asynUInt32Digital::write, value, mask);
}

asynStatus portClient::readDigital(epicsUInt32 *value, epicsUInt32 mask)
{
    return call(asynUInt32DigitalType, &asynUInt32Digital::read, value, mask);
}

asynStatus portClient::writeFloat64(epicsFloat64 value)
{
    return call(asynFloat64Type, &asynFloat64::write, value);
}

asynStatus portClient::readFloat64(epicsFloat64 *value)
{
    return call(asynFloat64Type, &asynFloat64::read, value);
}

asynStatus portClient::writeOctet(const char *data, size_t n, size_t *nOut)
{
    return call(asynOctetType, &asynOctet::write, data, n, nOut);
}

asynStatus portClient::readOctet(char *data, size_t maxChars, size_t *nIn, int *eomReason)
{
    return call(asynOctetType, &asynOctet::read, data, maxChars, nIn, eomReason);
}

template <typename Table, typename Callback, typename... Mask>
asynStatus portClient::listen(const char *interfaceType, Callback callback, interruptRecord *rec, Mask... mask)
{
    listener l;
    Table *t = table<Table>(interfaceType, &l.drvPvt);
    if (!t)
        return asynError;
    // The mask pack is empty except for the digital interface, which takes it between the user
    // pointer and the registrar pointer.
    asynStatus status = t->registerInterruptUser(l.drvPvt, pasynUser, callback, rec, mask..., &l.registrarPvt);
    if (status == asynSuccess) {
        // The tables differ in type but share this cancel signature, so one list can hold the
        // listeners of different interfaces.
        l.cancel = t->cancelInterruptUser;
        listeners.push_back(l);
    }
    return status;
}

asynStatus portClient::listenInt32(interruptRecord *r) { return listen<asynInt32>(asynInt32Type, onInt32, r); }
asynStatus portClient::listenFloat64(interruptRecord *r) { return listen<asynFloat64>(asynFloat64Type, onFloat64, r); }
asynStatus portClient::listenOctet(interruptRecord *r) { return listen<asynOctet>(asynOctetType, onOctet, r); }

asynStatus portClient::listenDigital(interruptRecord *r, epicsUInt32 mask)
{
    return listen<asynUInt32Digital>(asynUInt32DigitalType, onDigital, r, mask);
}

asynStatus portClient::listenInt8Array(interruptRecord *r)
{
    return listen<asynInt8Array>(asynInt8ArrayType, onArray<epicsInt8>, r);
}

asynStatus portClient::listenInt16Array(interruptRecord *r)
{
    return listen<asynInt16Array>(asynInt16ArrayType, onArray<epicsInt16>, r);
}

asynStatus portClient::listenInt32Array(interruptRecord *r)
{
    return listen<asynInt32Array>(asynInt32ArrayType, onArray<epicsInt32>, r);
}

asynStatus portClient::listenFloat32Array(interruptRecord *r)
{
    return listen<asynFloat32Array>(asynFloat32ArrayType, onArray<epicsFloat32>, r);
}

asynStatus portClient::listenFloat64Array(interruptRecord *r)
{
    return listen<asynFloat64Array>(asynFloat64ArrayType, onArray<epicsFloat64>, r);
}

std::string portReport(const char *portName, int details)
{
    // Address -1 connects to the port as a whole, and the null drvInfo skips binding.
    portClient client(portName, -1, 0);
    void *drvPvt = 0;
    asynCommon *common = client.table<asynCommon>(asynCommonType, &drvPvt);
    std::string text;
    FILE *fp = epicsTempFile();
    if (!common || !fp)
        return text;
    common->report(drvPvt, fp, details);
    // The stream was just written and is now read, so it has to be repositioned in between.
    rewind(fp);
    char line[512];
    while (fgets(line, sizeof line, fp))
        text += line;
    fclose(fp);
    return text;
}
