/* asynOctetCommands.c
 *
 * Named octet connections for the shell: asynOctetConnect makes one,
 * asynOctetRead/Write/WriteRead/Flush use it, asynOctetDisconnect ends it.
 */
#include <stdlib.h>
#include <string.h>

#include <ellLib.h>
#include <epicsMutex.h>
#include <epicsStdio.h>
#include <epicsString.h>
#include <epicsThread.h>

#include "asynDriver.h"
#include "asynOctetSyncIO.h"
#include "asynShellCommands.h"
#include "asynShellSupport.h"

/* Keeps a list of named connections, each an octetEntry with its own asynUser, timeout and reply
   buffer, which lives from asynOctetConnect to asynOctetDisconnect. The other commands get their
   entry from useEntry, which returns it with the list lock held; they do their I/O through
   pasynOctetSyncIO, print the outcome and have to unlock on each path out. Output text passes
   through outputBytes first, and replies are printed from the entry's buffer by printReply. The
   CallFunc wrappers hand over the shell's arguments and tell iocsh about failures. */
#define DEFAULT_BUFFER_LEN 160
#define DEFAULT_TIMEOUT    1

typedef struct octetEntry {
    /* Must stay the first member: the ELLNODE pointers from ellFirst and ellNext are cast straight
       to octetEntry. */
    ELLNODE   node;
    char     *name;
    asynUser *pasynUser;
    double    timeout;
    size_t    bufferLen;
    char     *buffer;               /* bufferLen + 1 bytes */
} octetEntry;

/* The entries; the lock is held for the whole of each command, so an entry
 * is never used while another shell disconnects it. */
static ELLLIST entries;
static epicsMutexId entriesLock;
/* The mutex is created on first use; epicsThreadOnce ensures that two shells starting together
   still get the same one. */
static epicsThreadOnceId entriesOnce = EPICS_THREAD_ONCE_INIT;

static void entriesInit(void *arg)
{
    (void)arg;
    entriesLock = epicsMutexMustCreate();
}

static void lockEntries(void)
{
    epicsThreadOnce(&entriesOnce, entriesInit, NULL);
    epicsMutexMustLock(entriesLock);
}

static void unlockEntries(void)
{
    epicsMutexUnlock(entriesLock);
}

/* Call with the lock held. Names must match exactly, case included, and a NULL name matches
   nothing. */
static octetEntry *findEntry(const char *name)
{
    octetEntry *pentry;

    if (!name)
        return NULL;
    for (pentry = (octetEntry *)ellFirst(&entries); pentry;
         pentry = (octetEntry *)ellNext(&pentry->node)) {
        if (strcmp(pentry->name, name) == 0)
            return pentry;
    }
    return NULL;
}

/* Looks the entry up with the lock taken; on failure the lock is released */
static octetEntry *useEntry(const char *command, const char *name)
{
    octetEntry *pentry;

    lockEntries();
    pentry = findEntry(name);
    if (!pentry) {
        unlockEntries();
        printf("%s: device name %s not found\n", command, name ? name : "(none)");
    }
    /* A non-NULL result means the lock is still held and the caller has to release it; after NULL
       there is nothing to release. */
    return pentry;
}

/* Prints by count, not up to a terminator, so zero bytes within a reply are shown too. Needs the
   lock, since the buffer belongs to the entry. */
static void printReply(const octetEntry *pentry, size_t nread, int eomReason)
{
    printf("eomReason 0x%x\n", eomReason);
    epicsStrPrintEscaped(stdout, pentry->buffer, nread);
    printf("\n");
}

/* The lock is held from the name check to ellAdd, so two shells cannot both add the same name. The
   port is connected before the entry is allocated, which is why a failed allocation has to
   disconnect pasynUser again. */
