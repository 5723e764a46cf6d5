/* cbw32.h - the board library calls that the USB1608G driver makes.
 *
 * Two implementations share this header: library cbw32 (a simulated USB1608G,
 * boards 0 to 15) and library cbw32Fake (a recording fake for unit tests, see
 * cbw32Fake.h).
 *
 * Every call returns CBW_OK (0) or one of the non-zero CBW_ERR_ codes below,
 * except the allocators; cbErrorText() gives a short text for any code.
 * Out-arguments are written only on success, except where a call says so.
 */
#ifndef INC_cbw32_H
#define INC_cbw32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sizes of the board ---- */
#define CBW_NUM_BOARDS          16      /* board numbers 0 .. 15 */
#define CBW_NUM_AI_CHANNELS     16
#define CBW_NUM_AO_CHANNELS     2
#define CBW_NUM_DIGITAL_BITS    8
#define CBW_NUM_COUNTERS        2
#define CBW_MAX_QUEUE           16      /* entries of a channel/range queue */
#define CBW_MAX_COUNT           65535   /* largest 16-bit analog count */

/* ---- Analog range codes ---- */
#define CBW_RANGE_BIP5V         0       /* +-5 V */
#define CBW_RANGE_BIP10V        1       /* +-10 V (the only output range) */
#define CBW_RANGE_BIP1V         4       /* +-1 V */
#define CBW_RANGE_BIP2V         14      /* +-2 V */

/* ---- Scan function codes (cbGetIOStatus, cbStopIOBackground) ---- */
#define CBW_FUNCTION_AIN        1       /* the input scan */
#define CBW_FUNCTION_AOUT       2       /* the output scan */

/* ---- Scan option bits (cbAInScan, cbAOutScan); other bits are ignored ---- */
#define CBW_OPT_BACKGROUND      0x1     /* return at once; else block until the scan ends */
#define CBW_OPT_CONTINUOUS      0x2     /* refill / replay the buffer from its start until stopped */
#define CBW_OPT_EXTCLOCK        0x4     /* one point per rising edge of the pulse-timer output */
#define CBW_OPT_SCALEDATA       0x10    /* input buffer holds doubles in volts, else 16-bit counts */
#define CBW_OPT_BURST           0x1000  /* channels of a point taken back to back */
#define CBW_OPT_EXTTRIGGER      0x4000  /* wait for the trigger (cbSetTrigger) */
#define CBW_OPT_RETRIGGER       0x20000 /* with CBW_OPT_EXTTRIGGER: each trigger takes the trigger count */

/* ---- Trigger types (cbSetTrigger); the trigger input is the pulse-timer output ---- */
#define CBW_TRIG_RISING_EDGE    1
#define CBW_TRIG_FALLING_EDGE   2
#define CBW_TRIG_HIGH_LEVEL     3
#define CBW_TRIG_LOW_LEVEL      4

/* ---- Configuration (cbSetConfig) ---- */
#define CBW_CONFIG_BOARD                2       /* the info type cbSetConfig takes */
/* Values per trigger of a retriggered scan (rounded up to whole points; 0, the
 * default, takes the whole buffer per trigger). */
#define CBW_CONFIG_AIN_TRIGGER_COUNT    219
#define CBW_CONFIG_AOUT_TRIGGER_COUNT   284

/* ---- Digital port ---- */
#define CBW_DIGITAL_PORT        1       /* the port code of the 8 digital bits */
#define CBW_DIR_OUTPUT          1
#define CBW_DIR_INPUT           2

/* ---- Pulse timer ---- */
#define CBW_TIMER_0             0       /* the only timer */
#define CBW_IDLE_LOW            0
#define CBW_IDLE_HIGH           1

