/* asynInterposeSupport.h
 *
 * Installing an octet layer over a port's (or device's) octet interface.
 * Private to the interpose layers.
 */
#ifndef asynInterposeSupportH
#define asynInterposeSupportH

#include "asynDriver.h"
#include "asynOctet.h"

/* Interposes player on (portName, addr) and returns the interface below in
 * *pplower and *plowerPvt: 0, or -1 after printing why (nothing is installed
 * when the port has no octet interface). */
int asynInterposeOctet(const char *command, const char *portName, int addr,
                       asynInterface *player, asynOctet **pplower,
                       void **plowerPvt);

#endif /* asynInterposeSupportH */
