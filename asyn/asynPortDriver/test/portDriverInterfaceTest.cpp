/* A port driver reached as device support reaches it: through asynDrvUser and the value
 * interfaces, on a can-block port with several addresses and on a synchronous one. */
#include <string.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include <asynInt32SyncIO.h>

#include "fixturePortDriver.h"
#include "portClient.h"

namespace {

bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

void testBinding(const char *port)
{
    testDiag("%s: binding by drvInfo", port);
    portClient exact(port, 0, P_Float64String);
    portClient anyCase(port, 0, "float64_value");
    portClient unknown(port, 0, "NO_SUCH_PARAM");
    testOk1(exact.bindStatus == asynSuccess);
    // Equal reasons show that both spellings found the same parameter, not merely that both were
    // accepted.
    testOk(anyCase.bindStatus == asynSuccess && anyCase.pasynUser->reason == exact.pasynUser->reason,
           "drvInfo is matched whatever its case");
    testOk(unknown.bindStatus == asynParamNotFound && contains(unknown.errorMessage(), "cannot find parameter"),
           "an unknown drvInfo: asynParamNotFound, \"%s\"", unknown.errorMessage());
    void *drvPvt = 0;
    asynDrvUser *drvUser = unknown.table<asynDrvUser>(asynDrvUserType, &drvPvt);
    // Called directly on the table, because the portClient constructor skips create() when drvInfo
    // is null. The client whose binding failed serves here, as it is still connected.
    testOk(drvUser->create(drvPvt, unknown.pasynUser, 0, 0, 0) == asynParamNotFound, "no drvInfo at all");
}

// Needs parameters that nobody has set at this address, since the first check expects an undefined
// value. It leaves -12 in the Int32 parameter, which testRequestErrors() reads back at address 0.
void testScalars(const char *port, int addr)
{
    testDiag("%s: scalar and string values at address %d", port, addr);
    portClient i32(port, addr, P_Int32String), bits(port, addr, P_UInt32String);
    portClient f64(port, addr, P_Float64String), oct(port, addr, P_OctetString);
    // 99 is a marker: it must survive the first read, which shows that an undefined parameter
    // leaves the caller's variable alone.
    epicsInt32 i = 99;
    epicsUInt32 u = 0;
    epicsFloat64 f = 0;
    testOk(i32.readInt32(&i) == asynParamUndefined && i == 99 && contains(i32.errorMessage(), "undefined"),
           "a read before any write: asynParamUndefined, \"%s\"", i32.errorMessage());
    testOk1(i32.writeInt32(-12) == asynSuccess && i32.readInt32(&i) == asynSuccess && i == -12);
    // Only the bits in the write mask are stored: 0xFF written through 0x0F reads back as 0x0F,
    // even though the read asks for all of 0xFF.
    testOk1(bits.writeDigital(0xFF, 0x0F) == asynSuccess && bits.readDigital(&u, 0xFF) == asynSuccess && u == 0x0F);
    testOk1(f64.writeFloat64(2.5) == asynSuccess && f64.readFloat64(&f) == asynSuccess && f == 2.5);

    char text[16] = "";
    size_t n = 0;
    int eom = 0;
    testOk1(oct.writeOctet("hello", 5, &n) == asynSuccess && n == 5);
    // n is 6 for "hello": five characters and the terminator.
    testOk(oct.readOctet(text, sizeof text, &n, &eom) == asynSuccess && strcmp(text, "hello") == 0 && n == 6 &&
           eom == ASYN_EOM_END, "a read returns the string with its terminator counted, end of message");
    // With room for 3 the result is 'h', 'e' and the terminator, and n counts all three.
    testOk(oct.readOctet(text, 3, &n, &eom) == asynSuccess && strcmp(text, "he") == 0 && n == 3,
           "a short buffer gets a terminated prefix");
    testOk(pasynInt32SyncIO->writeOnce(port, addr, 77, 1.0, P_Int32String) == asynSuccess &&
           pasynInt32SyncIO->readOnce(port, addr, &i, 1.0, P_Int32String) == asynSuccess && i == 77,
           "synchronous I/O through the port's queue");
    // The synchronous write left 77 in the parameter. This puts back the -12 that
    // testRequestErrors() expects.
    i32.writeInt32(-12);
    testOk(oct.writeOctet("abcdef", 3, &n) == asynSuccess && oct.readOctet(text, sizeof text, &n, &eom) == asynSuccess &&
           strcmp(text, "abc") == 0, "a write takes only the characters it is given");
}

// Must follow testScalars() at address 0, because the read under asynTimeout below expects the -12
// stored there.
void testRequestErrors(const char *port, fixturePortDriver *d)
{
    testDiag("%s: requests the driver must refuse", port);
    portClient wrongType(port, 0, P_Float64String), badIndex(port, 0, 0);
    // This client was made without a drvInfo, so its reason is free to be set by hand to an index
    // that no parameter has.
    badIndex.pasynUser->reason = 1000;
    epicsInt32 i;
    testOk(wrongType.writeInt32(1) == asynParamWrongType && contains(wrongType.errorMessage(), P_Float64String),
           "an Int32 write to a Float64 parameter fails: \"%s\"", wrongType.errorMessage());
    testOk1(wrongType.readInt32(&i) == asynParamWrongType);
    testOk(badIndex.readInt32(&i) == asynParamBadIndex && contains(badIndex.errorMessage(), "1000"),
           "reason 1000: asynParamBadIndex, \"%s\"", badIndex.errorMessage());

    portClient i16(port, 0, P_Int16ArrayString);
    void *drvPvt = 0;
    asynInt16Array *array = i16.table<asynInt16Array>(asynInt16ArrayType, &drvPvt);
    epicsInt16 values[4];
    size_t nIn = 0;
    testOk(array && array->read(drvPvt, i16.pasynUser, values, 4, &nIn) == asynError &&
           contains(i16.errorMessage(), "not implemented"), "an array the driver does not serve: \"%s\"",
           i16.errorMessage());

    // These setters name no list and the client below uses address 0, so both must mean the same
    // parameter list for the checks to hold.
    d->setParamStatus(d->P_Int32, asynTimeout);
    d->setParamAlarmStatus(d->P_Int32, 3);
    d->setParamAlarmSeverity(d->P_Int32, 2);
    epicsTimeStamp stamp = {1000, 500};
    d->setTimeStamp(&stamp);
    portClient i32(port, 0, P_Int32String);
    i = 0;
    // The value is delivered along with the failing status: i goes from 0 to -12 although the read
    // returns asynTimeout.
    testOk(i32.readInt32(&i) == asynTimeout && i == -12, "a read returns the parameter's status and value");
    testOk1(i32.pasynUser->alarmStatus == 3 && i32.pasynUser->alarmSeverity == 2);
    testOk1(i32.pasynUser->timestamp.secPastEpoch == 1000 && i32.pasynUser->timestamp.nsec == 500);
    // Without this, later reads of the parameter at address 0 would still return asynTimeout. The
    // alarm status and severity keep their 3 and 2.
    d->setParamStatus(d->P_Int32, asynSuccess);
}

void testArraysAndBounds(const char *port)
{
    testDiag("%s: arrays served by the driver, bounds, EOS, flush", port);
    portClient i8(port, 0, P_Int8ArrayString);
    // One variable serves three interfaces in turn. Each table() call overwrites it, so the calls
    // on an interface have to come before the next lookup.
    void *drvPvt = 0;
    asynInt8Array *array = i8.table<asynInt8Array>(asynInt8ArrayType, &drvPvt);
    epicsInt8 out[3] = {1, 2, 3}, in[8] = {0};
    size_t nIn = 0;
    // The read offers room for 8 elements and must report the 3 that were written.
    testOk(array && array->write(drvPvt, i8.pasynUser, out, 3) == asynSuccess &&
           array->read(drvPvt, i8.pasynUser, in, 8, &nIn) == asynSuccess && nIn == 3 && in[2] == 3,
           "the driver's own array write and read");

    portClient i32(port, 0, P_Int32String);
    asynInt32 *int32 = i32.table<asynInt32>(asynInt32Type, &drvPvt);
    // Both start at -1, so neither expected bound can be there by chance.
    epicsInt32 low = -1, high = -1;
    testOk1(int32->getBounds(drvPvt, i32.pasynUser, &low, &high) == asynSuccess && low == 0 && high == 65535);

    portClient oct(port, 0, P_OctetString);
    asynOctet *octet = oct.table<asynOctet>(asynOctetType, &drvPvt);
    char eos[4] = "";
    int eosLen = -1;
    testOk1(octet->setInputEos(drvPvt, oct.pasynUser, "\r\n", 2) == asynSuccess);
    testOk1(octet->getInputEos(drvPvt, oct.pasynUser, eos, sizeof eos, &eosLen) == asynSuccess && eosLen == 2 &&
            strcmp(eos, "\r\n") == 0);
    // The stored EOS has 2 characters but the buffer holds 1, so the reported length is what was
    // copied, not what is stored.
    testOk(octet->getInputEos(drvPvt, oct.pasynUser, eos, 1, &eosLen) == asynSuccess && eosLen == 1,
           "the EOS is truncated to the buffer");
    testOk1(octet->setOutputEos(drvPvt, oct.pasynUser, "x", -1) == asynError);
    // Reading does not consume the stored string, so a flush that read until nothing was left
    // would never return.
    testOk(octet->flush(drvPvt, oct.pasynUser) == asynSuccess, "flush ends although the stored string never runs dry");
}

// Addresses run from 0 to maxAddr - 1. With maxAddr 4, address 3 binds and 4 is refused; with
// maxAddr 1, address 1 is accepted because the address is ignored.
void testAddresses(const char *port, int maxAddr)
{
    testDiag("%s: addresses", port);
    portClient beyond(port, maxAddr, P_Int32String);
    portClient last(port, maxAddr - 1, P_Int32String);
    testOk1(last.bindStatus == asynSuccess);
    if (maxAddr > 1)
        testOk(beyond.bindStatus == asynError && contains(beyond.errorMessage(), "invalid address"),
               "address maxAddr is refused: \"%s\"", beyond.errorMessage());
    else
        testOk(beyond.bindStatus == asynSuccess, "a port with one address ignores the address");
    int connected = 0;
    pasynManager->isConnected(last.pasynUser, &connected);
    testOk(connected == 1, "the port connected itself");
}

void testReportLevels(const char *port, int maxAddr)
{
    testDiag("%s: report levels", port);
    portClient listener(port, 0, P_Int32String);
    interruptRecord rec;
    // Gives the level 3 report an interrupt user to list.
    listener.listenInt32(&rec);
    std::string level0 = portReport(port, 0), level1 = portReport(port, 1);
    std::string level2 = portReport(port, 2), level3 = portReport(port, 3);
    char lastList[32];
    // With maxAddr 4 this is "Parameter list 3", which must be absent at level 1. With maxAddr 1
    // it is list 0 itself, which level 1 does print, so that part of the check is skipped.
    sprintf(lastList, "Parameter list %d", maxAddr - 1);
    testOk(contains(level0, "Port: ") && !contains(level0, "Parameter list"), "level 0: the port's name only");
    testOk(contains(level1, "Parameter list 0") && contains(level1, P_Int32String) &&
           (maxAddr == 1 || !contains(level1, lastList)), "level 1: the parameters of address 0");
    testOk(contains(level2, lastList) && !contains(level2, "callback client"), "level 2: every address");
    testOk(contains(level3, "callback client"), "level 3: the interrupt users");
    testOk(contains(level1, "EOS"), "the octet interface's EOS is reported");
}

// The order matters: testScalars() needs untouched parameters, and testRequestErrors() needs the
// value it leaves at address 0.
void testPort(const char *port, fixturePortDriver *d)
{
    testBinding(port);
    testScalars(port, 0);
    // With a single address this would be address 0 again, where the parameters are no longer
    // undefined.
    if (d->maxAddr > 1)
        testScalars(port, d->maxAddr - 1);
    testRequestErrors(port, d);
    testArraysAndBounds(port);
    testAddresses(port, d->maxAddr);
    testReportLevels(port, d->maxAddr);
}

} /* namespace */

MAIN(portDriverInterfaceTest)
{
    // A plan of 0 declares no fixed number of tests, which suits a count that depends on maxAddr.
    testPlan(0);
    testPort("IF_BLOCK", new fixturePortDriver("IF_BLOCK", 4, ASYN_CANBLOCK));
    testPort("IF_SYNC", new fixturePortDriver("IF_SYNC", 1, 0));
    return testDone();
}