int asynOctetConnect(const char *entry, const char *port, int addr,
                     int timeout, int buffer_len, const char *drvInfo)
{
    octetEntry *pentry;
    asynUser *pasynUser;

    if (!entry || !*entry || !port || !*port) {
        printf("asynOctetConnect: give a device name and a port name\n");
        return -1;
    }
    lockEntries();
    if (findEntry(entry)) {
        unlockEntries();
        printf("asynOctetConnect: Entry already connected\n");
        return -1;
    }
    if (pasynOctetSyncIO->connect(port, addr, &pasynUser, drvInfo) != asynSuccess) {
        unlockEntries();
        printf("asynOctetConnect: %s\n", pasynUser ? pasynUser->errorMessage : "failed");
        if (pasynUser)
            pasynOctetSyncIO->disconnect(pasynUser);
        return -1;
    }
    pentry = (octetEntry *)calloc(1, sizeof(*pentry));
    if (pentry) {
        /* Zero or less selects the default. The buffer gets one zeroed byte beyond bufferLen,
           which readSize never lets a read ask for. */
        pentry->bufferLen = buffer_len > 0 ? (size_t)buffer_len : DEFAULT_BUFFER_LEN;
        pentry->buffer = (char *)calloc(1, pentry->bufferLen + 1);
    }
    if (!pentry || !pentry->buffer) {
        unlockEntries();
        printf("asynOctetConnect: no memory for a buffer of %d bytes\n", buffer_len);
        /* pentry is either NULL or lacks only its buffer; free accepts both. */
        free(pentry);
        pasynOctetSyncIO->disconnect(pasynUser);
        return -1;
    }
    pentry->name = epicsStrDup(entry);
    pentry->pasynUser = pasynUser;
    /* Whole seconds: 5 is kept as 5.0, while 0 or a negative value selects the default. */
    pentry->timeout = timeout > 0 ? timeout : DEFAULT_TIMEOUT;
    ellAdd(&entries, &pentry->node);
    unlockEntries();
    return 0;
}

int asynOctetDisconnect(const char *entry)
{
    octetEntry *pentry = useEntry("asynOctetDisconnect", entry);
    asynStatus status;

    if (!pentry)
        return -1;
    status = pasynOctetSyncIO->disconnect(pentry->pasynUser);
    /* When the disconnect fails, the entry stays in the list under its name, so the command can be
       tried again. */
    if (status != asynSuccess) {
        printf("asynOctetDisconnect: %s\n", pentry->pasynUser->errorMessage);
        unlockEntries();
        return -1;
    }
    /* Once the entry is off the list no other command can find it, so its memory can be released
       after unlocking. */
    ellDelete(&entries, &pentry->node);
    unlockEntries();
    free(pentry->buffer);
    free(pentry->name);
    free(pentry);
    return 0;
}

/* The number of bytes to read: nread, or the buffer size if 0 or larger */
static size_t readSize(const octetEntry *pentry, int nread)
{
    /* With a 100-byte buffer, 20 reads up to 20 bytes, while 0, -5 and 500 all read up to 100. */
    return (nread <= 0 || (size_t)nread > pentry->bufferLen)
        ? pentry->bufferLen : (size_t)nread;
}

/* Returns the number of bytes read, which may be 0, and prints them. On a failed status only the
   error message is printed, not any bytes that did arrive. */
int asynOctetRead(const char *entry, int nread)
{
    octetEntry *pentry = useEntry("asynOctetRead", entry);
    size_t nbytes = 0;
    int eomReason = 0;
    asynStatus status;

    if (!pentry)
        return -1;
    status = pasynOctetSyncIO->read(pentry->pasynUser, pentry->buffer,
                                    readSize(pentry, nread), pentry->timeout,
                                    &nbytes, &eomReason);
    if (status != asynSuccess) {
        printf("asynOctetRead: %s\n", pentry->pasynUser->errorMessage);
        unlockEntries();
        return -1;
    }
    printReply(pentry, nbytes, eomReason);
    unlockEntries();
    return (int)nbytes;
}

/* The raw bytes of output, or NULL after saying why they do not fit */
static char *outputBytes(const char *command, const octetEntry *pentry,
                         const char *output, size_t *plen)
{
    char *raw;

    if (!output) {
        printf("%s: no output string given\n", command);
        return NULL;
    }
    raw = asynShellTranslateEscapes(output, plen);
    /* The limit applies to the bytes after translation, not to the characters typed. raw is an
       allocation of its own, which the caller must free. */
    if (raw && *plen > pentry->bufferLen) {
        printf("%s: output string is %lu bytes, longer than the buffer (%lu)\n",
               command, (unsigned long)*plen, (unsigned long)pentry->bufferLen);
        free(raw);
        return NULL;
    }
    return raw;
}

int asynOctetWrite(const char *entry, const char *output)
{
    octetEntry *pentry = useEntry("asynOctetWrite", entry);
    size_t len, nbytes = 0;
    asynStatus status;
    char *raw;

    if (!pentry)
        return -1;
    raw = outputBytes("asynOctetWrite", pentry, output, &len);
    if (!raw) {
        unlockEntries();
        return -1;
    }
    status = pasynOctetSyncIO->write(pentry->pasynUser, raw, len,
                                     pentry->timeout, &nbytes);
    /* The bytes are done with whatever the status. The error message is held in the entry's
       asynUser, so it is printed before the lock is released. */
    free(raw);
    if (status != asynSuccess)
        printf("asynOctetWrite: %s\n", pentry->pasynUser->errorMessage);
    unlockEntries();
    return status == asynSuccess ? (int)nbytes : -1;
}

