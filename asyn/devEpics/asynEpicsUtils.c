/* asynEpicsUtils.c: link parsing and status-to-alarm mapping for asyn device support. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsString.h>

#include "asynEpicsUtils.h"

/* Parses link text into a port name, address, timeout, optional mask and driver string, and turns
   an asynStatus into an EPICS alarm. Callers reach the functions through the table that
   pasynEpicsUtils points to. The two link parsers clear their outputs, then walk the text with
   small helpers that return the position after what they consumed, or NULL when a required item is
   absent. Failures leave a message in pasynUser->errorMessage and release whatever was allocated.
   After success the caller owns the port and driver strings and hands them back to parseLinkFree. */
static const char asynSyntax[] = "asyn(<port> <addr> <timeout>)<drvInfo>";
static const char asynMaskSyntax[] = "asynMask(<port> <addr> <mask> <timeout>)<drvInfo>";

/* The cast matters: isspace is undefined for a negative char, which bytes above 127 can be. */
static int isSeparator(char c)
{
    return c == ',' || isspace((unsigned char)c);
}

/* A run of separators counts as one, so "L0,,3" reads the same as "L0 3"; a field cannot be left
   out by writing two commas. */
static const char *skipSeparators(const char *p)
{
    while (*p && isSeparator(*p)) p++;
    return p;
}

/* Returns asynError so that a parser can fail in a single return statement. */
static asynStatus linkError(asynUser *pasynUser, const char *what, const char *syntax)
{
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s; the link must be %s", what, syntax);
    return asynError;
}

/* Copies the port name (up to a separator or ')') into *port; returns the text after it. */
static const char *parsePort(const char *p, char **port)
{
    const char *end;
    while (*p && isspace((unsigned char)*p)) p++;
    end = p;
    while (*end && *end != ')' && !isSeparator(*end)) end++;
    /* An empty name gives NULL and leaves *port alone. */
    if (end == p) return NULL;
    *port = calloc(1, (size_t)(end - p) + 1);
    /* calloc zeroed one byte more than the name, which terminates the copy. When memory runs out
       *port stays NULL although the return value is not, so callers test both. */
    if (*port) memcpy(*port, p, (size_t)(end - p));
    return end;
}

/* The text after ')', leading white space skipped; NULL when empty. */
static char *copyUserParam(const char *p)
{
    while (*p && isspace((unsigned char)*p)) p++;
    return *p ? epicsStrDup(p) : NULL;
}

/* Optional "<timeout>)" at p; sets pasynUser->timeout (1.0 s by default) and returns the text
 * after ')', or NULL when the text is not a number followed by ')'. */
static const char *parseTimeout(asynUser *pasynUser, const char *p)
{
    char *end;
    double timeout;
    p = skipSeparators(p);
    /* Stored before any test, so ")" alone yields 1.0 and a failed parse does not leave a timeout
       from earlier use. */
    pasynUser->timeout = 1.0;
    if (*p == ')') return p + 1;
    timeout = strtod(p, &end);
    if (end == p) return NULL;
    p = skipSeparators(end);
    if (*p != ')') return NULL;
    /* Taken over only once the ')' has been seen. */
    pasynUser->timeout = timeout;
    return p + 1;
}

/* Example: "asyn(L0 3 0.5)CMD" gives port L0, address 3, timeout 0.5 and userParam "CMD". */
static asynStatus parseInstio(asynUser *pasynUser, const char *text, char **port, int *addr,
                              char **userParam)
{
    /* Text before "asyn(" is ignored. An "asynMask(" link does not contain this string and is
       refused here. */
    const char *p = strstr(text, "asyn(");
    char *end;

    if (!p) return linkError(pasynUser, "no \"asyn(\" in the link", asynSyntax);
    p = parsePort(p + strlen("asyn("), port);
    if (!p) return linkError(pasynUser, "no port name", asynSyntax);
    if (!*port) return linkError(pasynUser, "out of memory", asynSyntax);
    if (!*p) return linkError(pasynUser, "the link ends after the port name", asynSyntax);
    p = skipSeparators(p);
    /* "asyn(L0)" is complete: the address keeps the 0 set by parseLink. */
    if (*p == ')') {
        pasynUser->timeout = 1.0;
        p++;
    } else {
        *addr = (int)strtol(p, &end, 0);
        /* Base 0 lets the address be decimal, hex or octal: 0x10 is 16. When strtol consumes
           nothing, end equals p. */
        if (end == p) return linkError(pasynUser, "bad address", asynSyntax);
        p = parseTimeout(pasynUser, end);
        if (!p) return linkError(pasynUser, "bad timeout or missing ')'", asynSyntax);
    }
    *userParam = copyUserParam(p);
    return asynSuccess;
}

static asynStatus parseVmeio(asynUser *pasynUser, const struct vmeio *pvmeio, char **port,
                             int *addr, char **userParam)
{
    /* A missing parm becomes an empty string and so ends in the "no port name" error. */
    const char *p = pvmeio->parm ? pvmeio->parm : "";
    *addr = pvmeio->signal;
    p = parsePort(p, port);
    if (!p) return linkError(pasynUser, "no port name after '@'", "#C<card> S<addr> @<port> <drvInfo>");
    if (!*port) return linkError(pasynUser, "out of memory", asynSyntax);
    /* This form has no timeout field, so the default always applies. */
    pasynUser->timeout = 1.0;
    *userParam = copyUserParam(p);
    return asynSuccess;
}

