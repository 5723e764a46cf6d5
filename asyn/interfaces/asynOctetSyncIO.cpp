/* asynOctetSyncIO: synchronous asynOctet I/O. */
#include "asynOctet.h"
#include "asynOctetSyncIO.h"
#include "asynSyncIOCore.h"

using asynSyncIO::Connection;
using asynSyncIO::argumentsMissing;
using asynSyncIO::callWithOwnTimeout;
using asynSyncIO::invoke;
using asynSyncIO::locked;

namespace {

// Implements blocking octet I/O as plain functions gathered in one table. The transfer calls check
// their pointers, point optional outputs at locals, and hand a lambda to locked, which supplies
// the driver's asynOctet table and the Connection for writeLocked and readLocked. The flush and
// end-of-string calls instead pass a pointer to an asynOctet member to the shared core. The Once
// functions run these same functions on an asynUser supplied by Helper::once, so both forms share
// their checks and defaults.
struct Octet {
    static constexpr const char *helper = asynOctetSyncIOType;
    static constexpr const char *type = asynOctetType;
};
typedef asynSyncIO::Helper<Octet> Helper;
const char *const helper = Octet::helper;
// Used by flush, whose signature has no timeout. The flush step inside writeRead does not use it,
// as that runs under the timeout given to writeRead.
const double flushTimeout = 1.0;

/* The steps of write, read and writeRead, run with the port locked */
asynStatus writeLocked(asynUser *pasynUser, asynOctet *poctet,
                       Connection *pconnection, const char *buffer,
                       size_t buffer_len, size_t *nbytesTransferred)
{
    *nbytesTransferred = 0;
    // The count is already 0 here, so a call that fails before the driver stores a count reports
    // nothing written.
    asynStatus status = invoke(pasynUser, pconnection, "write", poctet->write,
                               buffer, buffer_len, nbytesTransferred);
    // The trace shows the count the driver reported, not the length asked for: if 6 of 10 bytes
    // were taken, 6 are traced.
    if (status == asynSuccess)
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, buffer, *nbytesTransferred,
                    "%s wrote:\n", helper);
    return status;
}

// Needs valid nbytesTransferred and eomReason, since both are written without a check; the callers
// substitute locals. The terminating 0 is stored whatever the status: with buffer_len 10, a 4-byte
// reply sets buffer[4], while a 10-byte reply fills the buffer and gets no terminator. With
// buffer_len 0 nothing is stored.
asynStatus readLocked(asynUser *pasynUser, asynOctet *poctet,
                      Connection *pconnection, char *buffer, size_t buffer_len,
                      size_t *nbytesTransferred, int *eomReason)
{
    *nbytesTransferred = 0;
    *eomReason = 0;
    asynStatus status = invoke(pasynUser, pconnection, "read", poctet->read,
                               buffer, buffer_len, nbytesTransferred, eomReason);
    /* Callers may treat the reply as a string when it leaves room */
    if (*nbytesTransferred < buffer_len) buffer[*nbytesTransferred] = 0;
    // The traced length is capped at buffer_len, so a driver that reports a larger count cannot
    // make the trace read past the buffer.
    if (status == asynSuccess)
        asynPrintIO(pasynUser, ASYN_TRACEIO_DEVICE, buffer,
                    *nbytesTransferred < buffer_len ? *nbytesTransferred
                                                    : buffer_len,
                    "%s read:\n", helper);
    return status;
}

// buffer is required, while nbytesTransferred may be NULL when the caller does not want the count.
asynStatus write(asynUser *pasynUser, const char *buffer, size_t buffer_len,
                 double timeout, size_t *nbytesTransferred)
{
    if (argumentsMissing(pasynUser, helper, "write", {buffer}))
        return asynError;
    size_t nbytesLocal;
    // writeLocked stores through this pointer without checking it, so it must point somewhere.
    if (!nbytesTransferred) nbytesTransferred = &nbytesLocal;
    return locked<asynOctet>(pasynUser, timeout,
                             [&](asynOctet *poctet, Connection *pconnection) {
        return writeLocked(pasynUser, poctet, pconnection, buffer, buffer_len,
                           nbytesTransferred);
    });
}

