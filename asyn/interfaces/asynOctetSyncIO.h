/* asynOctetSyncIO: synchronous asynOctet I/O holding the port lock. */
#ifndef asynOctetSyncIOH
#define asynOctetSyncIOH

#include <stddef.h>
#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A table of function pointers for blocking octet I/O, reached through the global
   pasynOctetSyncIO. A caller connects once, uses the returned asynUser for transfers, flushes and
   end-of-string settings, then passes it to disconnect. For a single operation the Once members
   take port, addr and drvInfo instead of an asynUser. Members that transfer data take a timeout,
   while flush and the end-of-string members do not. */
#define asynOctetSyncIOType "asynOctetSyncIO"
typedef struct asynOctetSyncIO {
    /* The asynUser returned through ppasynUser is the first argument of the members below that
       have no Once in their name. */
    asynStatus (*connect)(const char *port, int addr,
                          asynUser **ppasynUser, const char *drvInfo);
    asynStatus (*disconnect)(asynUser *pasynUser);
    /* nbytesTransferred may be NULL. */
    asynStatus (*write)(asynUser *pasynUser, const char *buffer,
                        size_t buffer_len, double timeout,
                        size_t *nbytesTransferred);
    /* nbytesTransferred and eomReason may be NULL. A 0 is stored after the data only when the
       count is below buffer_len, so for a string of up to 80 characters pass a buffer of at least
       81. */
    asynStatus (*read)(asynUser *pasynUser, char *buffer, size_t buffer_len,
                       double timeout, size_t *nbytesTransferred,
                       int *eomReason);
    /* flush, write and read while holding the port lock once */
    asynStatus (*writeRead)(asynUser *pasynUser,
                            const char *write_buffer, size_t write_buffer_len,
                            char *read_buffer, size_t read_buffer_len,
                            double timeout,
                            size_t *nbytesOut, size_t *nbytesIn,
                            int *eomReason);
    /* Runs with a fixed timeout chosen by the implementation. */
    asynStatus (*flush)(asynUser *pasynUser);
    /* eos must not be NULL; eoslen gives its length in bytes. */
    asynStatus (*setInputEos)(asynUser *pasynUser,
                              const char *eos, int eoslen);
    /* eossize is the room in eos; eos and eoslen must both be non-NULL. */
    asynStatus (*getInputEos)(asynUser *pasynUser,
                              char *eos, int eossize, int *eoslen);
    asynStatus (*setOutputEos)(asynUser *pasynUser,
                               const char *eos, int eoslen);
    asynStatus (*getOutputEos)(asynUser *pasynUser,
                               char *eos, int eossize, int *eoslen);
    asynStatus (*writeOnce)(const char *port, int addr,
                            const char *buffer, size_t buffer_len,
                            double timeout, size_t *nbytesTransferred,
                            const char *drvInfo);
    asynStatus (*readOnce)(const char *port, int addr,
                           char *buffer, size_t buffer_len, double timeout,
                           size_t *nbytesTransferred, int *eomReason,
                           const char *drvInfo);
    /* Performs the same flush, write and read as writeRead; nbytesOut, nbytesIn and eomReason may
       be NULL. */
    asynStatus (*writeReadOnce)(const char *port, int addr,
                                const char *write_buffer,
                                size_t write_buffer_len,
                                char *read_buffer, size_t read_buffer_len,
                                double timeout,
                                size_t *nbytesOut, size_t *nbytesIn,
                                int *eomReason, const char *drvInfo);
    asynStatus (*flushOnce)(const char *port, int addr, const char *drvInfo);
    asynStatus (*setInputEosOnce)(const char *port, int addr,
                                  const char *eos, int eoslen,
                                  const char *drvInfo);
    /* As with getInputEos, neither eos nor eoslen may be NULL. */
    asynStatus (*getInputEosOnce)(const char *port, int addr,
                                  char *eos, int eossize, int *eoslen,
                                  const char *drvInfo);
    asynStatus (*setOutputEosOnce)(const char *port, int addr,
                                   const char *eos, int eoslen,
                                   const char *drvInfo);
    asynStatus (*getOutputEosOnce)(const char *port, int addr,
                                   char *eos, int eossize, int *eoslen,
                                   const char *drvInfo);
} asynOctetSyncIO;
ASYN_API extern asynOctetSyncIO *pasynOctetSyncIO;

#ifdef __cplusplus
}
#endif

#endif /* asynOctetSyncIOH */
