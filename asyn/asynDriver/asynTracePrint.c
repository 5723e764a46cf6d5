/* asynTracePrint.c
 *
 * The trace printers behind asynPrint/asynPrintIO. One call writes, under
 * the trace lock, the prefixes the info mask selects (time, port, source,
 * thread, each followed by a space), the caller's text and, for printIO, the
 * buffer as the IO mask selects, truncated to the truncation size; then it
 * flushes. A NULL trace file means errlog.
 */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsMutex.h>
#include <epicsThread.h>
#include <epicsTime.h>
#include <epicsString.h>
#include <errlog.h>

#include "asynManagerPvt.h"

/* Formats trace output and sends it to a stdio stream or to errlog. The public functions come in
   plain and IO forms, with or without a source position, and as va_list or variadic versions; the
   variadic ones wrap the va_list ones, which all end in tracePrint. That function chooses the
   settings for the asynUser, tests the mask, and writes prefix, text and data under one hold of
   the trace lock, so that messages from several threads do not mix. The helpers below it expect
   that lock to be held and return character counts, which add up to the result. */
#define HEX_BYTES_PER_LINE 20

/* A NULL fp selects errlog. A negative result from the print call counts as 0, so a failed write
   cannot reduce the total. args is used up here and must not be read again by the caller. */
static int outV(FILE *fp, const char *format, va_list args)
{
    int n = fp ? vfprintf(fp, format, args) : errlogVprintf(format, args);
    return n > 0 ? n : 0;
}

/* The separate declaration carries the attribute that lets the compiler check the arguments from
   the third on against the format. */
static int out(FILE *fp, const char *format, ...) EPICS_PRINTF_STYLE(2,3);
static int out(FILE *fp, const char *format, ...)
{
    va_list args;
    int n;

    va_start(args, format);
    n = outV(fp, format, args);
    va_end(args);
    return n;
}

static const char *baseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *backslash = strrchr(path, '\\');

    /* The later separator wins, so a path mixing both, such as C:\src/drv.c, gives drv.c. */
    if (backslash > slash) slash = backslash;
    return slash ? slash + 1 : path;
}

/* The order of the prefixes is fixed by the code, whatever the mask. pasynUser may be NULL or
   unconnected: with a NULL one the port prefix reads "[,-1,0] ". */
static int printPrefix(FILE *fp, asynUser *pasynUser, int infoMask,
                       const char *fileName, int line)
{
    int n = 0;

    if (infoMask & ASYN_TRACEINFO_TIME) {
        epicsTimeStamp now;
        char stamp[40];
        epicsTimeGetCurrent(&now);
        /* %03f prints milliseconds; the text takes 23 characters, well within the buffer. */
        epicsTimeToStrftime(stamp, sizeof(stamp), "%Y/%m/%d %H:%M:%S.%03f", &now);
        n += out(fp, "%s ", stamp);
    }
    if (infoMask & ASYN_TRACEINFO_PORT) {
        userPvt *puser = pasynUser ? asynUserToUserPvt(pasynUser) : NULL;
        const char *portName = (puser && puser->pport) ? puser->pport->portName : "";
        int addr = (puser && puser->pdevice) ? puser->pdevice->addr : -1;
        n += out(fp, "[%s,%d,%d] ", portName, addr, pasynUser ? pasynUser->reason : 0);
    }
    /* The printers without a source position pass a NULL fileName, so they omit this prefix even
       when the mask asks for it. */
    if ((infoMask & ASYN_TRACEINFO_SOURCE) && fileName)
        n += out(fp, "[%s:%d] ", baseName(fileName), line);
    if (infoMask & ASYN_TRACEINFO_THREAD)
        n += out(fp, "[%s,%p,%u] ", epicsThreadGetNameSelf(),
                 (void *)epicsThreadGetIdSelf(), epicsThreadGetPrioritySelf());
    return n;
}

static int dumpEscaped(FILE *fp, const char *buffer, size_t len)
{
    /* One raw byte may grow to four characters, as in a \x00 style escape, plus the terminating
       NUL: 10 bytes need 41. */
    size_t size = 4 * len + 1;
    char *escaped = malloc(size);
    int n;

    /* Without memory the escaped dump is left out, its newline included; the rest of the message
       is still printed. */
    if (!escaped) return 0;
    epicsStrnEscapedFromRaw(escaped, size, buffer, len);
    n = out(fp, "%s\n", escaped);
    free(escaped);
    return n;
}

static int dumpHex(FILE *fp, const char *buffer, size_t len)
{
    size_t i;
    int n = 0;

    for (i = 0; i < len; i++) {
        /* The cast prevents sign extension, which would print a byte such as ff as ffffffff where
           char is signed. */
        n += out(fp, "%2.2x ", (unsigned char)buffer[i]);
        if ((i + 1) % HEX_BYTES_PER_LINE == 0) n += out(fp, "\n");
    }
    /* Ends a partly filled line, and gives empty data a line of its own. 45 bytes make lines of
       20, 20 and 5; 40 bytes make two lines, both already ended in the loop. */
    if (len % HEX_BYTES_PER_LINE != 0 || len == 0) n += out(fp, "\n");
    return n;
}

/* The IO mask bits combine: each chosen format prints the same, possibly shortened, data again in
   the order ASCII, escaped, hex. */
