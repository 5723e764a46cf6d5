/* devAsynOctet.h
 *
 * Octet device support: what one stringin, stringout or waveform record
 * keeps to talk to an asynOctet port, whatever its DTYP. The record types
 * differ only in where their character buffer is (OctetBuffer); the DTYPs
 * differ in what DRVINFO means and what one processing does (OctetKind).
 */
#ifndef devAsynOctetH
#define devAsynOctetH

#include <deque>
#include <string>
#include <vector>

#include <dbAddr.h>
#include <epicsMutex.h>
#include <epicsGuard.h>

#include "asynOctet.h"
#include "devAsynBinding.h"

namespace devAsyn {

enum OctetKind {
    octetCmdResponse,   /* DRVINFO is the command; write it, read the reply */
    octetWriteRead,     /* DRVINFO names a PV; write its value, read the reply */
    octetRead,          /* DRVINFO is the driver's parameter; read */
    octetWrite          /* DRVINFO is the driver's parameter; write */
};

/* A record's character buffer: data[0..size), with the length field the
 * record keeps (waveform NORD), if any. */
struct OctetBuffer {
    char *data;
    size_t size;
    epicsUInt32 *length;
};

class OctetBinding : public Binding {
public:
    OctetBinding(dbCommon *prec, OctetKind kind, const OctetBuffer &buffer);

    /* Parses the link and prepares the DTYP's I/O; false (record disabled)
     * on failure. */
    bool init(DBLINK *plink);
    /* One processing: queues the I/O, or completes it (PACT set), or takes
     * the data an interrupt delivered. Returns 0, or -1 on failure. */
    long process();
    /* I/O Intr scanning for the read DTYPs. With asyn:READBACK a Write
     * record takes each value the driver's callbacks deliver instead of
     * writing; asyn:INITIAL_READBACK reads its value once at init. */
    long ioIntrInfo(int cmd, IOSCANPVT *ppvt);
    /* The bytes a write sends: stringout VAL or waveform BPTR up to NORD,
     * each ending at its first NUL. */
    size_t outputLength() const;

private:
    struct Delivered {
        std::vector<char> data;
        bool truncated;
        asynStatus status;
        epicsTimeStamp time;
        int alarmStatus;
        int alarmSeverity;
    };

    virtual void performIo();
    virtual bool hasQueued();
    virtual void discardQueued();
    bool registerInterrupts();
    void readInitial();
    size_t fitReply(size_t nread, bool *cut) const;
    bool prepareCommand();
    bool prepareSourcePv();
    bool fetchSourcePv();
    asynStatus writeBytes(const char *data, size_t len);
    asynStatus readReply();
    long complete();
    void storeReply(const char *data, size_t len, bool cut);
    void setDeviceTime(const epicsTimeStamp &time);
    long takeDelivered();
    static void interruptCallback(void *userPvt, asynUser *pasynUser,
                                  char *data, size_t numchars, int eomReason);

    OctetKind kind;
    OctetBuffer buffer;
    asynOctet *poctet;
    std::string command;        /* CmdResponse: translated DRVINFO; WriteRead: the PV's value */
    DBADDR sourcePv;            /* WriteRead */
    void *interruptPvt;

    /* The I/O buffer (the record's size) and the result of the last I/O,
     * written by performIo, read by complete */
    std::vector<char> io;
    asynStatus ioStatus;
    size_t requested;           /* bytes to write */
    size_t written;
    size_t transferred;         /* bytes read */
    bool truncated;
    bool failedInWrite;

    /* Data from interrupts, waiting for the scan they requested. The lock
     * guards only this queue and is innermost: nothing that takes a lock or
     * waits is called while it is held. */
    epicsMutex deliveredLock;
    std::deque<Delivered> delivered;
    size_t deliveredMax;        /* asyn:FIFO, at least 1 */
    bool keepOnlyLatest;        /* no asyn:FIFO: a new delivery replaces the old */
    bool readbackTag;           /* Write with asyn:READBACK: follows the driver's callbacks */
};

} // namespace devAsyn

#endif /* devAsynOctetH */
