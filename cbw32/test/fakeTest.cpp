/* fakeTest.cpp - the recording fake: calls recorded with their arguments in
 * order, replies programmed per call, defaults, buffers filled. */
#include <string.h>
#include <epicsUnitTest.h>
#include <testMain.h>

#include "cbw32Fake.h"

// The record is shared by all calls, so the test resets first, and the indexes below count from
// that reset.
static void testRecording()
{
    cbFakeReset();
    int32_t rate = 3333;
    double buffer[4];
    cbAInScan(3, 2, 5, 4, &rate, 1, buffer, 0x4011);
    cbSetConfig(2, 3, 0, 219, 7);
    // Different numbers in every place, so swapped arrays or entries would show.
    const int16_t channels[2] = { 4, 5 }, ranges[2] = { 14, 4 };
    cbALoadQueue(3, channels, ranges, 2);
    testOk1(cbFakeCallCount() == 3);

    cbFakeCall call;
    // Slots follow the parameter positions. The rate is passed by address and fills both halves of
    // slot 4: arg[4] holds the 3333 it pointed to and ptr[4] the address; the buffer appears as
    // ptr[6] alone.
    testOk(cbFakeGetCall(0, &call) == 0 && call.id == CBF_AInScan && call.nArgs == 8 &&
           call.arg[0] == 3 && call.arg[1] == 2 && call.arg[2] == 5 && call.arg[3] == 4 &&
           call.arg[4] == 3333 && call.ptr[4] == &rate && call.arg[5] == 1 &&
           call.ptr[6] == buffer && call.arg[7] == 0x4011,
           "cbAInScan: arguments in order, the rate passed in, the pointers as passed");
    testOk(cbFakeGetCall(1, &call) == 0 && call.id == CBF_SetConfig && call.arg[0] == 2 &&
           call.arg[1] == 3 && call.arg[2] == 0 && call.arg[3] == 219 && call.arg[4] == 7,
           "cbSetConfig: info type, board, device, item, value");
    testOk(cbFakeGetCall(2, &call) == 0 && call.arg[3] == 2 && call.queueChannels[0] == 4 &&
           call.queueChannels[1] == 5 && call.queueRanges[0] == 14 && call.queueRanges[1] == 4,
           "cbALoadQueue keeps its arrays' entries");
    // Three calls have indexes 0 to 2, so 3 is the first one past the end.
    testOk(cbFakeGetCall(3, &call) == -1 && cbFakeGetCall(-1, &call) == -1, "no call past the ends");
    testOk1(strcmp(cbFakeCallName(CBF_PulseOutStart), "cbPulseOutStart") == 0);

    double f = 10.0, duty = 0.25, delay = 0.5;
    // The two calls differ in count and idle level, which tells them apart below: position 0 finds
    // the one with 5 pulses, -1 the latest, with 6.
    cbPulseOutStart(0, 0, &f, &duty, 5, &delay, 1, 0);
    cbPulseOutStart(0, 0, &f, &duty, 6, &delay, 0, 0);
    testOk(cbFakeCountOf(CBF_PulseOutStart) == 2 &&
           cbFakeFindCall(CBF_PulseOutStart, -1, &call) == 0 && call.arg[4] == 6 &&
           cbFakeFindCall(CBF_PulseOutStart, 0, &call) == 0 && call.arg[2] == 10.0 &&
           call.arg[3] == 0.25 && call.arg[5] == 0.5 && call.arg[6] == 1,
           "find the first and the last of a kind");
    // A kind that has not been called is reported as -1, just like an index out of range.
    testOk1(cbFakeFindCall(CBF_AOut, 0, &call) == -1);
    cbFakeReset();
    testOk(cbFakeCallCount() == 0, "reset forgets the calls");
}

