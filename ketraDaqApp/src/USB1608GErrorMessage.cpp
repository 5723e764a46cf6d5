/* USB1608GErrorMessage.cpp - why a read or write failed, told to the request's client:
 * asyn's device support shows pasynUser->errorMessage with the record's name. */
#include <epicsStdio.h>
#include <cbw32.h>

#include "USB1608G.h"

static const char *driverName = "USB1608G";

void USB1608G::setErrorMessage(asynUser *pasynUser, const char *functionName, const char *why)
{
    const char *paramName = NULL;
    if (getParamName(pasynUser->reason, &paramName) != asynSuccess || paramName == NULL)
        paramName = "?";
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s:%s: %s: %s",
                  driverName, functionName, paramName, why);
}

/* The board library's own text for a status it returned, and the status itself */
void USB1608G::setBoardErrorMessage(asynUser *pasynUser, const char *functionName, int status)
{
    char why[128];
    epicsSnprintf(why, sizeof why, "%s, status=%d", cbErrorText(status), status);
    setErrorMessage(pasynUser, functionName, why);
}