static asynStatus parseLink(asynUser *pasynUser, DBLINK *plink, char **port, int *addr,
                            char **userParam)
{
    asynStatus status;
    *port = NULL;
    *userParam = NULL;
    *addr = 0;
    switch (plink->type) {
    case INST_IO:
        status = parseInstio(pasynUser, plink->value.instio.string ? plink->value.instio.string : "",
                             port, addr, userParam);
        break;
    case VME_IO:
        status = parseVmeio(pasynUser, &plink->value.vmeio, port, addr, userParam);
        break;
    default:
        status = linkError(pasynUser, "the link is neither INST_IO nor VME_IO", asynSyntax);
        break;
    }
    /* A failure can come after the port name was allocated, as with a bad address. The outputs
       were set to NULL at the start, so freeing is valid at whichever step parsing stopped. */
    if (status != asynSuccess) pasynEpicsUtils->parseLinkFree(pasynUser, port, userParam);
    return status;
}

/* Example: "asynMask(L0 0 0xff)" gives address 0, mask 255 and timeout 1.0. Unlike parseInstio
   there is no early exit at ')', so "asynMask(L0)" fails on the address and "asynMask(L0 3)" on
   the mask. */
static asynStatus parseMaskInstio(asynUser *pasynUser, const char *text, char **port, int *addr,
                                  epicsUInt32 *mask, char **userParam)
{
    const char *p = strstr(text, "asynMask(");
    char *end;

    if (!p) return linkError(pasynUser, "no \"asynMask(\" in the link", asynMaskSyntax);
    p = parsePort(p + strlen("asynMask("), port);
    if (!p) return linkError(pasynUser, "no port name", asynMaskSyntax);
    if (!*port) return linkError(pasynUser, "out of memory", asynMaskSyntax);
    p = skipSeparators(p);
    *addr = (int)strtol(p, &end, 0);
    if (end == p) return linkError(pasynUser, "missing or bad address", asynMaskSyntax);
    p = skipSeparators(end);
    *mask = (epicsUInt32)strtoul(p, &end, 0);
    if (end == p) return linkError(pasynUser, "missing or bad mask", asynMaskSyntax);
    p = parseTimeout(pasynUser, end);
    if (!p) return linkError(pasynUser, "bad timeout or missing ')'", asynMaskSyntax);
    *userParam = copyUserParam(p);
    return asynSuccess;
}

static asynStatus parseLinkMask(asynUser *pasynUser, DBLINK *plink, char **port, int *addr,
                                epicsUInt32 *mask, char **userParam)
{
    asynStatus status;
    *port = NULL;
    *userParam = NULL;
    *addr = 0;
    *mask = 0;
    if (plink->type == INST_IO)
        status = parseMaskInstio(pasynUser, plink->value.instio.string ? plink->value.instio.string : "",
                                 port, addr, mask, userParam);
    else
        status = linkError(pasynUser, "the link is not INST_IO", asynMaskSyntax);
    /* Only the strings are released; *addr and *mask may keep values read before the failure. */
    if (status != asynSuccess) pasynEpicsUtils->parseLinkFree(pasynUser, port, userParam);
    return status;
}

/* Setting the pointers to NULL makes a second call harmless, as when ~Binding runs after a failed
   parse. */
static asynStatus parseLinkFree(asynUser *pasynUser, char **port, char **userParam)
{
    (void)pasynUser;
    free(*port);
    *port = NULL;
    free(*userParam);
    *userParam = NULL;
    return asynSuccess;
}

static epicsAlarmCondition alarmForStatus(asynStatus status, epicsAlarmCondition defaultStat)
{
    switch (status) {
    case asynTimeout:      return epicsAlarmTimeout;
    case asynOverflow:     return epicsAlarmHwLimit;
    case asynDisconnected: return epicsAlarmComm;
    case asynDisabled:     return epicsAlarmDisable;
    /* Other failures, asynError among them, take the caller's default, such as a read or write
       alarm. */
    default:               return defaultStat;
    }
}

static void asynStatusToEpicsAlarm(asynStatus status,
                                   epicsAlarmCondition defaultStat, epicsAlarmCondition *pStat,
                                   epicsAlarmSeverity defaultSevr, epicsAlarmSeverity *pSevr)
{
    /* A success leaves both values alone, including an alarm the driver set. */
    if (status == asynSuccess) return;
    /* Status and severity are filled independently: a driver that set only a severity keeps it and
       gets a status from here. */
    if (*pStat == epicsAlarmNone) *pStat = alarmForStatus(status, defaultStat);
    if (*pSevr == epicsSevNone) *pSevr = defaultSevr;
}

/* The initialisers are positional and must keep the member order of struct asynEpicsUtils. */
static asynEpicsUtils utils = {
    parseLink, parseLinkMask, parseLinkFree, asynStatusToEpicsAlarm
};
asynEpicsUtils *pasynEpicsUtils = &utils;