static void testReplies()
{
    cbFakeReset();
    uint16_t value = 77;
    testOk(cbAIn(0, 1, 1, &value) == 0 && value == 77, "by default: status 0, out-value left alone");

    // A reply is a status, a mask and values: bit n of the mask lets value n be written to the
    // n-th out-value. Here 1u writes 40000 alone.
    cbFakeReply reply = { 0, 1u, { 40000 } };
    cbFakeQueueReply(CBF_AIn, &reply);
    // Queues a status without out-values, so the second call leaves the 40000 of the first in
    // place.
    cbFakeQueueStatus(CBF_AIn, CBW_ERR_BAD_RANGE);
    testOk1(cbAIn(0, 1, 1, &value) == 0 && value == 40000);
    testOk(cbAIn(0, 1, 1, &value) == CBW_ERR_BAD_RANGE && value == 40000, "queued replies are taken in order");

    cbFakeCall call;
    cbFakeFindCall(CBF_AIn, -1, &call);
    testOk(call.status == CBW_ERR_BAD_RANGE, "the recorded call holds the status it returned");

    // Mask 7u is binary 111: status, count and index are all written.
    cbFakeReply running = { 0, 7u, { 1, 120, 119 } };
    cbFakeSetDefault(CBF_GetIOStatus, &running);
    cbFakeReply ended = { 0, 1u, { 0 } };
    cbFakeQueueReply(CBF_GetIOStatus, &ended);
    int16_t status = -1;
    int32_t count = -1, index = -1;
    // The queued reply goes before the default and is used up by this call.
    cbGetIOStatus(0, &status, &count, &index, 2);
    testOk(status == 0 && count == -1 && index == -1, "a reply writes only the out-values its mask names");
    cbGetIOStatus(0, &status, &count, &index, 2);
    testOk(status == 1 && count == 120 && index == 119, "the default answers once the queue is empty");

    // Mask 5u is binary 101, so the middle 0 is a mere placeholder and the duty cycle keeps its
    // 0.5.
    cbFakeReply actual = { 0, 5u, { 999.5, 0, 0.25 } };
    cbFakeQueueReply(CBF_PulseOutStart, &actual);
    double f = 1000.0, duty = 0.5, delay = 0.0;
    cbPulseOutStart(0, 0, &f, &duty, 0, &delay, 0, 0);
    testOk(f == 999.5 && duty == 0.5 && delay == 0.25, "frequency and delay written back, duty left");

    // Combines an error status with an out-value; a test can thus program a failure that still
    // changes the caller's rate.
    cbFakeReply rate = { CBW_ERR_BAD_RATE, 1u, { 1234 } };
    cbFakeQueueReply(CBF_AOutScan, &rate);
    int32_t pointsPerSecond = 1000;
    uint16_t out[2];
    testOk(cbAOutScan(0, 0, 1, 2, &pointsPerSecond, 1, out, 1) == CBW_ERR_BAD_RATE && pointsPerSecond == 1234,
           "out-values are written whatever the status");

    uint32_t counter = 0;
    // 2^32 - 1 is held exactly by a double but would not fit a signed 32-bit integer, so this
    // covers the full range of the counter.
    cbFakeReply counts = { 0, 1u, { 4294967295.0 } };
    cbFakeQueueReply(CBF_CIn32, &counts);
    cbCIn32(0, 1, &counter);
    testOk1(counter == 4294967295u);

    // Queued for one allocator only; cbWinBufAlloc below is a different kind and still succeeds.
    cbFakeQueueStatus(CBF_ScaledWinBufAlloc, 1);
    testOk(cbScaledWinBufAlloc(10) == 0, "an allocator with a non-zero status gives null");
    uint16_t *buffer = cbWinBufAlloc(3);
    testOk(buffer && buffer[0] == 0 && buffer[2] == 0, "allocators give zero-filled memory");
    cbWinBufFree(buffer);

    cbFakeReset();
    value = 5;
    cbAIn(0, 1, 1, &value);
    cbGetIOStatus(0, &status, &count, &index, 2);
    testOk(value == 5 && status == 1, "reset drops queued replies and defaults");
}

static void testScanData()
{
    cbFakeReset();
    const double data[3] = { -1.5, 2.25, 70000.0 };
    cbFakeSetScanData(data, 3);
    // The 9s mark untouched entries: the scan asks for 4 values while 3 are programmed, so the
    // last one must survive.
    double scaled[4] = { 9, 9, 9, 9 };
    int32_t rate = 100;
    cbAInScan(0, 0, 1, 4, &rate, 1, scaled, 0x11);
    testOk(scaled[0] == -1.5 && scaled[1] == 2.25 && scaled[2] == 70000.0 && scaled[3] == 9,
           "scaled scan: the programmed values, no more");
    // The programmed data serves this second scan from its start again. As counts, -1.5 becomes 0
    // and 2.25 becomes 2; 70000 is not reached, since the scan asks for 2 values.
    uint16_t raw[2] = { 9, 9 };
    cbAInScan(0, 0, 1, 2, &rate, 1, raw, 0x1);
    testOk(raw[0] == 0 && raw[1] == 2, "count scan: the values as 16-bit counts, at most count of them");
}

MAIN(fakeTest)
{
    testPlan(0);
    testRecording();
    testReplies();
    testScanData();
    return testDone();
}
