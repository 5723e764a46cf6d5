/* cDriverTables.c
 *
 * A C driver's view of the headers: every public header compiles as C, and
 * the interface tables take positional initialisers of functions with the
 * documented signatures (the build turns a mismatched pointer into an error).
 */
#include <asynAPI.h>
#include <asynDriver.h>
#include <asynStandardInterfaces.h>
#include <asynCommonSyncIO.h>
#include <asynOptionSyncIO.h>
#include <asynOctetSyncIO.h>
#include <asynInt32SyncIO.h>
#include <asynUInt32DigitalSyncIO.h>
#include <asynFloat64SyncIO.h>
#include <asynInt8ArraySyncIO.h>
#include <asynInt16ArraySyncIO.h>
#include <asynInt32ArraySyncIO.h>
#include <asynFloat32ArraySyncIO.h>
#include <asynFloat64ArraySyncIO.h>
#include <asynShellCommands.h>
#include <asynInterposeFlush.h>
#include <asynInterposeEos.h>
#include <asynPortDriver.h>

#include "cDriverTables.h"

/* Fills asyn's interface tables from C with stub functions, so that the compiler compares each
   stub's signature with the slot it lands in. The stubs return asynSuccess and leave their output
   arguments unwritten, and nothing here calls them. The tables stay private to the file: their
   addresses are gathered in one array, and only its element count is offered outside, next to a
   function that exercises the trace calls from C. */
static void report(void *drvPvt, FILE *fp, int details) {}
/* Fits any slot that takes a driver pointer and an asynUser, so it is used again as the lock entry
   below. */
static asynStatus connect(void *drvPvt, asynUser *pasynUser) { return asynSuccess; }
/* Shares its signature with unlock, destroy and flush, and stands in for all three in later
   tables. */
static asynStatus disconnect(void *drvPvt, asynUser *pasynUser) { return asynSuccess; }
/* Values go to members by position. Swapping connect and disconnect would still compile, as their
   types are equal; the member names are checked in asynDriverLayout.cpp. */
static asynCommon common = {report, connect, disconnect};
/* The slots are lock, then unlock. */
static asynLockPortNotify lockPortNotify = {connect, disconnect};

/* Both results go back through pointers: the type name as a const char ** and the size as a size_t
   *. */
static asynStatus create(void *drvPvt, asynUser *pasynUser, const char *drvInfo,
                         const char **pptypeName, size_t *psize) { return asynSuccess; }
/* Same outputs as create, but without the drvInfo string. */
static asynStatus getType(void *drvPvt, asynUser *pasynUser,
                          const char **pptypeName, size_t *psize) { return asynSuccess; }
/* The third slot is destroy, which needs no arguments beyond those of disconnect. */
static asynDrvUser drvUser = {create, getType, disconnect};

/* Key and value are both const strings here, while getOption takes a writable val. */
static asynStatus setOption(void *drvPvt, asynUser *pasynUser,
                            const char *key, const char *val) { return asynSuccess; }
/* The size of the val buffer is passed as an int, not a size_t as in the octet calls. */
static asynStatus getOption(void *drvPvt, asynUser *pasynUser,
                            const char *key, char *val, int sizeval) { return asynSuccess; }
/* This table has no interrupt slots, so no NULL entries follow. */
static asynOption option = {setOption, getOption};

/* Writes take the value itself, reads take a pointer to it; a mix-up of the two gives a mismatched
   pointer in the table. */
static asynStatus writeInt32(void *drvPvt, asynUser *pasynUser, epicsInt32 value) { return asynSuccess; }
static asynStatus readInt32(void *drvPvt, asynUser *pasynUser, epicsInt32 *value) { return asynSuccess; }
/* The limits come back through two pointers of the same type, so the compiler cannot tell low from
   high. */
static asynStatus getBounds(void *drvPvt, asynUser *pasynUser,
                            epicsInt32 *low, epicsInt32 *high) { return asynSuccess; }
/* The two NULLs fill registerInterruptUser and cancelInterruptUser. C would also accept a shorter
   list and zero the rest; writing them out makes the list cover all five members. */
static asynInt32 int32 = {writeInt32, readInt32, getBounds, NULL, NULL};

/* Value and mask have the same type, so their order is a convention the compiler cannot check. */
static asynStatus writeDigital(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 value, epicsUInt32 mask) { return asynSuccess; }
/* Only the value is a pointer; the mask is an input, as in the write. */
static asynStatus readDigital(void *drvPvt, asynUser *pasynUser,
                              epicsUInt32 *value, epicsUInt32 mask) { return asynSuccess; }
