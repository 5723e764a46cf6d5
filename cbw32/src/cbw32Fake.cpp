/* cbw32Fake.cpp - the recording fake of the board library (see cbw32Fake.h). */
#include <stdlib.h>
#include <string.h>
#include <deque>
#include <vector>

#include <epicsMutex.h>
#include <epicsThread.h>

#include "cbw32Fake.h"

namespace {

// Answers the board library's calls with replies that a test has programmed, and records the
// arguments for the test to read back. A call typically builds a Recording, which locks the shared
// FakeState and picks the reply, then adds its arguments, writes the outputs the reply asks for
// and ends with finish. The test programs replies before the calls and reads the record
// afterwards; cbFakeReset clears both. Arguments are not checked against the board's limits.
const size_t kMaxScanData = 1 << 20;

// Shared by the test's side and the board calls; once created, the other fields are read and
// written only with lock held.
struct FakeState {
    epicsMutexId lock;
    std::vector<cbFakeCall> calls;
    std::deque<cbFakeReply> replies[CBF_NUM_CALLS];
    cbFakeReply defaults[CBF_NUM_CALLS];
    std::vector<double> scanData;
};

FakeState *fake;
epicsThreadOnceId fakeOnce = EPICS_THREAD_ONCE_INIT;

void createFake(void *)
{
    fake = new FakeState;
    fake->lock = epicsMutexMustCreate();
    // A zeroed default returns CBW_OK and sets no outputs, which is what a call gets when nothing
    // was programmed.
    memset(fake->defaults, 0, sizeof fake->defaults);
}

FakeState &state()
{
    // Runs createFake a single time even when several threads arrive together, so no set-up call
    // is needed.
    epicsThreadOnce(&fakeOnce, createFake, 0);
    return *fake;
}

/* One call in progress: holds the fake's lock, collects the arguments in
 * order, hands out the programmed reply and records the call. */
class Recording {
public:
    explicit Recording(cbFakeCallId id) : s_(state())
    {
        // Held until the destructor, so calls from several threads are recorded whole and one
        // after another.
        epicsMutexMustLock(s_.lock);
        memset(&call_, 0, sizeof call_);
        call_.id = id;
        // Queued replies go first and are used once each; the default then serves every further
        // call. With one queued status of 1008, the first call returns 1008 and the second the
        // default.
        std::deque<cbFakeReply> &queue = s_.replies[id];
        if (queue.empty()) {
            reply_ = s_.defaults[id];
        } else {
            reply_ = queue.front();
            queue.pop_front();
        }
    }
    ~Recording() { epicsMutexUnlock(s_.lock); }

    Recording &arg(double value)
    {
        if (call_.nArgs < CBF_MAX_ARGS)
            call_.arg[call_.nArgs++] = value;
        return *this;
    }
    // Stores the address at the current position, then lets arg(0.0) advance it, so arg and ptr
    // share one numbering. For cbAIn, value is ptr[3] and arg[3] is 0.
    template <class T> Recording &pointer(const T *p)
    {
        if (call_.nArgs < CBF_MAX_ARGS)
            call_.ptr[call_.nArgs] = p;
        return arg(0.0);
    }
    /* An in/out argument: its value on entry is recorded. */
    template <class T> Recording &inOut(const T *p)
    {
        if (call_.nArgs < CBF_MAX_ARGS)
            call_.ptr[call_.nArgs] = p;
        return arg(p ? (double)*p : 0.0);
    }
    // Here i numbers the outputs, not the arguments. For cbGetIOStatus a setOut of 5 (bits 0 and
    // 2) writes status and index and leaves count alone. The reply's status plays no part, so a
    // failing reply can write values too.
    template <class T> void out(int i, T *p) const
    {
        if (p && (reply_.setOut & (1u << i)))
            *p = (T)reply_.out[i];
    }
    cbFakeCall &call() { return call_; }
    const std::vector<double> &scanData() const { return s_.scanData; }
    // Must come last: the record is copied into the list here, so later changes to it would be
    // lost.
    int finish()
    {
        call_.status = reply_.status;
        s_.calls.push_back(call_);
        return reply_.status;
    }

private:
    FakeState &s_;
    cbFakeCall call_;
    cbFakeReply reply_;
};

/* A call that takes only plain values and returns only its status. */
template <class... Args>
int recordValues(cbFakeCallId id, Args... args)
{
    // The comma fold below runs from left to right, which keeps the recorded arguments in the
    // order given.
    Recording r(id);
    (r.arg(args), ...);
    return r.finish();
}

/* A call that takes plain values, then the one value it reads (value, given
 * first here so that the plain values can follow as a pack). */
template <class T, class... Args>
int recordRead(cbFakeCallId id, T *value, Args... args)
{
    Recording r(id);
    (r.arg(args), ...);
    r.pointer(value);
    r.out(0, value);
    return r.finish();
}

// A programmed non-zero status makes the allocation return null, so a test can act out memory
// running short. The call is recorded either way.
void *allocate(cbFakeCallId id, int32_t n, size_t size)
{
    Recording r(id);
    r.arg(n);
    if (r.finish() != 0 || n < 1)
        return 0;
    return calloc((size_t)n, size);
}

void fillScanBuffer(const std::vector<double> &data, void *buffer, int32_t count, bool scaled)
{
    if (!buffer || count < 1)
        return;
    // Copies no more than count values; if the data is shorter, the rest of the buffer keeps its
    // contents. Counts are clamped and lose their fraction: -3.0 gives 0, 12.7 gives 12 and
    // 70000.0 gives 65535.
    size_t n = data.size() < (size_t)count ? data.size() : (size_t)count;
    for (size_t i = 0; i < n; i++) {
        if (scaled)
            static_cast<double *>(buffer)[i] = data[i];
        else
            static_cast<uint16_t *>(buffer)[i] =
                data[i] <= 0.0 ? 0 : data[i] >= CBW_MAX_COUNT ? CBW_MAX_COUNT : (uint16_t)data[i];
    }
}

// Indexed by cbFakeCallId, so the order must follow that enumeration.
const char *const callNames[CBF_NUM_CALLS] = {
    "cbAIn", "cbALoadQueue", "cbAInScan", "cbAOut", "cbAOutScan",
    "cbGetIOStatus", "cbStopIOBackground", "cbDConfigBit", "cbDBitOut", "cbDIn",
    "cbCIn32", "cbCLoad32", "cbSetTrigger", "cbSetConfig",
    "cbPulseOutStart", "cbPulseOutStop", "cbScaledWinBufAlloc", "cbWinBufAlloc"
};

bool validId(cbFakeCallId id)
{
    return (int)id >= 0 && id < CBF_NUM_CALLS;
}

} /* namespace */

