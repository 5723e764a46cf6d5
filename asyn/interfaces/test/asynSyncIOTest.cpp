/* The SyncIO helpers against the fixture port: each family's main paths on a
 * synchronous and a can-block port, bad calls, and the queue timeout of a
 * can-block port held by another thread. */
#include <string.h>
#include <stdio.h>

#include <epicsEvent.h>
#include <epicsThread.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include <asynCommonSyncIO.h>
#include <asynInt32SyncIO.h>
#include <asynUInt32DigitalSyncIO.h>
#include <asynFloat64SyncIO.h>
#include <asynInt8ArraySyncIO.h>
#include <asynInt16ArraySyncIO.h>
#include <asynInt32ArraySyncIO.h>
#include <asynFloat32ArraySyncIO.h>
#include <asynFloat64ArraySyncIO.h>
#include <asynOctetSyncIO.h>
#include <asynOptionSyncIO.h>

#include "fixturePort.h"

namespace {

// Runs the SyncIO helpers against fixture ports and checks each result, both through the helpers'
// own reads and by looking into the fixturePort struct behind the port. The main function creates
// the ports first, then passes their names and structs to the test functions, so the values,
// counters and masks in those structs are state that the tests share. Each family test follows one
// path: connect, transfer, disconnect, then the Once calls, which name the port on each call and
// keep no asynUser. The tests of failing calls, a held port and manual connection come after the
// families. Some checks compare absolute counts or expect an empty buffer, so order matters.
const double timeout = 1.0;

// Accepts a null asynUser and returns false for it, so a connect that left no asynUser shows up as
// a failed test and not as a crash.
bool messageHas(asynUser *pasynUser, const char *text)
{
    return pasynUser && strstr(pasynUser->errorMessage, text) != 0;
}

// Connects with address 1 and "SLOW", so the write and read run with a reason other than 0. The
// Once calls then use address 2 with "VALUE", which keeps the two halves from reading each other's
// data.
void testInt32(const char *port, fixturePort *pport)
{
    testDiag("asynInt32SyncIO on %s", port);
    asynUser *pasynUser = 0;
    testOk1(pasynInt32SyncIO->connect(port, 1, &pasynUser, "SLOW") == asynSuccess);
    testOk(pasynUser->reason == fixtureReasonSlow, "drvInfo sets the reason");
    testOk1(pasynInt32SyncIO->write(pasynUser, 42, timeout) == asynSuccess);
    // Looks into the driver's storage directly. A helper that dropped the address would have put
    // 42 at index 0, and a read through the same helper could not reveal that.
    testOk(pport->int32Value[1] == 42 && pport->int32Value[0] != 42,
           "write reaches the connected address only");
    epicsInt32 value = 0, low = 0, high = 0;
    testOk1(pasynInt32SyncIO->read(pasynUser, &value, timeout) == asynSuccess &&
            value == 42);
    // The driver reports fixed bounds and does not apply them to writes, which is why the 42
    // written above was accepted although it lies outside -10 to 10.
    testOk1(pasynInt32SyncIO->getBounds(pasynUser, &low, &high) == asynSuccess &&
            low == -10 && high == 10);
    // The count is taken just before the disconnect and compared as a difference, because earlier
    // tests on the same port have already raised it.
    int destroyed = pport->drvUserDestroyCount;
    testOk1(pasynInt32SyncIO->disconnect(pasynUser) == asynSuccess);
    testOk(pport->drvUserDestroyCount == destroyed + 1,
           "disconnect destroys the drvUser binding");

    testOk1(pasynInt32SyncIO->writeOnce(port, 2, -7, timeout, "VALUE") == asynSuccess);
    // Clears the 42 left by the earlier read, so that -7 has to come from this readOnce.
    value = 0;
    testOk1(pasynInt32SyncIO->readOnce(port, 2, &value, timeout, "VALUE") == asynSuccess &&
            value == -7);
    testOk1(pasynInt32SyncIO->getBoundsOnce(port, 2, &low, &high, 0) == asynSuccess &&
            high == 10);
}

// Covers the masked transfers and the interrupt masks. Address 0 is used for the connected calls
// and address 3 for the Once calls, so the bits of one half do not show in the other.
void testDigital(const char *port, fixturePort *pport)
{
    testDiag("asynUInt32DigitalSyncIO on %s", port);
    asynUser *pasynUser = 0;
    testOk1(pasynUInt32DigitalSyncIO->connect(port, 0, &pasynUser, "VALUE") == asynSuccess);
    // Sets the stored word to a known start, since the masked writes below keep the bits outside
    // their mask.
    pport->digitalValue[0] = 0;
    testOk1(pasynUInt32DigitalSyncIO->write(pasynUser, 0xFF, 0x0F, timeout) == asynSuccess);
    // The first write stores 0xFF & 0x0F = 0x0F. This one clears only bits 0 and 1, which leaves
    // 0x0C, the value that the full read expects.
    testOk1(pasynUInt32DigitalSyncIO->write(pasynUser, 0x00, 0x03, timeout) == asynSuccess);
    epicsUInt32 value = 0, mask = 0;
    testOk(pasynUInt32DigitalSyncIO->read(pasynUser, &value, 0xFF, timeout) == asynSuccess &&
           value == 0x0C, "masked writes and read give 0x%x", value);
    // The read mask is applied to the result: 0x0C & 0x04 = 0x04.
    testOk1(pasynUInt32DigitalSyncIO->read(pasynUser, &value, 0x04, timeout) == asynSuccess &&
            value == 0x04);
    testOk1(pasynUInt32DigitalSyncIO->setInterrupt(pasynUser, 0x3, interruptOnZeroToOne,
                                                   timeout) == asynSuccess);
    // Asking for both edges returns the union of the rising and falling masks, so 0x3 comes back
    // although only the rising edge was set.
    testOk1(pasynUInt32DigitalSyncIO->getInterrupt(pasynUser, &mask, interruptOnBoth,
                                                   timeout) == asynSuccess && mask == 0x3);
    testOk1(pasynUInt32DigitalSyncIO->clearInterrupt(pasynUser, 0x1, timeout) == asynSuccess);
    // Clearing 0x1 from 0x3 leaves bit 1, hence 0x2.
    testOk1(pasynUInt32DigitalSyncIO->getInterrupt(pasynUser, &mask, interruptOnZeroToOne,
                                                   timeout) == asynSuccess && mask == 0x2);
    testOk1(pasynUInt32DigitalSyncIO->disconnect(pasynUser) == asynSuccess);

    // Address 3 starts at zero from the port's creation, so 0xA5 under mask 0xF0 gives exactly
    // 0xA0 and the low four bits read back as zero.
    testOk1(pasynUInt32DigitalSyncIO->writeOnce(port, 3, 0xA5, 0xF0, timeout, 0) == asynSuccess);
    testOk1(pasynUInt32DigitalSyncIO->readOnce(port, 3, &value, 0xFF, timeout, 0) == asynSuccess &&
            value == 0xA0);
    testOk1(pasynUInt32DigitalSyncIO->setInterruptOnce(port, 3, 0x10, interruptOnOneToZero,
                                                       timeout, 0) == asynSuccess);
    testOk1(pasynUInt32DigitalSyncIO->getInterruptOnce(port, 3, &mask, interruptOnOneToZero,
                                                       timeout, 0) == asynSuccess && mask == 0x10);
    // The falling mask is read from the struct, which shows that the clear reached address 3 in
    // the driver.
    testOk1(pasynUInt32DigitalSyncIO->clearInterruptOnce(port, 3, 0x10, timeout, 0) == asynSuccess &&
            pport->fallingMask[3] == 0);
}

// Both values, 3.25 and -0.5, have exact binary forms, so comparing with == is sound.
void testFloat64(const char *port)
{
    testDiag("asynFloat64SyncIO on %s", port);
    asynUser *pasynUser = 0;
    epicsFloat64 value = 0;
    testOk1(pasynFloat64SyncIO->connect(port, 0, &pasynUser, 0) == asynSuccess);
    testOk1(pasynFloat64SyncIO->write(pasynUser, 3.25, timeout) == asynSuccess);
    testOk1(pasynFloat64SyncIO->read(pasynUser, &value, timeout) == asynSuccess &&
            value == 3.25);
    testOk1(pasynFloat64SyncIO->disconnect(pasynUser) == asynSuccess);
    testOk1(pasynFloat64SyncIO->writeOnce(port, 1, -0.5, timeout, 0) == asynSuccess);
    testOk1(pasynFloat64SyncIO->readOnce(port, 1, &value, timeout, 0) == asynSuccess &&
            value == -0.5);
}

// One body serves the five array helpers, with T as the element type that matches the SyncIO
// table. The driver keeps a single array per address for all the types, so each instantiation
// writes before it reads and never depends on what the previous type left there.
template <class SyncIO, class T>
void testArray(const char *name, SyncIO *psyncIO, const char *port)
{
    testDiag("%s on %s", name, port);
    asynUser *pasynUser = 0;
    // Small whole numbers survive the trip through the driver's array of doubles unchanged in each
    // element type, which lets the test compare with memcmp.
    T out[5] = { 1, 2, 3, 4, 5 };
    // Larger than the five elements written, so nIn must report the stored length and not the room
    // offered.
    T in[8] = { 0 };
    size_t nIn = 0;
    testOk(psyncIO->connect(port, 0, &pasynUser, "VALUE") == asynSuccess,
           "%s connect", name);
    testOk(psyncIO->write(pasynUser, out, 5, timeout) == asynSuccess,
           "%s write", name);
    testOk(psyncIO->read(pasynUser, in, 8, &nIn, timeout) == asynSuccess &&
           nIn == 5 && memcmp(in, out, sizeof out) == 0,
           "%s reads back what was written", name);
    // Five elements are stored and three are asked for, so the caller's size is the limit here.
    // The driver keeps its data on a read, which is why the same array can be read again.
    testOk(psyncIO->read(pasynUser, in, 3, &nIn, timeout) == asynSuccess &&
           nIn == 3, "%s read stops at the caller's size", name);
    // The refusal has to come with a message as well as a status, and the asynUser stays usable
    // for the disconnect that follows.
    testOk(psyncIO->read(pasynUser, in, 8, 0, timeout) == asynError &&
           messageHas(pasynUser, "NULL argument"),
           "%s read with nIn NULL is refused", name);
    testOk(psyncIO->disconnect(pasynUser) == asynSuccess, "%s disconnect", name);
    // The earlier reads left 1 in in[0], so finding 9 there proves that readOnce delivered new
    // data. Only two elements are written, which also shows that the stored length at address 1 is
    // 2.
    out[0] = 9;
    testOk(psyncIO->writeOnce(port, 1, out, 2, timeout, 0) == asynSuccess &&
           psyncIO->readOnce(port, 1, in, 8, &nIn, timeout, 0) == asynSuccess &&
           nIn == 2 && in[0] == 9 && in[1] == 2, "%s writeOnce/readOnce", name);
}

// The fixture returns written bytes as input from one buffer per port, so each step depends on
// what the previous one left unread.
void testOctet(const char *port, fixturePort *pport)
{
    testDiag("asynOctetSyncIO on %s", port);
    asynUser *pasynUser = 0;
    char buffer[16];
    size_t nOut = 0, nIn = 0;
    int eom = 0;
    testOk1(pasynOctetSyncIO->connect(port, 0, &pasynUser, 0) == asynSuccess);
    testOk1(pasynOctetSyncIO->write(pasynUser, "hello", 5, timeout, &nOut) == asynSuccess &&
            nOut == 5);
    // Fills the buffer with a nonzero byte, so the terminator checked below must have been stored
    // by the read. The driver copies only the data bytes and adds no zero itself.
    memset(buffer, 'x', sizeof buffer);
    // Five bytes arrive in a 16-byte buffer, so the read ends because the input ran out
    // (ASYN_EOM_END) and not because the count was reached.
    testOk1(pasynOctetSyncIO->read(pasynUser, buffer, sizeof buffer, timeout, &nIn,
                                   &eom) == asynSuccess && nIn == 5 && eom == ASYN_EOM_END);
    testOk(strcmp(buffer, "hello") == 0, "read reply is terminated: \"%s\"", buffer);

    // Passing 0 for the transferred count checks that a caller may leave it out.
    testOk1(pasynOctetSyncIO->write(pasynUser, "abcdef", 6, timeout, 0) == asynSuccess);
    memset(buffer, 'x', sizeof buffer);
    // Three of the six bytes fill the given size exactly, so the reason is ASYN_EOM_CNT. The bytes
    // "def" stay queued in the driver for the writeRead below.
    testOk1(pasynOctetSyncIO->read(pasynUser, buffer, 3, timeout, &nIn, &eom) == asynSuccess &&
            nIn == 3 && eom == ASYN_EOM_CNT);
    // With the size given as 3 there is no room for a terminator, so the fourth byte must still be
    // the 'x' from memset.
    testOk(memcmp(buffer, "abcx", 4) == 0, "a full read writes nothing past the buffer");

    int flushes = pport->flushCount;
    // Without the flush, the reply would be the leftover "def" followed by "ping". Getting exactly
    // "ping" shows that the flush came before the write.
    testOk1(pasynOctetSyncIO->writeRead(pasynUser, "ping", 4, buffer, sizeof buffer,
                                        timeout, &nOut, &nIn, &eom) == asynSuccess);
    testOk(pport->flushCount == flushes + 1 && strcmp(buffer, "ping") == 0 && nOut == 4,
           "writeRead flushes the stale input, then writes and reads");
    testOk1(pasynOctetSyncIO->flush(pasynUser) == asynSuccess &&
            pport->flushCount == flushes + 2);

    char eos[8];
    int eosLen = 0;
    // The fixture stores the EOS but does not look for it when reading, so the settings made here
    // do not change the transfers further down.
    testOk1(pasynOctetSyncIO->setInputEos(pasynUser, "\r\n", 2) == asynSuccess);
    testOk1(pasynOctetSyncIO->getInputEos(pasynUser, eos, sizeof eos, &eosLen) == asynSuccess &&
            eosLen == 2 && memcmp(eos, "\r\n", 2) == 0);
    // The driver takes at most two EOS characters, so three are refused and its message must reach
    // the caller's asynUser.
    testOk(pasynOctetSyncIO->setInputEos(pasynUser, "abc", 3) == asynError &&
           messageHas(pasynUser, "EOS length"), "driver errors are returned");
    testOk1(pasynOctetSyncIO->setOutputEos(pasynUser, "\n", 1) == asynSuccess);
    testOk1(pasynOctetSyncIO->getOutputEos(pasynUser, eos, sizeof eos, &eosLen) == asynSuccess &&
            eosLen == 1 && eos[0] == '\n');
    testOk1(pasynOctetSyncIO->disconnect(pasynUser) == asynSuccess);

    // The write and the read are separate Once calls with no asynUser in common. The bytes survive
    // between them because they belong to the port.
    testOk1(pasynOctetSyncIO->writeOnce(port, 0, "once", 4, timeout, &nOut, 0) == asynSuccess);
    testOk1(pasynOctetSyncIO->readOnce(port, 0, buffer, sizeof buffer, timeout, &nIn, &eom,
                                       0) == asynSuccess && strcmp(buffer, "once") == 0);
    testOk1(pasynOctetSyncIO->writeReadOnce(port, 0, "wr", 2, buffer, sizeof buffer,
                                            timeout, &nOut, &nIn, &eom, 0) == asynSuccess &&
            strcmp(buffer, "wr") == 0);
    testOk1(pasynOctetSyncIO->flushOnce(port, 0, 0) == asynSuccess);
    testOk1(pasynOctetSyncIO->setInputEosOnce(port, 0, "\r", 1, 0) == asynSuccess);
    testOk1(pasynOctetSyncIO->getInputEosOnce(port, 0, eos, sizeof eos, &eosLen, 0) == asynSuccess &&
            eosLen == 1 && eos[0] == '\r');
    // A length of 0 is valid and means no EOS, and the get must then report 0 rather than the "\n"
    // set earlier.
    testOk1(pasynOctetSyncIO->setOutputEosOnce(port, 0, "", 0, 0) == asynSuccess);
    testOk1(pasynOctetSyncIO->getOutputEosOnce(port, 0, eos, sizeof eos, &eosLen, 0) == asynSuccess &&
            eosLen == 0);
}

// Only the "baud" key exists in the fixture, so "parity" takes the driver's error path. The second
// value, "19200", differs from the first so that the Once read cannot pass on the old setting.
void testOption(const char *port)
{
    testDiag("asynOptionSyncIO on %s", port);
    asynUser *pasynUser = 0;
    char value[32];
    testOk1(pasynOptionSyncIO->connect(port, 0, &pasynUser, 0) == asynSuccess);
    testOk1(pasynOptionSyncIO->setOption(pasynUser, "baud", "9600", timeout) == asynSuccess);
    testOk1(pasynOptionSyncIO->getOption(pasynUser, "baud", value, sizeof value,
                                         timeout) == asynSuccess && strcmp(value, "9600") == 0);
    testOk(pasynOptionSyncIO->setOption(pasynUser, "parity", "none", timeout) == asynError &&
           messageHas(pasynUser, "unknown option parity"), "unknown option is refused");
    testOk1(pasynOptionSyncIO->disconnect(pasynUser) == asynSuccess);
    testOk1(pasynOptionSyncIO->setOptionOnce(port, 0, "baud", "19200", timeout, 0) == asynSuccess);
    testOk1(pasynOptionSyncIO->getOptionOnce(port, 0, "baud", value, sizeof value, timeout,
                                             0) == asynSuccess && strcmp(value, "19200") == 0);
}

// Runs the whole set on one port and is called once for the synchronous port and once for the
// can-block one. The struct must belong to the named port, since the tests compare the two.
void testFamilies(const char *port, fixturePort *pport)
{
    testInt32(port, pport);
    testDigital(port, pport);
    testFloat64(port);
    testArray<asynInt8ArraySyncIO, epicsInt8>("asynInt8ArraySyncIO", pasynInt8ArraySyncIO, port);
    testArray<asynInt16ArraySyncIO, epicsInt16>("asynInt16ArraySyncIO", pasynInt16ArraySyncIO, port);
    testArray<asynInt32ArraySyncIO, epicsInt32>("asynInt32ArraySyncIO", pasynInt32ArraySyncIO, port);
    testArray<asynFloat32ArraySyncIO, epicsFloat32>("asynFloat32ArraySyncIO",
                                                    pasynFloat32ArraySyncIO, port);
    testArray<asynFloat64ArraySyncIO, epicsFloat64>("asynFloat64ArraySyncIO",
                                                    pasynFloat64ArraySyncIO, port);
    testOctet(port, pport);
    testOption(port);
}

/* Every helper's connect and disconnect, for the bad-call table */
struct Helper {
    // Text of the table variable's name, used only to label the test output.
    const char *name;
    // The helper tables share these two signatures, which is what allows one loop to drive them.
    asynStatus (*connect)(const char *, int, asynUser **, const char *);
    asynStatus (*disconnect)(asynUser *);
};

// Turns the variable name into the label and copies the two function pointers out of the table, so
// an entry cannot be labelled with one helper and call another.
#define HELPER(table) { #table, table->connect, table->disconnect }

// Puts each helper through four cases: an unknown port, a port without the interface, a null
// result pointer and a null disconnect. The argument names a port that has asynCommon and nothing
// else.
void testBadConnects(const char *bareCommonOnlyPort)
{
    const Helper helpers[] = {
        HELPER(pasynInt32SyncIO), HELPER(pasynUInt32DigitalSyncIO),
        HELPER(pasynFloat64SyncIO), HELPER(pasynInt8ArraySyncIO),
        HELPER(pasynInt16ArraySyncIO), HELPER(pasynInt32ArraySyncIO),
        HELPER(pasynFloat32ArraySyncIO), HELPER(pasynFloat64ArraySyncIO),
        HELPER(pasynOctetSyncIO), HELPER(pasynOptionSyncIO),
        HELPER(pasynCommonSyncIO),
    };
    testDiag("connect errors of every helper");
    for (const Helper &helper : helpers) {
        asynUser *pasynUser = 0;
        asynStatus status = helper.connect("noSuchPort", 0, &pasynUser, 0);
        // Any failing status is accepted, but an asynUser must be handed back even so, because it
        // carries the message that tells the caller why.
        testOk(status != asynSuccess && pasynUser && pasynUser->errorMessage[0],
               "%s connect to an unknown port: %s", helper.name,
               pasynUser ? pasynUser->errorMessage : "no asynUser");
        // A failed connect still leaves an asynUser to release, so callers must disconnect after
        // an error too.
        testOk(helper.disconnect(pasynUser) == asynSuccess,
               "%s disconnect frees the failed connection", helper.name);

        // The disconnect above released the old asynUser, so the pointer is cleared before it is
        // used again.
        pasynUser = 0;
        status = helper.connect(bareCommonOnlyPort, 0, &pasynUser, 0);
        // asynCommonSyncIO needs only asynCommon, so for this one entry the connect must succeed
        // where the others fail.
        if (helper.connect == pasynCommonSyncIO->connect)
            testOk(status == asynSuccess, "%s connects to a port with only asynCommon",
                   helper.name);
        else
            testOk(status == asynError && messageHas(pasynUser, "interface not supported"),
                   "%s connect to a port without its interface: %s", helper.name,
                   pasynUser->errorMessage);
        helper.disconnect(pasynUser);

        // Without a place for the asynUser there is nothing to hand back, so this case needs no
        // disconnect.
        testOk(helper.connect("syncFast", 0, 0, 0) == asynError,
               "%s connect with ppasynUser NULL is refused", helper.name);
        testOk(helper.disconnect(0) == asynError, "%s disconnect(NULL) is refused",
               helper.name);
    }
}

// Covers a refused drvInfo, an address that is too large, null arguments and an asynUser that no
// SyncIO connect made. The struct must be that of "syncFast", the port named in the calls.
void testBadCalls(fixturePort *pport)
{
    testDiag("bad calls");
    asynUser *pasynUser = 0;
    asynStatus status = pasynInt32SyncIO->connect("syncFast", 0, &pasynUser, "NOPE");
    testOk(status == asynError && messageHas(pasynUser, "unknown drvInfo NOPE"),
           "a drvInfo the driver refuses fails the connect: %s", pasynUser->errorMessage);
    // Taken after the failed connect, so that only the disconnect is measured. No binding was made
    // for "NOPE", and the count must therefore stay the same.
    int destroyed = pport->drvUserDestroyCount;
    pasynInt32SyncIO->disconnect(pasynUser);
    testOk(pport->drvUserDestroyCount == destroyed,
           "a refused drvInfo is not destroyed");

    // The connect succeeds because the driver checks the address only when it is used.
    // FIXTURE_MAX_ADDR is the first invalid index, so the write is what fails.
    testOk(pasynInt32SyncIO->connect("syncFast", FIXTURE_MAX_ADDR, &pasynUser, 0) == asynSuccess &&
           pasynInt32SyncIO->write(pasynUser, 1, timeout) == asynError &&
           messageHas(pasynUser, "out of range"), "driver errors are returned with its message");
    pasynInt32SyncIO->disconnect(pasynUser);

    epicsInt32 value;
    epicsFloat64 fvalue;
    char buffer[8];
    testOk(pasynInt32SyncIO->write(0, 1, timeout) == asynError, "write with a NULL asynUser");
    testOk(pasynFloat64SyncIO->read(0, &fvalue, timeout) == asynError, "read with a NULL asynUser");
    testOk(pasynOctetSyncIO->flush(0) == asynError, "flush with a NULL asynUser");
    testOk(pasynInt32SyncIO->readOnce("noSuchPort", 0, &value, timeout, 0) != asynSuccess,
           "readOnce on an unknown port fails");
    testOk(pasynOctetSyncIO->readOnce("syncFast", 0, 0, 8, timeout, 0, 0, 0) == asynError,
           "readOnce into a NULL buffer fails");

    // This asynUser is connected to a real port, so the refusals below are about how it was made
    // and not about a bad port.
    asynUser *pforeign = pasynManager->createAsynUser(0, 0);
    pasynManager->connectDevice(pforeign, "syncFast", 0);
    testOk(pasynInt32SyncIO->read(pforeign, &value, timeout) == asynError &&
           messageHas(pforeign, "not connected by a SyncIO connect"),
           "an asynUser from elsewhere is refused: %s", pforeign->errorMessage);
    testOk(pasynOctetSyncIO->read(pforeign, buffer, sizeof buffer, timeout, 0, 0) == asynError,
           "octet read on it is refused");
    testOk(pasynInt32SyncIO->disconnect(pforeign) == asynError,
           "disconnect of an asynUser from elsewhere is refused");
    // The refused disconnect must leave the asynUser with its creator, which frees it here.
    pasynManager->freeAsynUser(pforeign);
}

/* Holds a can-block port through queueLockPort from another thread */
struct PortHolder {
    // Already connected to the port to be held; testQueueTimeout creates and frees it.
    asynUser *pasynUser;
    // The thread signals holding once it has the port and done once it has given it back; the test
    // signals release in between.
    epicsEventId holding, release, done;
};

// Thread body. It signals only after queueLockPort has returned, so the test does not start its
// timed calls before the port is taken.
void holdPort(void *arg)
{
    PortHolder *pholder = static_cast<PortHolder *>(arg);
    pasynManager->queueLockPort(pholder->pasynUser);
    epicsEventSignal(pholder->holding);
    epicsEventWait(pholder->release);
    pasynManager->queueUnlockPort(pholder->pasynUser);
    epicsEventSignal(pholder->done);
}

void testQueueTimeout()
{
    testDiag("timeout through a can-block port held by another thread");
    PortHolder holder = { pasynManager->createAsynUser(0, 0),
                          epicsEventCreate(epicsEventEmpty),
                          epicsEventCreate(epicsEventEmpty),
                          epicsEventCreate(epicsEventEmpty) };
    pasynManager->connectDevice(holder.pasynUser, "syncSlow", 0);
    asynUser *pasynUser = 0;
    pasynInt32SyncIO->connect("syncSlow", 0, &pasynUser, "VALUE");
    pasynManager->setQueueLockPortTimeout(pasynUser, 0.1);

    epicsThreadCreate("portHolder", epicsThreadPriorityMedium,
                      epicsThreadGetStackSize(epicsThreadStackSmall), holdPort, &holder);
    epicsEventWait(holder.holding);
    epicsInt32 value = 0;
    testOk(pasynInt32SyncIO->read(pasynUser, &value, 0.2) == asynTimeout,
           "read times out while the port is held: %s", pasynUser->errorMessage);
    testOk(pasynInt32SyncIO->writeOnce("syncSlow", 0, 5, 0.2, 0) == asynTimeout,
           "writeOnce times out too");
    asynUser *pcommon = 0;
    pasynCommonSyncIO->connect("syncSlow", -1, &pcommon, 0);
    pcommon->timeout = 0.2;
    testOk(pasynCommonSyncIO->connectDevice(pcommon) == asynTimeout,
           "a queued connect that cannot run times out: %s", pcommon->errorMessage);
    pasynCommonSyncIO->disconnect(pcommon);
    epicsEventSignal(holder.release);
    epicsEventWait(holder.done);
    testOk(pasynInt32SyncIO->read(pasynUser, &value, 0.2) == asynSuccess,
           "read succeeds once the port is free");
    pasynManager->setQueueLockPortTimeout(pasynUser, 2.0);
    pasynInt32SyncIO->disconnect(pasynUser);
    pasynManager->freeAsynUser(holder.pasynUser);
    epicsEventDestroy(holder.holding);
    epicsEventDestroy(holder.release);
    epicsEventDestroy(holder.done);
}

// Takes a port created without auto-connect and moves it through connect, disconnect and report.
// It compares the driver's counters with 1, so it can run only once on each port.
void testCommon(const char *port, fixturePort *pport)
{
    testDiag("asynCommonSyncIO on %s (not auto-connected)", port);
    asynUser *pasynUser = 0;
    // Starts at 1, so the check for a disconnected port passes only if isConnected really stores a
    // 0.
    int connected = 1;
    testOk1(pasynCommonSyncIO->connect(port, -1, &pasynUser, 0) == asynSuccess);
    pasynManager->isConnected(pasynUser, &connected);
    testOk(!connected, "the port starts disconnected");
    testOk1(pasynCommonSyncIO->connectDevice(pasynUser) == asynSuccess);
    pasynManager->isConnected(pasynUser, &connected);
    testOk(connected && pport->connectCount == 1, "connectDevice connects it");
    testOk1(pasynCommonSyncIO->disconnectDevice(pasynUser) == asynSuccess);
    pasynManager->isConnected(pasynUser, &connected);
    testOk(!connected && pport->disconnectCount == 1, "disconnectDevice disconnects it");

    FILE *fp = tmpfile();
    char line[80] = "";
    testOk1(pasynCommonSyncIO->report(pasynUser, fp, 2) == asynSuccess);
    // The stream was just written, and C requires repositioning before it is read. The report text
    // is then at the start of the file.
    rewind(fp);
    testOk(fgets(line, sizeof line, fp) && strstr(line, "details 2"),
           "report calls the driver's report: %s", line);
    fclose(fp);
    testOk1(pasynCommonSyncIO->disconnect(pasynUser) == asynSuccess);
    // The calls with a null asynUser come last and need no connection.
    testOk(pasynCommonSyncIO->connectDevice(0) == asynError, "connectDevice(NULL)");
    testOk(pasynCommonSyncIO->report(0, stdout, 0) == asynError, "report(NULL)");
}

/* A port with asynCommon only, for the "wrong interface" cases */
void createCommonOnlyPort(const char *portName)
{
    // Static because the manager keeps pointers to these structures for as long as the port
    // exists. The lambdas capture nothing, so they convert to the plain function pointers of the C
    // table.
    static asynCommon common = {
        [](void *, FILE *, int) {},
        [](void *, asynUser *pasynUser) { return pasynManager->exceptionConnect(pasynUser); },
        [](void *, asynUser *pasynUser) { return pasynManager->exceptionDisconnect(pasynUser); },
    };
    static asynInterface commonInterface = { asynCommonType, &common, 0 };
    // The port auto-connects, so a helper that fails on it does so for lack of an interface and
    // not for lack of a connection.
    pasynManager->registerPort(portName, 0, 1, 0, 0);
    pasynManager->registerInterface(portName, &commonInterface);
}

} // namespace

MAIN(asynSyncIOTest)
{
    // A plan of 0 states no fixed number of tests, which suits the loops and the template.
    testPlan(0);
    fixturePort *pfast = fixturePortCreate("syncFast", ASYN_MULTIDEVICE, 1, 0);
    fixturePort *pslow = fixturePortCreate("syncSlow", ASYN_MULTIDEVICE | ASYN_CANBLOCK, 1, 0);
    // The two manual ports have auto-connect off and take a single device. There is one for each
    // blocking mode because testCommon needs counters that are still zero.
    fixturePort *pmanual = fixturePortCreate("syncManual", 0, 0, 0);
    fixturePort *pmanualBlocking = fixturePortCreate("syncManualBlocking", ASYN_CANBLOCK, 0, 0);
    createCommonOnlyPort("syncCommonOnly");
    if (!pfast || !pslow || !pmanual || !pmanualBlocking)
        testAbort("fixture ports could not be created");

    testFamilies("syncFast", pfast);
    testFamilies("syncSlow", pslow);
    testBadConnects("syncCommonOnly");
    testBadCalls(pfast);
    testQueueTimeout();
    testCommon("syncManual", pmanual);
    testCommon("syncManualBlocking", pmanualBlocking);
    return testDone();
}