// nbytesTransferred and eomReason may both be NULL. A caller that passes NULL for the count cannot
// tell a full buffer, which has no terminator, from a shorter reply.
asynStatus read(asynUser *pasynUser, char *buffer, size_t buffer_len,
                double timeout, size_t *nbytesTransferred, int *eomReason)
{
    if (argumentsMissing(pasynUser, helper, "read", {buffer}))
        return asynError;
    size_t nbytesLocal;
    int eomLocal;
    if (!nbytesTransferred) nbytesTransferred = &nbytesLocal;
    if (!eomReason) eomReason = &eomLocal;
    return locked<asynOctet>(pasynUser, timeout,
                             [&](asynOctet *poctet, Connection *pconnection) {
        return readLocked(pasynUser, poctet, pconnection, buffer, buffer_len,
                          nbytesTransferred, eomReason);
    });
}

// Flush, write and read share one locked call, so another user's I/O cannot come between the
// command and its reply. Each step runs only if the one before it succeeded, and the first failure
// is the status returned. If the write fails, *nbytesIn stays 0 because the read never starts.
asynStatus writeRead(asynUser *pasynUser, const char *write_buffer,
                     size_t write_buffer_len, char *read_buffer,
                     size_t read_buffer_len, double timeout,
                     size_t *nbytesOut, size_t *nbytesIn, int *eomReason)
{
    if (argumentsMissing(pasynUser, helper, "writeRead",
                         {write_buffer, read_buffer}))
        return asynError;
    size_t nbytesOutLocal, nbytesInLocal;
    int eomLocal;
    if (!nbytesOut) nbytesOut = &nbytesOutLocal;
    if (!nbytesIn) nbytesIn = &nbytesInLocal;
    if (!eomReason) eomReason = &eomLocal;
    *nbytesOut = *nbytesIn = 0;
    return locked<asynOctet>(pasynUser, timeout,
                             [&](asynOctet *poctet, Connection *pconnection) {
        asynStatus status = asynSuccess;
        // A driver table without flush is accepted: status stays asynSuccess and the write goes
        // ahead. Flushing first keeps input left from an earlier exchange from being taken as this
        // reply.
        if (poctet->flush)
            status = poctet->flush(pconnection->pinterface->drvPvt, pasynUser);
        // A failed flush ends the exchange before anything is sent.
        if (status == asynSuccess)
            status = writeLocked(pasynUser, poctet, pconnection, write_buffer,
                                 write_buffer_len, nbytesOut);
        if (status == asynSuccess)
            status = readLocked(pasynUser, poctet, pconnection, read_buffer,
                                read_buffer_len, nbytesIn, eomReason);
        return status;
    });
}

asynStatus flush(asynUser *pasynUser)
{
    return asynSyncIO::call(pasynUser, flushTimeout, "flush", &asynOctet::flush);
}

// eos must not be NULL even when eoslen is 0. The length is passed on separately, so the
// terminator need not be a C string: "\r\n" goes with eoslen 2.
asynStatus setInputEos(asynUser *pasynUser, const char *eos, int eoslen)
{
    if (argumentsMissing(pasynUser, helper, "setInputEos", {eos}))
        return asynError;
    return callWithOwnTimeout(pasynUser, "setInputEos", &asynOctet::setInputEos,
                              eos, eoslen);
}

// Both outputs are required here, unlike the optional counts of read. eossize is the room in eos
// and is handed to the driver to respect.
asynStatus getInputEos(asynUser *pasynUser, char *eos, int eossize,
                       int *eoslen)
{
    if (argumentsMissing(pasynUser, helper, "getInputEos", {eos, eoslen}))
        return asynError;
    return callWithOwnTimeout(pasynUser, "getInputEos", &asynOctet::getInputEos,
                              eos, eossize, eoslen);
}