/* ---- The test's side ---- */

void cbFakeReset(void)
{
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    s.calls.clear();
    for (int i = 0; i < CBF_NUM_CALLS; i++)
        s.replies[i].clear();
    memset(s.defaults, 0, sizeof s.defaults);
    s.scanData.clear();
    epicsMutexUnlock(s.lock);
}

int cbFakeCallCount(void)
{
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    int n = (int)s.calls.size();
    epicsMutexUnlock(s.lock);
    return n;
}

int cbFakeCountOf(cbFakeCallId id)
{
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    int n = 0;
    for (size_t i = 0; i < s.calls.size(); i++)
        n += s.calls[i].id == id;
    epicsMutexUnlock(s.lock);
    return n;
}

int cbFakeGetCall(int i, cbFakeCall *call)
{
    FakeState &s = state();
    // Stays -1 for a null call or an index outside the record, and *call is then not written.
    int status = -1;
    epicsMutexMustLock(s.lock);
    if (call && i >= 0 && (size_t)i < s.calls.size()) {
        *call = s.calls[i];
        status = 0;
    }
    epicsMutexUnlock(s.lock);
    return status;
}

int cbFakeFindCall(cbFakeCallId id, int nth, cbFakeCall *call)
{
    FakeState &s = state();
    int status = -1;
    epicsMutexMustLock(s.lock);
    std::vector<size_t> found;
    for (size_t i = 0; i < s.calls.size(); i++)
        if (s.calls[i].id == id)
            found.push_back(i);
    // A negative nth counts back from the end. With three matches, -1 picks index 2, the latest,
    // while -4 gives -1 and fails.
    long pick = nth < 0 ? (long)found.size() + nth : nth;
    if (call && pick >= 0 && (size_t)pick < found.size()) {
        *call = s.calls[found[pick]];
        status = 0;
    }
    epicsMutexUnlock(s.lock);
    return status;
}

const char *cbFakeCallName(cbFakeCallId id)
{
    return validId(id) ? callNames[id] : "unknown call";
}

void cbFakeQueueReply(cbFakeCallId id, const cbFakeReply *reply)
{
    if (!validId(id) || !reply)
        return;
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    // Stores a copy, so the caller's reply may be a local variable, as in cbFakeQueueStatus.
    s.replies[id].push_back(*reply);
    epicsMutexUnlock(s.lock);
}

void cbFakeQueueStatus(cbFakeCallId id, int status)
{
    cbFakeReply reply;
    memset(&reply, 0, sizeof reply);
    reply.status = status;
    cbFakeQueueReply(id, &reply);
}

void cbFakeSetDefault(cbFakeCallId id, const cbFakeReply *reply)
{
    if (!validId(id) || !reply)
        return;
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    s.defaults[id] = *reply;
    epicsMutexUnlock(s.lock);
}

void cbFakeSetScanData(const double *values, int32_t n)
{
    FakeState &s = state();
    epicsMutexMustLock(s.lock);
    // The old data goes in any case, so null values or n below 1 leave the scan data empty. What
    // is stored serves each later cbAInScan until it is replaced or reset.
    s.scanData.clear();
    if (values && n > 0)
        s.scanData.assign(values, values + (n < (int32_t)kMaxScanData ? n : (int32_t)kMaxScanData));
    epicsMutexUnlock(s.lock);
}

