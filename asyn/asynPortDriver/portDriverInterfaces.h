/* asynPortDriver's C interface tables: each entry takes the driver's lock around the
 * matching virtual operation of the asynPortDriver passed as drvPvt. */
#ifndef portDriverInterfaces_H
#define portDriverInterfaces_H

#include <asynStandardInterfaces.h>

/* Points the interfaces selected by interfaceMask at the tables, and makes those also
 * in interruptMask interrupt sources */
void selectPortDriverInterfaces(asynStandardInterfaces *pInterfaces, int interfaceMask, int interruptMask);

/* True if pinterface is asynPortDriver's asynCommon table, so that its drvPvt is an asynPortDriver */
bool isPortDriverCommon(const void *pinterface);

#endif /* portDriverInterfaces_H */
