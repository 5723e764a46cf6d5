/* Shared pieces of the interface Base tables. */
#include <epicsStdio.h>
#include <errlog.h>

#include "asynInterfaceBase.h"

namespace asynInterfaceBase {

// Reports problems with a driver's interface table in two ways. An operation the driver lacks is
// described in the asynUser's errorMessage and traced, while a bad registration goes to errlog, as
// validInterface is given no asynUser to carry the text.
asynStatus notSupported(asynUser *pasynUser, const char *interfaceType,
                        const char *operation)
{
    if (!pasynUser) return asynError;
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s is not supported", operation);
    asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s %s is not supported\n",
              interfaceType, operation);
    return asynError;
}

bool validInterface(const char *baseType, const char *portName,
                    const asynInterface *pinterface)
{
    const char *problem = 0;
    // The order matters: pinterface->pinterface may be read only after pinterface itself is known
    // not to be NULL.
    if (!portName) problem = "portName is NULL";
    else if (!pinterface) problem = "asynInterface is NULL";
    else if (!pinterface->pinterface) problem = "pinterface is NULL";
    if (!problem) return true;
    errlogPrintf("%s initialize port %s: %s\n", baseType,
                 portName ? portName : "(null)", problem);
    return false;
}

} // namespace asynInterfaceBase
