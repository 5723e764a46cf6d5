/* asynTraceSettings.c
 *
 * Trace settings (trace, IO and info masks, the output file, the IO
 * truncation size) of the global trace, of each port and of each device.
 * Settings are written under the trace lock; a trace FILE shared by several
 * ports/devices is closed once none of them uses it any more.
 */
/* Here stdout/stderr must be the C library's streams, not the shell's */
#define epicsStdioStdStreams

#include <stdlib.h>

#include <epicsStdio.h>
#include <epicsMutex.h>

#include "asynManagerPvt.h"

/* One entry for each distinct FILE in use as a trace file. users counts the trace settings that
   hold it, not the calls that print to it. */
typedef struct traceFileUse {
    ELLNODE node;
    FILE   *fp;
    int     users;
} traceFileUse;

static ELLLIST traceFiles;  /* traceFileUse, under the trace lock */

/* Returns NULL for a file that isn't in the list. The trace lock must be held, and stay held for
   as long as the entry is used. */
static traceFileUse *findFileUse(FILE *fp)
{
    traceFileUse *puse;

    for (puse = (traceFileUse *)ellFirst(&traceFiles); puse;
         puse = (traceFileUse *)ellNext(&puse->node)) {
        if (puse->fp == fp) break;
    }
    return puse;
}

/* Trace lock held */
static void useFile(FILE *fp)
{
    traceFileUse *puse = findFileUse(fp);

    if (!puse) {
        puse = calloc(1, sizeof(traceFileUse));
        if (!puse) return;  /* the file just never gets closed */
        puse->fp = fp;
        ellAdd(&traceFiles, &puse->node);
    }
    puse->users++;
}

/* Drops one user and closes the file with the last one. If a port and its two devices share a
   file, users is 3; moving two of them elsewhere leaves it open and moving the third closes it. A
   file without an entry is left open. */
static void releaseFile(FILE *fp)
{
    traceFileUse *puse = findFileUse(fp);

    if (!puse || --puse->users > 0) return;
    ellDelete(&traceFiles, &puse->node);
    free(puse);
    fclose(fp);
}

/* Fills in the defaults: errors only, no IO data, a time prefix, output to stderr. It takes no
   lock and releases no earlier file, so it is meant for a trace that isn't in use yet. */
void asynMgrTraceInit(tracePvt *ptrace)
{
    ptrace->traceMask = ASYN_TRACE_ERROR;
    ptrace->traceIOMask = ASYN_TRACEIO_NODATA;
    ptrace->traceInfoMask = ASYN_TRACEINFO_TIME;
    ptrace->type = traceFileStderr;
    ptrace->fp = NULL;
    ptrace->traceTruncateSize = DEFAULT_TRACE_TRUNCATE_SIZE;
}

/* Falls back to the global trace for a NULL asynUser or one without a port. The result points to
   the live settings, not to a copy, so later changes show through it. */
tracePvt *asynMgrTraceFor(asynUser *pasynUser)
{
    userPvt *puser;

    if (!pasynUser) return &asynMgrGlobals()->trace;
    puser = asynUserToUserPvt(pasynUser);
    if (!puser->pport) return &asynMgrGlobals()->trace;
    return &asynMgrDpCommon(puser)->trace;
}

/* The settings as they are now: they are written under the trace lock, from any thread */
static tracePvt lockedTrace(asynUser *pasynUser)
{
    const tracePvt *ptrace = asynMgrTraceFor(pasynUser);
    tracePvt settings;

    epicsMutexMustLock(asynMgrGlobals()->traceLock);
    settings = *ptrace;
    epicsMutexUnlock(asynMgrGlobals()->traceLock);
    return settings;
}

/* Writes one value into one trace, with the trace lock held. pvalue points to the type that
   particular setter expects. A port-wide change calls it repeatedly with the same pointer, so it
   must leave the value unchanged. */
typedef void (*traceSetter)(tracePvt *ptrace, const void *pvalue);

/* Sets the global trace (no port) or the settings of the one port or device
 * the asynUser is connected to, then announces the change there. A port's
 * settings are its own: its devices keep theirs, and new devices start from
 * the defaults. */
static asynStatus applyTrace(asynUser *pasynUser, traceSetter set,
                             const void *pvalue, asynException exception)
{
    asynGlobals *pglobals = asynMgrGlobals();
    userPvt *puser = pasynUser ? asynUserToUserPvt(pasynUser) : NULL;
    tracePvt *ptrace = asynMgrTraceFor(pasynUser);

    epicsMutexMustLock(pglobals->traceLock);
    set(ptrace, pvalue);
    epicsMutexUnlock(pglobals->traceLock);
    if (puser && puser->pport) asynMgrAnnounce(asynMgrDpCommon(puser), exception);
    return asynSuccess;
}

static void setMask(tracePvt *ptrace, const void *pvalue)
{
    ptrace->traceMask = *(const int *)pvalue;
}

static void setIOMask(tracePvt *ptrace, const void *pvalue)
{
    ptrace->traceIOMask = *(const int *)pvalue;
}

static void setInfoMask(tracePvt *ptrace, const void *pvalue)
{
    ptrace->traceInfoMask = *(const int *)pvalue;
}