/* The lock spans the whole exchange, so no other command from this set can use the entry between
   the write and the read. The count returned is that of the reply, not of the output. */
int asynOctetWriteRead(const char *entry, const char *output, int nread)
{
    octetEntry *pentry = useEntry("asynOctetWriteRead", entry);
    size_t len, nout = 0, nin = 0;
    int eomReason = 0;
    asynStatus status;
    char *raw;

    if (!pentry)
        return -1;
    raw = outputBytes("asynOctetWriteRead", pentry, output, &len);
    if (!raw) {
        unlockEntries();
        return -1;
    }
    status = pasynOctetSyncIO->writeRead(pentry->pasynUser, raw, len,
                                         pentry->buffer, readSize(pentry, nread),
                                         pentry->timeout, &nout, &nin, &eomReason);
    free(raw);
    if (status != asynSuccess) {
        printf("asynOctetWriteRead: %s\n", pentry->pasynUser->errorMessage);
        unlockEntries();
        return -1;
    }
    printReply(pentry, nin, eomReason);
    unlockEntries();
    return (int)nin;
}

int asynOctetFlush(const char *entry)
{
    octetEntry *pentry = useEntry("asynOctetFlush", entry);
    asynStatus status;

    if (!pentry)
        return -1;
    status = pasynOctetSyncIO->flush(pentry->pasynUser);
    if (status != asynSuccess)
        printf("asynOctetFlush: %s\n", pentry->pasynUser->errorMessage);
    unlockEntries();
    return status == asynSuccess ? 0 : -1;
}

static const iocshArg nameArg = {"device name", iocshArgString};

static const iocshArg connectArg1 = {"asyn portName", iocshArgString};
static const iocshArg connectArg2 = {"asyn addr (default=0)", iocshArgInt};
static const iocshArg connectArg3 = {"timeout (sec) (default=1)", iocshArgInt};
static const iocshArg connectArg4 = {"buffer length (default=80)", iocshArgInt};
static const iocshArg connectArg5 = {"drvInfo", iocshArgString};
static const iocshArg *const connectArgs[] = {&nameArg, &connectArg1,
    &connectArg2, &connectArg3, &connectArg4, &connectArg5};
/* Not static, because the command table in asynRegister.c refers to this definition and its
   CallFunc by name. The 6 must equal the number of entries in connectArgs. */
const iocshFuncDef asynOctetConnectFuncDef = {"asynOctetConnect", 6, connectArgs};
void asynOctetConnectCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetConnect(args[0].sval, args[1].sval, args[2].ival,
                                   args[3].ival, args[4].ival, args[5].sval));
}

static const iocshArg *const nameArgs[] = {&nameArg};
const iocshFuncDef asynOctetDisconnectFuncDef = {"asynOctetDisconnect", 1, nameArgs};
void asynOctetDisconnectCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetDisconnect(args[0].sval));
}

static const iocshArg maxBytesArg = {"max. bytes", iocshArgInt};
static const iocshArg *const readArgs[] = {&nameArg, &maxBytesArg};
const iocshFuncDef asynOctetReadFuncDef = {"asynOctetRead", 2, readArgs};
void asynOctetReadCallFunc(const iocshArgBuf *args)
{
    /* iocshSetError takes any non-zero value as a failure, but a positive count here is a success,
       so only the sign is passed on. */
    iocshSetError(asynOctetRead(args[0].sval, args[1].ival) < 0);
}

static const iocshArg outputArg = {"output string", iocshArgString};
static const iocshArg *const writeArgs[] = {&nameArg, &outputArg};
const iocshFuncDef asynOctetWriteFuncDef = {"asynOctetWrite", 2, writeArgs};
void asynOctetWriteCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetWrite(args[0].sval, args[1].sval) < 0);
}

/* The descriptors are shared between commands; their order here must match the args[] indexes used
   in the CallFunc. */
static const iocshArg *const writeReadArgs[] = {&nameArg, &outputArg, &maxBytesArg};
const iocshFuncDef asynOctetWriteReadFuncDef = {"asynOctetWriteRead", 3, writeReadArgs};
void asynOctetWriteReadCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetWriteRead(args[0].sval, args[1].sval, args[2].ival) < 0);
}

const iocshFuncDef asynOctetFlushFuncDef = {"asynOctetFlush", 1, nameArgs};
void asynOctetFlushCallFunc(const iocshArgBuf *args)
{
    /* The result is 0 or -1, never a count, so it can be passed on as it stands. */
    iocshSetError(asynOctetFlush(args[0].sval));
}