/* ---- Error codes: each failure has its own ---- */
#define CBW_OK                  0
#define CBW_ERR_BAD_BOARD       1001    /* board number outside 0 .. 15 */
#define CBW_ERR_BAD_CHANNEL     1002    /* analog channel outside the board's channels, or first > last */
#define CBW_ERR_BAD_RANGE       1003    /* range code the board does not support */
#define CBW_ERR_BAD_RATE        1004    /* scan rate below 1 or above the board's maximum */
#define CBW_ERR_BAD_COUNT       1005    /* scan count < 1 or not whole points; negative pulse or trigger count */
#define CBW_ERR_BAD_OPTION      1006    /* a blocking scan that is continuous or waits for the pulse timer */
#define CBW_ERR_BAD_FUNCTION    1007    /* scan function code other than 1 or 2 */
#define CBW_ERR_BUSY            1008    /* a scan of that function already runs */
#define CBW_ERR_BAD_QUEUE       1009    /* queue count outside 1 .. 16 */
#define CBW_ERR_BAD_PORT        1010    /* digital port code other than 1 */
#define CBW_ERR_BAD_BIT         1011    /* digital bit outside 0 .. 7 */
#define CBW_ERR_BAD_DIRECTION   1012    /* direction code other than 1 or 2 */
#define CBW_ERR_NOT_OUTPUT      1013    /* cbDBitOut on a bit that is an input */
#define CBW_ERR_BAD_COUNTER     1014    /* counter number other than 0 or 1 */
#define CBW_ERR_BAD_TIMER       1015    /* timer number other than 0 */
#define CBW_ERR_BAD_TRIGGER     1016    /* trigger type outside 1 .. 4 */
#define CBW_ERR_BAD_CONFIG      1017    /* cbSetConfig info type, device or item not supported */
#define CBW_ERR_BAD_ARGUMENT    1018    /* frequency, duty cycle or delay not a number, frequency <= 0 */
#define CBW_ERR_BAD_VALUE       1019    /* output count outside 0 .. 65535, bit level or idle state not 0 / 1 */
#define CBW_ERR_NULL_POINTER    1020    /* a required pointer argument is null */

/* A short text for a code (CBW_OK and every CBW_ERR_ code; any other code gives
 * "unknown error code"). The text is static; never null. */
const char *cbErrorText(int code);

/* ---- Analog input ---- */
int cbAIn(int board, int channel, int range, uint16_t *value);
/* The channels and ranges of the next input scan; count 1 .. 16. */
int cbALoadQueue(int board, const int16_t *channels, const int16_t *ranges, int32_t count);
/* count: total values (a multiple of the channel count); rate: values per second
 * per channel, read and written back with the rate in force; range: used when
 * the loaded queue does not match first .. last; buffer: from cbScaledWinBufAlloc
 * with CBW_OPT_SCALEDATA, else from cbWinBufAlloc, room for count values. */
int cbAInScan(int board, int firstChannel, int lastChannel, int32_t count,
              int32_t *rate, int range, void *buffer, int32_t options);

/* ---- Analog output ---- */
int cbAOut(int board, int channel, int range, int32_t value);
/* buffer: count 16-bit counts, channels interleaved; rate as for cbAInScan. */
int cbAOutScan(int board, int firstChannel, int lastChannel, int32_t count,
               int32_t *rate, int range, void *buffer, int32_t options);

/* ---- Scan progress ---- */
/* status 1 while the scan runs (also while it waits for a trigger), 0 otherwise;
 * count: values transferred since the start (wrapping to 0 after 2^31 - 1);
 * index: buffer position of the last value transferred, -1 before the first.
 * All three keep their last values after the end or a stop, until the next start. */
int cbGetIOStatus(int board, int16_t *status, int32_t *count, int32_t *index, int function);
int cbStopIOBackground(int board, int function);

/* ---- Digital port ---- */
int cbDConfigBit(int board, int port, int bit, int direction);
int cbDBitOut(int board, int port, int bit, int level);
int cbDIn(int board, int port, uint16_t *value);

/* ---- Counters (32 bits, wrapping) ---- */
int cbCIn32(int board, int counter, uint32_t *count);
int cbCLoad32(int board, int counter, uint32_t value);

/* ---- Trigger and configuration ---- */
int cbSetTrigger(int board, int type, int32_t lowThreshold, int32_t highThreshold);
int cbSetConfig(int infoType, int board, int device, int item, int32_t value);

/* ---- Pulse timer ---- */
/* frequency (Hz), duty cycle (0 .. 1) and delay (s) are read and written back
 * with the values in force; count 0 runs until stopped, n > 0 emits n pulses. */
int cbPulseOutStart(int board, int timer, double *frequency, double *dutyCycle,
                    int32_t count, double *delay, int idleState, int32_t options);
int cbPulseOutStop(int board, int timer);

/* ---- Buffers: zero-filled; null for n < 1 or when memory runs out ---- */
double *cbScaledWinBufAlloc(int32_t n);     /* room for n doubles */
uint16_t *cbWinBufAlloc(int32_t n);         /* room for n 16-bit counts */
void cbWinBufFree(void *buffer);            /* either kind; null is allowed */

#ifdef __cplusplus
}
#endif

#endif /* INC_cbw32_H */
