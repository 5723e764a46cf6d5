/* asynAPI.h
 *
 * ASYN_API marks the declarations the asyn library exports. asynDriver.h
 * includes it; a driver may include it to declare its own exports the same way.
 */
#ifndef asynAPIH
#define asynAPIH

#include <shareLib.h>

#ifndef ASYN_API
#define ASYN_API epicsShareFunc
#endif

#endif /* asynAPIH */
