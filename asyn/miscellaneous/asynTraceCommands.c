/* asynTraceCommands.c
 *
 * asynSetTraceMask, asynSetTraceIOMask, asynSetTraceFile and
 * asynSetTraceIOTruncateSize. An empty or missing port name means the
 * global trace settings; addr -1 on a port means the port and all its
 * devices.
 */
/* The trace file names "stdout" and "stderr" mean the process's own streams,
 * not a shell redirection that ends with the command. */
#define epicsStdioStdStreams
#include <stdio.h>
#include <string.h>
#include <errno.h>

#include <epicsStdio.h>

#include "asynDriver.h"
#include "asynShellCommands.h"
#include "asynShellSupport.h"

/* Sets asyn's trace mask, I/O mask, file and truncate size, from C or from iocsh. The C entry
   points pass their value as a void pointer to applyTrace, together with a small setter that casts
   it back, so connecting, error printing and release stand in one place. The iocsh wrappers
   convert their arguments, call those entry points and give the result to iocshSetError, where
   nonzero marks the command as failed. */
typedef asynStatus (*traceSetter)(asynUser *pasynUser, void *arg);

/* Applies set to the port/device, or to the global trace when portName is
 * empty. */
static int applyTrace(const char *command, const char *portName, int addr,
                      traceSetter set, void *arg)
{
    asynUser *pasynUser = NULL;
    asynStatus status;

    if (portName && *portName) {
        pasynUser = asynShellConnect(command, portName, addr);
        if (!pasynUser)
            return -1;
    }
    /* A null user selects the global settings. A connected one is released only after its
       errorMessage has been printed, because the text belongs to it. */
    status = set(pasynUser, arg);
    if (status != asynSuccess)
        printf("%s: %s\n", command,
               pasynUser ? pasynUser->errorMessage : "failed");
    if (pasynUser)
        asynShellRelease(pasynUser);
    return status == asynSuccess ? 0 : -1;
}

static asynStatus setMask(asynUser *pasynUser, void *arg)
{
    return pasynTrace->setTraceMask(pasynUser, *(int *)arg);
}

static asynStatus setIOMask(asynUser *pasynUser, void *arg)
{
    return pasynTrace->setTraceIOMask(pasynUser, *(int *)arg);
}

static asynStatus setFile(asynUser *pasynUser, void *arg)
{
    return pasynTrace->setTraceFile(pasynUser, (FILE *)arg);
}

static asynStatus setTruncateSize(asynUser *pasynUser, void *arg)
{
    return pasynTrace->setTraceIOTruncateSize(pasynUser, *(size_t *)arg);
}

int asynSetTraceMask(const char *portName, int addr, int mask)
{
    return applyTrace("asynSetTraceMask", portName, addr, setMask, &mask);
}

int asynSetTraceIOMask(const char *portName, int addr, int mask)
{
    return applyTrace("asynSetTraceIOMask", portName, addr, setIOMask, &mask);
}

/* A null filename and an empty one differ: null passes a null FILE to the trace, empty means
   stderr. Any other name except stdout is opened for writing, which empties an existing file. If
   the open fails, the trace keeps the file it had. */
int asynSetTraceFile(const char *portName, int addr, const char *filename)
{
    FILE *fp;
    int result;

    if (!filename)
        fp = NULL;                              /* the error log */
    else if (!*filename || strcmp(filename, "stderr") == 0)
        fp = stderr;
    else if (strcmp(filename, "stdout") == 0)
        fp = stdout;
    else {
        fp = fopen(filename, "w");
        if (!fp) {
            printf("asynSetTraceFile: cannot open %s: %s\n", filename,
                   strerror(errno));
            return -1;
        }
    }
    result = applyTrace("asynSetTraceFile", portName, addr, setFile, fp);
    /* A file the trace did not take would otherwise stay open */
    if (result != 0 && fp && fp != stdout && fp != stderr)
        fclose(fp);
    return result;
}

int asynSetTraceIOTruncateSize(const char *portName, int addr, int size)
{
    /* setTruncateSize reads through a size_t pointer, so the int is copied into a variable of that
       width instead of passing its own address. */
    size_t truncateSize;

    /* Checked before the cast, which would turn -1 into the largest size_t. */
    if (size < 0) {
        printf("asynSetTraceIOTruncateSize: size %d is negative\n", size);
        return -1;
    }
    truncateSize = (size_t)size;
    return applyTrace("asynSetTraceIOTruncateSize", portName, addr,
                      setTruncateSize, &truncateSize);
}

static const iocshArg traceArg0 = {"portName", iocshArgString};
static const iocshArg traceArg1 = {"addr", iocshArgInt};
/* The mask is a string argument so that bit names work as well as numbers. */
static const iocshArg maskArg = {"mask", iocshArgString};
static const iocshArg *const maskArgs[] = {&traceArg0, &traceArg1, &maskArg};

const iocshFuncDef asynSetTraceMaskFuncDef = {"asynSetTraceMask", 3, maskArgs};
void asynSetTraceMaskCallFunc(const iocshArgBuf *args)
{
    int mask;
    /* ERROR|BOGUS parses to -1 with mask 1, so mask 1 is applied and the command still fails.
       BOGUS alone leaves mask 0 with -1, so the old mask stays. A plain 0 parses cleanly and
       clears the mask. */
    int parsed = asynParseMask(args[2].sval, asynTraceMaskNames, &mask);

    /* Bits parsed before an invalid term still apply */
    if (parsed == 0 || mask != 0)
        parsed |= asynSetTraceMask(args[0].sval, args[1].ival, mask);
    /* The two results are combined with OR, so a failure in parsing or in setting is enough to
       report an error. */
    iocshSetError(parsed);
}

const iocshFuncDef asynSetTraceIOMaskFuncDef = {"asynSetTraceIOMask", 3, maskArgs};
void asynSetTraceIOMaskCallFunc(const iocshArgBuf *args)
{
    int mask;
    int parsed = asynParseMask(args[2].sval, asynTraceIOMaskNames, &mask);

    if (parsed == 0 || mask != 0)
        parsed |= asynSetTraceIOMask(args[0].sval, args[1].ival, mask);
    iocshSetError(parsed);
}

static const iocshArg fileArg = {"filename", iocshArgString};
static const iocshArg *const fileArgs[] = {&traceArg0, &traceArg1, &fileArg};
const iocshFuncDef asynSetTraceFileFuncDef = {"asynSetTraceFile", 3, fileArgs};
void asynSetTraceFileCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynSetTraceFile(args[0].sval, args[1].ival, args[2].sval));
}

static const iocshArg sizeArg = {"size", iocshArgInt};
static const iocshArg *const sizeArgs[] = {&traceArg0, &traceArg1, &sizeArg};
const iocshFuncDef asynSetTraceIOTruncateSizeFuncDef =
    {"asynSetTraceIOTruncateSize", 3, sizeArgs};
void asynSetTraceIOTruncateSizeCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynSetTraceIOTruncateSize(args[0].sval, args[1].ival,
                                             args[2].ival));
}
