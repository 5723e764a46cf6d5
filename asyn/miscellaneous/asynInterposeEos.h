/* asynInterposeEos.h
 *
 * An octet layer that does end-of-string processing in software: input
 * reads end at the input EOS (which is removed), writes get the output EOS
 * appended. Either direction can be enabled alone.
 */
#ifndef asynInterposeEosH
#define asynInterposeEosH

#include <shareLib.h>

#ifdef __cplusplus
extern "C" {
#endif

epicsShareFunc int asynInterposeEosConfig(const char *portName, int addr,
                                          int processEosIn, int processEosOut);

#ifdef __cplusplus
}
#endif

#endif /* asynInterposeEosH */
