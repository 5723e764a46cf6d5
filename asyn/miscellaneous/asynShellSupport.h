/* asynShellSupport.h
 *
 * Pieces the shell command families share: connecting a temporary asynUser
 * to a port, running one call in a queued request and waiting for it, the
 * trace-mask parser, and the table of iocsh definitions that asynRegister
 * walks. Private to the miscellaneous folder.
 */
#ifndef asynShellSupportH
#define asynShellSupportH

#include <iocsh.h>
#include "asynDriver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A temporary asynUser connected to (portName, addr), or NULL after printing
 * why not. Release it with asynShellRelease. */
asynUser *asynShellConnect(const char *command, const char *portName, int addr);
void asynShellRelease(asynUser *pasynUser);

/* A call made from the port's queue (Connect priority, even when the port is
 * not connected) on interface interfaceType; the result is its status. */
typedef asynStatus (*asynShellQueuedCall)(asynUser *pasynUser,
                                          void *pinterface, void *drvPvt,
                                          void *arg);

/* Queues call on (portName, addr), waits for it (2 s queue timeout) and
 * returns 0, or prints the failure and returns -1. */
int asynShellRunQueued(const char *command, const char *portName, int addr,
                       const char *interfaceType, asynShellQueuedCall call,
                       void *arg);

/* The bytes that a C-escaped string stands for ("\r\n", "\x03", ...), in a
 * malloc'd, NUL-terminated buffer; *plen receives their number. */
char *asynShellTranslateEscapes(const char *text, size_t *plen);

/* One name of a mask bit, as the shell accepts it */
typedef struct asynMaskName {
    const char *name;
    int         value;
} asynMaskName;

extern const asynMaskName asynTraceMaskNames[];
extern const asynMaskName asynTraceIOMaskNames[];

/* Parses a mask given as terms joined by '|' or '+', each a number (base 0)
 * or a bit name, with optional ASYN_ and TRACE_/TRACEIO_/TRACEINFO_ prefixes.
 * *mask receives the bits parsed up to the first invalid term. Returns 0 if
 * the whole text parsed, -1 (after printing where it stopped) otherwise. */
int asynParseMask(const char *text, const asynMaskName *names, int *mask);

/* The iocsh definition of each command, by family file */
#define ASYN_SHELL_COMMAND(name) \
    extern const iocshFuncDef name##FuncDef; \
    void name##CallFunc(const iocshArgBuf *args);

ASYN_SHELL_COMMAND(asynReport)
ASYN_SHELL_COMMAND(asynSetOption)
ASYN_SHELL_COMMAND(asynShowOption)
ASYN_SHELL_COMMAND(asynSetTraceMask)
ASYN_SHELL_COMMAND(asynSetTraceIOMask)
ASYN_SHELL_COMMAND(asynSetTraceFile)
ASYN_SHELL_COMMAND(asynSetTraceIOTruncateSize)
ASYN_SHELL_COMMAND(asynEnable)
ASYN_SHELL_COMMAND(asynAutoConnect)
ASYN_SHELL_COMMAND(asynOctetConnect)
ASYN_SHELL_COMMAND(asynOctetDisconnect)
ASYN_SHELL_COMMAND(asynOctetRead)
ASYN_SHELL_COMMAND(asynOctetWrite)
ASYN_SHELL_COMMAND(asynOctetWriteRead)
ASYN_SHELL_COMMAND(asynOctetFlush)
ASYN_SHELL_COMMAND(asynOctetSetInputEos)
ASYN_SHELL_COMMAND(asynOctetGetInputEos)
ASYN_SHELL_COMMAND(asynOctetSetOutputEos)
ASYN_SHELL_COMMAND(asynOctetGetOutputEos)
ASYN_SHELL_COMMAND(asynWaitConnect)
ASYN_SHELL_COMMAND(asynSetAutoConnectTimeout)

#ifdef __cplusplus
}
#endif

#endif /* asynShellSupportH */
