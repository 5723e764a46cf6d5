/* asynShellCommands.h
 *
 * The C functions behind asyn's shell commands. Each prints its own error
 * message and returns 0 (or a count) on success, -1 on failure; they may be
 * called directly from C as well as from the shell.
 */
#ifndef asynShellCommandsH
#define asynShellCommandsH

#include <shareLib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reports and options */
epicsShareFunc int asynReport(int level, const char *portName);
epicsShareFunc int asynSetOption(const char *portName, int addr,
                                 const char *key, const char *val);
epicsShareFunc int asynShowOption(const char *portName, int addr,
                                  const char *key);

/* Trace; the masks are the numeric values (the shell also accepts names) */
epicsShareFunc int asynSetTraceMask(const char *portName, int addr, int mask);
epicsShareFunc int asynSetTraceIOMask(const char *portName, int addr, int mask);
epicsShareFunc int asynSetTraceFile(const char *portName, int addr,
                                    const char *filename);
epicsShareFunc int asynSetTraceIOTruncateSize(const char *portName, int addr,
                                              int size);

/* Enable and connection */
epicsShareFunc int asynEnable(const char *portName, int addr, int yesNo);
epicsShareFunc int asynAutoConnect(const char *portName, int addr, int yesNo);
epicsShareFunc int asynWaitConnect(const char *portName, double timeout);
epicsShareFunc int asynSetAutoConnectTimeout(double timeout);

/* Named octet connections */
epicsShareFunc int asynOctetConnect(const char *entry, const char *port,
                                    int addr, int timeout, int buffer_len,
                                    const char *drvInfo);
epicsShareFunc int asynOctetDisconnect(const char *entry);
epicsShareFunc int asynOctetRead(const char *entry, int nread);
epicsShareFunc int asynOctetWrite(const char *entry, const char *output);
epicsShareFunc int asynOctetWriteRead(const char *entry, const char *output,
                                      int nread);
epicsShareFunc int asynOctetFlush(const char *entry);

/* End-of-string settings of a port's octet interface */
epicsShareFunc int asynOctetSetInputEos(const char *portName, int addr,
                                        const char *eos);
epicsShareFunc int asynOctetGetInputEos(const char *portName, int addr);
epicsShareFunc int asynOctetSetOutputEos(const char *portName, int addr,
                                         const char *eos);
epicsShareFunc int asynOctetGetOutputEos(const char *portName, int addr);

#ifdef __cplusplus
}
#endif

#endif /* asynShellCommandsH */