static int dumpIO(FILE *fp, const tracePvt *ptrace, const char *buffer, size_t len)
{
    int ioMask = ptrace->traceIOMask;
    int n = 0;

    if (!buffer) len = 0;
    /* With a truncation size of 80, a buffer of 200 bytes is shown as its first 80, with no mark
       that the rest was dropped. */
    if (len > ptrace->traceTruncateSize) len = ptrace->traceTruncateSize;
    /* With no data to show, the newline still ends the caller's text. */
    if (ioMask == 0 || ptrace->traceTruncateSize == 0) return out(fp, "\n");
    /* The precision bounds the read, so the buffer needs no terminating NUL; a NUL inside the data
       ends this form early, while the hex dump goes on past it. */
    if (ioMask & ASYN_TRACEIO_ASCII) n += out(fp, "%.*s\n", (int)len, buffer);
    if (ioMask & ASYN_TRACEIO_ESCAPE) n += dumpEscaped(fp, buffer, len);
    if (ioMask & ASYN_TRACEIO_HEX) n += dumpHex(fp, buffer, len);
    return n;
}

/* Every printer comes here; buffer is NULL for the plain ones */
static int tracePrint(asynUser *pasynUser, int reason, int withIO,
                      const char *buffer, size_t len,
                      const char *fileName, int line,
                      const char *pformat, va_list args)
{
    asynGlobals *pglobals = asynMgrGlobals();
    /* Picks the settings of the connected device or port, or the global ones for a NULL or
       unconnected user. */
    tracePvt *ptrace = asynMgrTraceFor(pasynUser);
    FILE *fp;
    int n;

    if (!pformat) return 0;
    /* The mask is written under the trace lock, from any thread */
    epicsMutexMustLock(pglobals->traceLock);
    /* One bit shared by reason and mask is enough to print. */
    if (!(ptrace->traceMask & reason)) {
        epicsMutexUnlock(pglobals->traceLock);
        return 0;
    }
    /* A changed trace file is also released under this lock, so the stream chosen here is not
       closed by setFile while it is being written. */
    fp = asynMgrTraceFile(ptrace);
    n = printPrefix(fp, pasynUser, ptrace->traceInfoMask, fileName, line);
    n += outV(fp, pformat, args);
    if (withIO) n += dumpIO(fp, ptrace, buffer, len);
    /* Flushing each message puts it in the file at once; with a NULL fp the text went to errlog
       and there is no stream to flush. */
    if (fp) fflush(fp);
    /* epicsMutex is recursive, so a thread that already holds the trace lock to group several
       messages can still print; its outer hold outlasts this unlock. */
    epicsMutexUnlock(pglobals->traceLock);
    return n;
}

/* As in the other va_list versions, the caller keeps the duty to call va_end on pvar, and must not
   reuse it before that. */
int asynMgrTraceVprint(asynUser *pasynUser, int reason,
                       const char *pformat, va_list pvar)
{
    return tracePrint(pasynUser, reason, 0, NULL, 0, NULL, 0, pformat, pvar);
}

int asynMgrTraceVprintSource(asynUser *pasynUser, int reason,
                             const char *fileName, int line,
                             const char *pformat, va_list pvar)
{
    return tracePrint(pasynUser, reason, 0, NULL, 0, fileName, line, pformat, pvar);
}

/* The flag 1 marks an IO print, so even a NULL buffer goes through dumpIO and gets its newline. */
int asynMgrTraceVprintIO(asynUser *pasynUser, int reason,
                         const char *buffer, size_t len,
                         const char *pformat, va_list pvar)
{
    return tracePrint(pasynUser, reason, 1, buffer, len, NULL, 0, pformat, pvar);
}

int asynMgrTraceVprintIOSource(asynUser *pasynUser, int reason,
                               const char *buffer, size_t len,
                               const char *fileName, int line,
                               const char *pformat, va_list pvar)
{
    return tracePrint(pasynUser, reason, 1, buffer, len, fileName, line,
                      pformat, pvar);
}

/* Returns the number of characters written, or 0 when the mask suppresses the message or the
   format is NULL. */
int asynMgrTracePrint(asynUser *pasynUser, int reason, const char *pformat, ...)
{
    va_list args;
    int n;

    va_start(args, pformat);
    n = asynMgrTraceVprint(pasynUser, reason, pformat, args);
    va_end(args);
    return n;
}

int asynMgrTracePrintSource(asynUser *pasynUser, int reason,
                            const char *fileName, int line,
                            const char *pformat, ...)
{
    va_list args;
    int n;

    va_start(args, pformat);
    n = asynMgrTraceVprintSource(pasynUser, reason, fileName, line, pformat, args);
    va_end(args);
    return n;
}

int asynMgrTracePrintIO(asynUser *pasynUser, int reason,
                        const char *buffer, size_t len, const char *pformat, ...)
{
    va_list args;
    int n;

    va_start(args, pformat);
    n = asynMgrTraceVprintIO(pasynUser, reason, buffer, len, pformat, args);
    va_end(args);
    return n;
}

/* buffer and len describe the data to dump; the variable arguments belong to pformat alone. */
int asynMgrTracePrintIOSource(asynUser *pasynUser, int reason,
                              const char *buffer, size_t len,
                              const char *fileName, int line,
                              const char *pformat, ...)
{
    va_list args;
    int n;

    va_start(args, pformat);
    n = asynMgrTraceVprintIOSource(pasynUser, reason, buffer, len, fileName, line,
                                   pformat, args);
    va_end(args);
    return n;
}