asynStatus setOutputEos(asynUser *pasynUser, const char *eos, int eoslen)
{
    if (argumentsMissing(pasynUser, helper, "setOutputEos", {eos}))
        return asynError;
    return callWithOwnTimeout(pasynUser, "setOutputEos", &asynOctet::setOutputEos,
                              eos, eoslen);
}

// Same rules as getInputEos: eos and eoslen must both be given.
asynStatus getOutputEos(asynUser *pasynUser, char *eos, int eossize,
                        int *eoslen)
{
    if (argumentsMissing(pasynUser, helper, "getOutputEos", {eos, eoslen}))
        return asynError;
    return callWithOwnTimeout(pasynUser, "getOutputEos", &asynOctet::getOutputEos,
                              eos, eossize, eoslen);
}

// The buffer check happens inside write, so it runs after Helper::once has supplied the asynUser.
asynStatus writeOnce(const char *port, int addr, const char *buffer,
                     size_t buffer_len, double timeout,
                     size_t *nbytesTransferred, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "write", [&](asynUser *pasynUser) {
        return write(pasynUser, buffer, buffer_len, timeout, nbytesTransferred);
    });
}

// nbytesTransferred and eomReason may be NULL, since read substitutes its own locals.
asynStatus readOnce(const char *port, int addr, char *buffer,
                    size_t buffer_len, double timeout,
                    size_t *nbytesTransferred, int *eomReason,
                    const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "read", [&](asynUser *pasynUser) {
        return read(pasynUser, buffer, buffer_len, timeout, nbytesTransferred,
                    eomReason);
    });
}

// The whole exchange is a single writeRead call, so its steps stay under one lock here too.
asynStatus writeReadOnce(const char *port, int addr, const char *write_buffer,
                         size_t write_buffer_len, char *read_buffer,
                         size_t read_buffer_len, double timeout,
                         size_t *nbytesOut, size_t *nbytesIn, int *eomReason,
                         const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "writeRead", [&](asynUser *pasynUser) {
        return writeRead(pasynUser, write_buffer, write_buffer_len,
                         read_buffer, read_buffer_len, timeout, nbytesOut,
                         nbytesIn, eomReason);
    });
}

// Takes no timeout; flushTimeout applies, as in flush.
asynStatus flushOnce(const char *port, int addr, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "flush", [&](asynUser *pasynUser) {
        return flush(pasynUser);
    });
}

// eos follows the rule of setInputEos: not NULL, whatever eoslen is.
asynStatus setInputEosOnce(const char *port, int addr, const char *eos,
                           int eoslen, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "setInputEos", [&](asynUser *pasynUser) {
        return setInputEos(pasynUser, eos, eoslen);
    });
}

asynStatus getInputEosOnce(const char *port, int addr, char *eos, int eossize,
                           int *eoslen, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "getInputEos", [&](asynUser *pasynUser) {
        return getInputEos(pasynUser, eos, eossize, eoslen);
    });
}

asynStatus setOutputEosOnce(const char *port, int addr, const char *eos,
                            int eoslen, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "setOutputEos", [&](asynUser *pasynUser) {
        return setOutputEos(pasynUser, eos, eoslen);
    });
}

asynStatus getOutputEosOnce(const char *port, int addr, char *eos,
                            int eossize, int *eoslen, const char *drvInfo)
{
    return Helper::once(port, addr, drvInfo, "getOutputEos", [&](asynUser *pasynUser) {
        return getOutputEos(pasynUser, eos, eossize, eoslen);
    });
}

// The initializers are matched by position and must follow the member order of asynOctetSyncIO.
// setInputEos and setOutputEos have the same signature, so swapping them would still compile.
asynOctetSyncIO octetSyncIO = {
    Helper::connect, asynSyncIO::disconnect, write, read, writeRead, flush,
    setInputEos, getInputEos, setOutputEos, getOutputEos,
    writeOnce, readOnce, writeReadOnce, flushOnce,
    setInputEosOnce, getInputEosOnce, setOutputEosOnce, getOutputEosOnce
};

} // namespace

// The functions and the table sit in an unnamed namespace, so other source files reach them
// through this pointer.
asynOctetSyncIO *pasynOctetSyncIO = &octetSyncIO;
