/* cbw32Fake.h - the recording fake of the board library, for unit tests.
 *
 * Library cbw32Fake implements every call of cbw32.h without a board: it
 * records each call with its arguments in order and answers with what the
 * test programmed. Thread-safe: a driver's poller may call it meanwhile.
 *
 * Recording. Each call is kept as a cbFakeCall: arg[i] is argument i as a
 * number (an integer argument's value; for a pointer argument the value it
 * pointed to on entry: the rate, frequency, duty cycle or delay passed in,
 * 0 for an out-only or null pointer), ptr[i] is a pointer argument as passed
 * (null for the others). cbALoadQueue also keeps its arrays' entries.
 *
 * Answers. Each call kind has a queue of replies, taken one per call, and a
 * default reply used when the queue is empty (status 0, out-arguments left as
 * the caller passed them). A reply gives the status and, for each out-argument
 * whose bit is set in setOut, the value written to it, in argument order:
 *   cbAIn: value          cbDIn: value           cbCIn32: count
 *   cbAInScan, cbAOutScan: rate
 *   cbGetIOStatus: status, count, index
 *   cbPulseOutStart: frequency, duty cycle, delay
 * Out-values are written whatever the status. For the two allocators a
 * non-zero status makes the call return null.
 *
 * Buffers. The allocators return real zero-filled memory. On each cbAInScan
 * the fake copies the values set by cbFakeSetScanData into the buffer (at
 * most count values; as doubles with CBW_OPT_SCALEDATA, else as 16-bit counts).
 * What a driver put in an output buffer is read through the recorded ptr[6].
 */
#ifndef INC_cbw32Fake_H
#define INC_cbw32Fake_H

#include "cbw32.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum cbFakeCallId {
    CBF_AIn, CBF_ALoadQueue, CBF_AInScan, CBF_AOut, CBF_AOutScan,
    CBF_GetIOStatus, CBF_StopIOBackground, CBF_DConfigBit, CBF_DBitOut, CBF_DIn,
    CBF_CIn32, CBF_CLoad32, CBF_SetTrigger, CBF_SetConfig,
    CBF_PulseOutStart, CBF_PulseOutStop, CBF_ScaledWinBufAlloc, CBF_WinBufAlloc,
    CBF_NUM_CALLS
} cbFakeCallId;

#define CBF_MAX_ARGS 8
#define CBF_MAX_OUT  3

typedef struct cbFakeCall {
    cbFakeCallId id;
    int nArgs;
    double arg[CBF_MAX_ARGS];
    const void *ptr[CBF_MAX_ARGS];
    int16_t queueChannels[CBW_MAX_QUEUE];   /* cbALoadQueue only: first min(count, 16) entries */
    int16_t queueRanges[CBW_MAX_QUEUE];
    int status;                             /* what the call returned (allocators: non-zero gave null) */
} cbFakeCall;

typedef struct cbFakeReply {
    int status;
    unsigned setOut;                /* bit i: write out[i] to out-argument i */
    double out[CBF_MAX_OUT];
} cbFakeReply;

/* Forget every recorded call, reply queue, default and scan data. */
void cbFakeReset(void);

/* The recorded calls, oldest first. */
int cbFakeCallCount(void);
int cbFakeCountOf(cbFakeCallId id);
/* Copy call i (0 = oldest) into *call: 0 on success, -1 when there is none. */
int cbFakeGetCall(int i, cbFakeCall *call);
/* Copy the nth call of kind id (0 = first, -1 = last): 0 on success, -1 when none. */
int cbFakeFindCall(cbFakeCallId id, int nth, cbFakeCall *call);
/* The call's name, e.g. "cbAInScan". */
const char *cbFakeCallName(cbFakeCallId id);

/* Program the answers. */
void cbFakeQueueReply(cbFakeCallId id, const cbFakeReply *reply);   /* next call of that kind */
void cbFakeQueueStatus(cbFakeCallId id, int status);                /* same, status only */
void cbFakeSetDefault(cbFakeCallId id, const cbFakeReply *reply);   /* when the queue is empty */

/* Values copied into the buffer by each cbAInScan (at most 1 << 20 values are kept). */
void cbFakeSetScanData(const double *values, int32_t n);

#ifdef __cplusplus
}
#endif

#endif /* INC_cbw32Fake_H */