/* The mask is passed by value here and by pointer in getInterrupt. */
static asynStatus setInterrupt(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 mask, interruptReason reason) { return asynSuccess; }
/* Unlike its set and get partners, this one takes no interruptReason. */
static asynStatus clearInterrupt(void *drvPvt, asynUser *pasynUser,
                                 epicsUInt32 mask) { return asynSuccess; }
/* The reason is an input that goes with the mask being returned. */
static asynStatus getInterrupt(void *drvPvt, asynUser *pasynUser,
                               epicsUInt32 *mask, interruptReason reason) { return asynSuccess; }
/* Five functions and two NULL registrar slots make seven members. */
static asynUInt32Digital uInt32Digital = {writeDigital, readDigital, setInterrupt,
                                          clearInterrupt, getInterrupt, NULL, NULL};

/* Differs from writeInt32 only in the value type, which is enough to make the two function
   pointers incompatible. */
static asynStatus writeFloat64(void *drvPvt, asynUser *pasynUser, epicsFloat64 value) { return asynSuccess; }
static asynStatus readFloat64(void *drvPvt, asynUser *pasynUser, epicsFloat64 *value) { return asynSuccess; }
/* Four slots, one fewer than asynInt32, because there is no getBounds. */
static asynFloat64 float64 = {writeFloat64, readFloat64, NULL, NULL};

/* Name is pasted into the function, type and table names, while T gives the element type.
   ARRAY_TABLE(Int8Array, epicsInt8) defines writeInt8Array, readInt8Array and an asynInt8Array
   called tableInt8Array. The read has an extra size_t * for the count returned. */
#define ARRAY_TABLE(Name, T) \
static asynStatus write##Name(void *drvPvt, asynUser *pasynUser, T *value, size_t nelements) \
    { return asynSuccess; } \
static asynStatus read##Name(void *drvPvt, asynUser *pasynUser, T *value, size_t nelements, \
                             size_t *nIn) { return asynSuccess; } \
static asyn##Name table##Name = {write##Name, read##Name, NULL, NULL};
/* The macro body ends in a semicolon, so these lines carry none. */
ARRAY_TABLE(Int8Array, epicsInt8)
ARRAY_TABLE(Int16Array, epicsInt16)
ARRAY_TABLE(Int32Array, epicsInt32)
ARRAY_TABLE(Float32Array, epicsFloat32)
ARRAY_TABLE(Float64Array, epicsFloat64)

static asynStatus writeOctet(void *drvPvt, asynUser *pasynUser, const char *data,
                             size_t numchars, size_t *nbytesTransferred) { return asynSuccess; }
/* Beyond the byte count, a read also reports through eomReason why it ended. */
static asynStatus readOctet(void *drvPvt, asynUser *pasynUser, char *data, size_t maxchars,
                            size_t *nbytesTransferred, int *eomReason) { return asynSuccess; }
/* Serves both the input and the output terminator slots. The length is explicit, so the terminator
   need not be a null-terminated string. */
static asynStatus setEos(void *drvPvt, asynUser *pasynUser,
                         const char *eos, int eoslen) { return asynSuccess; }
/* eossize is the room in the buffer and eoslen receives the length. */
static asynStatus getEos(void *drvPvt, asynUser *pasynUser,
                         char *eos, int eossize, int *eoslen) { return asynSuccess; }
/* Nine slots in order: write, read, flush (filled by disconnect), two NULL registrar slots, then
   set and get for input and again for output. */
static asynOctet octet = {writeOctet, readOctet, disconnect, NULL, NULL,
                          setEos, getEos, setEos, getEos};

/* Object pointers of different types convert to void * without a cast. A new table has to be added
   here to be counted, since nothing else refers to the tables. */
static void *const tables[] = {
    &common, &lockPortNotify, &drvUser, &option, &int32, &uInt32Digital, &float64,
    &tableInt8Array, &tableInt16Array, &tableInt32Array, &tableFloat32Array,
    &tableFloat64Array, &octet,
};

/* A caller that compares the result with a fixed number must change along with the array. */
int cDriverTableCount(void)
{
    /* Seven, four and two entries in the three rows give 13; the trailing comma adds none. */
    return (int)(sizeof(tables) / sizeof(tables[0]));
}

/* Adds the two return values, so the 0 promised in the header needs both calls to be masked. The
   literal 2 is the length of the data without its terminating null. */
int cDriverTracesMasked(void)
{
    /* Not connected to a port: the global mask (errors only) decides */
    return asynPrint(NULL, ASYN_TRACE_FLOW, "%s %d\n", "flow", 1) +
           asynPrintIO(NULL, ASYN_TRACEIO_DRIVER, "ab", 2, "%s\n", "io");
}
