/* asynMaskParse.c
 *
 * Trace masks typed in the shell: numbers or bit names joined by '|' or '+',
 * e.g. "ERROR|FLOW", "0x11", "ASYN_TRACE_ERROR+WARNING".
 */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <epicsString.h>
#include <epicsStdio.h>

#include "asynDriver.h"
#include "asynShellSupport.h"

/* Turns typed text into a trace mask. asynParseMask splits the text at '|' and '+', trims the
   blanks round each term and ORs together the values that termValue finds. termValue converts a
   number itself, or looks a name up in the table its caller passes, after skipPrefixes has
   shortened it. Both tables end with a NULL name, which stops the search. */
const asynMaskName asynTraceMaskNames[] = {
    {"ERROR",   ASYN_TRACE_ERROR},
    {"DEVICE",  ASYN_TRACEIO_DEVICE},
    {"FILTER",  ASYN_TRACEIO_FILTER},
    {"DRIVER",  ASYN_TRACEIO_DRIVER},
    {"FLOW",    ASYN_TRACE_FLOW},
    {"WARNING", ASYN_TRACE_WARNING},
    {NULL, 0}
};

const asynMaskName asynTraceIOMaskNames[] = {
    {"NODATA", ASYN_TRACEIO_NODATA},
    {"ASCII",  ASYN_TRACEIO_ASCII},
    {"ESCAPE", ASYN_TRACEIO_ESCAPE},
    {"HEX",    ASYN_TRACEIO_HEX},
    {NULL, 0}
};

/* text is not terminated at len, so the length is tested first; otherwise a prefix could match
   characters beyond the term. */
static int startsWithNoCase(const char *text, size_t len, const char *prefix)
{
    size_t n = strlen(prefix);
    return len >= n && epicsStrnCaseCmp(text, prefix, n) == 0;
}

/* Drops the optional ASYN_ and TRACE_/TRACEIO_/TRACEINFO_ prefixes */
static void skipPrefixes(const char **ptext, size_t *plen)
{
    static const char *kinds[] = {"TRACEINFO_", "TRACEIO_", "TRACE_", NULL};
    int i;

    if (startsWithNoCase(*ptext, *plen, "ASYN_")) {
        *ptext += 5;
        *plen -= 5;
    }
    for (i = 0; kinds[i]; i++) {
        size_t n = strlen(kinds[i]);
        if (startsWithNoCase(*ptext, *plen, kinds[i])) {
            *ptext += n;
            *plen -= n;
            return;
        }
    }
}

/* The value of one term [text, text+len); 0 if it is a number or a name */
static int termValue(const char *text, size_t len, const asynMaskName *names,
                     int *pvalue)
{
    char *end;
    int i;

    if (len == 0)
        return -1;
    /* Base 0 makes 0x11 equal 17 and 010 equal 8. strtol does not know len, so the term counts
       only if all of it was used: "12x" stops after two of three characters and is refused. */
    if (isdigit((unsigned char)text[0]) || text[0] == '-') {
        *pvalue = (int)strtol(text, &end, 0);
        return (size_t)(end - text) == len ? 0 : -1;
    }
    /* ASYN_TRACE_ERROR shrinks from 16 characters to 11 and then to 5, leaving ERROR. */
    skipPrefixes(&text, &len);
    for (i = 0; names[i].name; i++) {
        if (strlen(names[i].name) == len &&
            epicsStrnCaseCmp(text, names[i].name, len) == 0) {
            *pvalue = names[i].value;
            return 0;
        }
    }
    return -1;
}

/* '+' means OR, not addition: "1+3" gives 3. After a failure *mask may hold the terms before the
   bad one, so use it only when 0 is returned. */
int asynParseMask(const char *text, const asynMaskName *names, int *mask)
{
    const char *p = text;

    *mask = 0;
    if (!text || !*text) {
        printf("no mask given: use a number or names joined by '|' or '+'\n");
        return -1;
    }
    for (;;) {
        const char *start, *end;
        int value;

        while (isspace((unsigned char)*p)) p++;
        start = p;
        while (*p && *p != '|' && *p != '+') p++;
        end = p;
        while (end > start && isspace((unsigned char)end[-1])) end--;
        /* An empty term has length 0 and is refused, so "ERROR|" fails. */
        if (termValue(start, (size_t)(end - start), names, &value) != 0) {
            printf("mask \"%s\" invalid at \"%s\": use a number or names joined by '|' or '+'\n",
                   text, start);
            return -1;
        }
        *mask |= value;
        if (!*p)
            return 0;
        p++;
    }
}
