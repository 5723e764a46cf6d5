/* USB1608GErrorMessage.cpp - why a read or write failed, told to the request's client:
 * asyn's device support shows pasynUser->errorMessage with the record's name. */
#include <stdarg.h>
#include <string.h>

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

void USB1608G::refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    epicsVsnprintf(refusal_, sizeof refusal_, format, args);
    va_end(args);
    asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s", refusal_);
}

void USB1608G::passRefusal(asynUser *pasynUser, const char *functionName, int status)
{
    if (refusal_[0] == '\0') {
        setBoardErrorMessage(pasynUser, functionName, status);
        return;
    }
    /* The refusal's text is a whole trace line: the message takes it without its line end */
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize, "%s", refusal_);
    size_t length = strlen(pasynUser->errorMessage);
    if (length > 0 && pasynUser->errorMessage[length - 1] == '\n')
        pasynUser->errorMessage[length - 1] = '\0';
}