/* The value is a size_t, not an int as for the masks; reading it through the wrong type would be
   undefined. */
static void setTruncateSize(tracePvt *ptrace, const void *pvalue)
{
    ptrace->traceTruncateSize = *(const size_t *)pvalue;
}

/* Sorts the stream into one of four kinds. Only the last, a file of the caller's own, keeps its
   pointer in fp and is counted in traceFiles. */
static void setFile(tracePvt *ptrace, const void *pvalue)
{
    FILE *fp = *(FILE *const *)pvalue;

    if (ptrace->type == traceFileFP) releaseFile(ptrace->fp);
    ptrace->fp = NULL;
    /* NULL is a valid choice and selects errlog, which asynMgrTraceFile later reports as NULL
       again. */
    if (!fp) {
        ptrace->type = traceFileErrlog;
    } else if (fp == stdout || fp == epicsGetStdout()) {
        /* Standard streams are stored as a kind without a pointer, so they never enter the list
           and releaseFile never closes them. Both the C library's stream and the one EPICS
           currently uses are recognised. */
        ptrace->type = traceFileStdout;
    } else if (fp == stderr || fp == epicsGetStderr()) {
        ptrace->type = traceFileStderr;
    } else {
        ptrace->type = traceFileFP;
        ptrace->fp = fp;
        useFile(fp);
    }
}

/* One lock serves all ports, so the asynUser doesn't matter. A caller holds it to keep several
   prints together; an epicsMutex is recursive, so the same thread can still call the printers
   meanwhile. */
static asynStatus traceLock(asynUser *pasynUser)
{
    (void)pasynUser;
    epicsMutexMustLock(asynMgrGlobals()->traceLock);
    return asynSuccess;
}

static asynStatus traceUnlock(asynUser *pasynUser)
{
    (void)pasynUser;
    epicsMutexUnlock(asynMgrGlobals()->traceLock);
    return asynSuccess;
}

/* The address of the parameter is enough, because applyTrace uses the value only before it
   returns. The other setters rely on this too. */
static asynStatus setTraceMask(asynUser *pasynUser, int mask)
{
    return applyTrace(pasynUser, setMask, &mask, asynExceptionTraceMask);
}

static int getTraceMask(asynUser *pasynUser)
{
    return lockedTrace(pasynUser).traceMask;
}

static asynStatus setTraceIOMask(asynUser *pasynUser, int mask)
{
    return applyTrace(pasynUser, setIOMask, &mask, asynExceptionTraceIOMask);
}

static int getTraceIOMask(asynUser *pasynUser)
{
    return lockedTrace(pasynUser).traceIOMask;
}

static asynStatus setTraceInfoMask(asynUser *pasynUser, int mask)
{
    /* Only a NULL asynUser names the global info mask */
    if (pasynUser && !asynUserToUserPvt(pasynUser)->pport) return asynError;
    return applyTrace(pasynUser, setInfoMask, &mask, asynExceptionTraceInfoMask);
}

static int getTraceInfoMask(asynUser *pasynUser)
{
    return lockedTrace(pasynUser).traceInfoMask;
}

/* Hands the stream over: unless it is a standard stream, it is closed when its last counted user
   lets go, so the caller must not close it as well. */
static asynStatus setTraceFile(asynUser *pasynUser, FILE *fp)
{
    return applyTrace(pasynUser, setFile, &fp, asynExceptionTraceFile);
}

FILE *asynMgrTraceFile(const tracePvt *ptrace)
{
    switch (ptrace->type) {
    /* Asked for at each call rather than stored, so the output follows a redirection in force for
       the calling thread. */
    case traceFileStdout: return epicsGetStdout();
    case traceFileStderr: return stderr;
    case traceFileFP:     return ptrace->fp;
    default:              return NULL;
    }
}

static FILE *getTraceFile(asynUser *pasynUser)
{
    tracePvt settings = lockedTrace(pasynUser);

    return asynMgrTraceFile(&settings);
}

static asynStatus setTraceIOTruncateSize(asynUser *pasynUser, size_t size)
{
    return applyTrace(pasynUser, setTruncateSize, &size,
                      asynExceptionTraceIOTruncateSize);
}

static size_t getTraceIOTruncateSize(asynUser *pasynUser)
{
    return lockedTrace(pasynUser).traceTruncateSize;
}

/* The entries are matched by position, so they must stay in the order of the members of asynTrace. */
static asynTrace trace = {
    traceLock, traceUnlock,
    setTraceMask, getTraceMask,
    setTraceIOMask, getTraceIOMask,
    setTraceInfoMask, getTraceInfoMask,
    setTraceFile, getTraceFile,
    setTraceIOTruncateSize, getTraceIOTruncateSize,
    asynMgrTracePrint, asynMgrTracePrintSource,
    asynMgrTraceVprint, asynMgrTraceVprintSource,
    asynMgrTracePrintIO, asynMgrTracePrintIOSource,
    asynMgrTraceVprintIO, asynMgrTraceVprintIOSource
};
epicsShareDef asynTrace *pasynTrace = &trace;