/* ---- The board library's calls ---- */

int cbAIn(int board, int channel, int range, uint16_t *value)
{
    return recordRead(CBF_AIn, value, board, channel, range);
}

int cbALoadQueue(int board, const int16_t *channels, const int16_t *ranges, int32_t count)
{
    Recording r(CBF_ALoadQueue);
    r.arg(board).pointer(channels).pointer(ranges).arg(count);
    // Limits the copied entries to CBW_MAX_QUEUE, while the recorded count stays as passed: a
    // count of 20 is recorded as 20 with 16 entries.
    int kept = count < 0 ? 0 : count > CBW_MAX_QUEUE ? CBW_MAX_QUEUE : count;
    for (int i = 0; i < kept; i++) {
        r.call().queueChannels[i] = channels ? channels[i] : 0;
        r.call().queueRanges[i] = ranges ? ranges[i] : 0;
    }
    return r.finish();
}

int cbAInScan(int board, int firstChannel, int lastChannel, int32_t count,
              int32_t *rate, int range, void *buffer, int32_t options)
{
    Recording r(CBF_AInScan);
    r.arg(board).arg(firstChannel).arg(lastChannel).arg(count).inOut(rate).arg(range)
     .pointer(buffer).arg(options);
    // Comes after inOut has recorded the requested rate; the other way round, the record would
    // show the reply's rate.
    r.out(0, rate);
    fillScanBuffer(r.scanData(), buffer, count, (options & CBW_OPT_SCALEDATA) != 0);
    return r.finish();
}

int cbAOut(int board, int channel, int range, int32_t value)
{
    return recordValues(CBF_AOut, board, channel, range, value);
}

int cbAOutScan(int board, int firstChannel, int lastChannel, int32_t count,
               int32_t *rate, int range, void *buffer, int32_t options)
{
    // Records the buffer's address as ptr[6] but not its contents, so a test must look at the
    // values while the buffer still exists.
    Recording r(CBF_AOutScan);
    r.arg(board).arg(firstChannel).arg(lastChannel).arg(count).inOut(rate).arg(range)
     .pointer(buffer).arg(options);
    r.out(0, rate);
    return r.finish();
}

int cbGetIOStatus(int board, int16_t *status, int32_t *count, int32_t *index, int function)
{
    Recording r(CBF_GetIOStatus);
    r.arg(board).pointer(status).pointer(count).pointer(index).arg(function);
    r.out(0, status);
    r.out(1, count);
    r.out(2, index);
    return r.finish();
}

int cbStopIOBackground(int board, int function)
{
    return recordValues(CBF_StopIOBackground, board, function);
}

int cbDConfigBit(int board, int port, int bit, int direction)
{
    return recordValues(CBF_DConfigBit, board, port, bit, direction);
}

int cbDBitOut(int board, int port, int bit, int level)
{
    return recordValues(CBF_DBitOut, board, port, bit, level);
}

int cbDIn(int board, int port, uint16_t *value)
{
    return recordRead(CBF_DIn, value, board, port);
}

int cbCIn32(int board, int counter, uint32_t *count)
{
    return recordRead(CBF_CIn32, count, board, counter);
}

int cbCLoad32(int board, int counter, uint32_t value)
{
    return recordValues(CBF_CLoad32, board, counter, value);
}

int cbSetTrigger(int board, int type, int32_t lowThreshold, int32_t highThreshold)
{
    return recordValues(CBF_SetTrigger, board, type, lowThreshold, highThreshold);
}

int cbSetConfig(int infoType, int board, int device, int item, int32_t value)
{
    return recordValues(CBF_SetConfig, infoType, board, device, item, value);
}

int cbPulseOutStart(int board, int timer, double *frequency, double *dutyCycle,
                    int32_t count, double *delay, int idleState, int32_t options)
{
    // The requested frequency, duty cycle and delay are recorded as arguments 2, 3 and 5, but the
    // reply supplies them as outputs 0, 1 and 2.
    Recording r(CBF_PulseOutStart);
    r.arg(board).arg(timer).inOut(frequency).inOut(dutyCycle).arg(count).inOut(delay)
     .arg(idleState).arg(options);
    r.out(0, frequency);
    r.out(1, dutyCycle);
    r.out(2, delay);
    return r.finish();
}

int cbPulseOutStop(int board, int timer)
{
    return recordValues(CBF_PulseOutStop, board, timer);
}

double *cbScaledWinBufAlloc(int32_t n)
{
    return static_cast<double *>(allocate(CBF_ScaledWinBufAlloc, n, sizeof(double)));
}

uint16_t *cbWinBufAlloc(int32_t n)
{
    return static_cast<uint16_t *>(allocate(CBF_WinBufAlloc, n, sizeof(uint16_t)));
}

void cbWinBufFree(void *buffer)
{
    // Makes no Recording, so frees do not show up in the call list or the counts.
    free(buffer);
}
