/* asynInterposeFlush.h
 *
 * An octet layer whose flush reads and discards input until a read with the
 * given timeout (milliseconds) returns nothing.
 */
#ifndef asynInterposeFlushH
#define asynInterposeFlushH

#include <shareLib.h>

#ifdef __cplusplus
extern "C" {
#endif

epicsShareFunc int asynInterposeFlushConfig(const char *portName, int addr,
                                            int timeout);

#ifdef __cplusplus
}
#endif

#endif /* asynInterposeFlushH */
