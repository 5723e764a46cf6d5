/* devAsynBinding.h: what every asyn device support keeps per record, whatever the interface:
 * the link, the asynUser connected to the port, the queued I/O and its completion, the I/O Intr
 * scan list, alarms, and the rule that a record whose binding failed is reported once and never
 * processes. */
#ifndef devAsynBindingH
#define devAsynBindingH

#include <dbCommon.h>
#include <dbScan.h>
#include <callback.h>
#include <link.h>
#include <alarm.h>
#include <epicsMutex.h>

#include "asynDriver.h"

namespace devAsyn {

/* Classic device-support tables; the record support calls the members through its own view. */
struct Dset5 {
    long number;
    long (*report)(int);
    long (*init)(int);
    long (*init_record)(dbCommon *);
    long (*get_ioint_info)(int, dbCommon *, IOSCANPVT *);
    long (*io)(dbCommon *);
};

struct Dset6 {
    long number;
    long (*report)(int);
    long (*init)(int);
    long (*init_record)(dbCommon *);
    long (*get_ioint_info)(int, dbCommon *, IOSCANPVT *);
    long (*io)(dbCommon *);
    long (*special_linconv)(dbCommon *, int);
};

/* How the link text is written. */
enum LinkForm {
    linkAsyn,        /* @asyn(port,addr,timeout)drvInfo */
    linkAsynMask,    /* @asynMask(port,addr,mask,timeout)drvInfo */
    linkAsynOrMask   /* either; the mask form sets hasMask */
};

/* Whether connect gives the link's drvInfo to the driver's asynDrvUser: supports that use the
 * text themselves (a command, a PV name) keep it from the driver. */
enum DrvInfoUse {
    drvInfoToDriver,
    drvInfoOwn
};

/* The value, status, time and alarm of one read, write or driver callback. */
template <typename T>
struct Sample {
    T value;
    asynStatus status;
    epicsTimeStamp time;
    int alarmStatus;
    int alarmSeverity;
};

class Binding {
public:
    Binding(dbCommon *prec, bool isOutput);
    virtual ~Binding();

    /* Parses the link, connects to port and address, resolves drvInfo (unless drvInfoOwn) and
     * finds the interface. On failure the record is disabled (see disable) and false is
     * returned. */
    bool connect(DBLINK *plink, LinkForm form, const char *interfaceType,
                 DrvInfoUse drvInfoUse = drvInfoToDriver);
    /* Reports why once, raises LINK_ALARM / INVALID_ALARM and leaves PACT set so that the record
     * never processes. */
    void disable(const char *why);
    bool usable() const { return connected; }

    dbCommon *record() const { return prec; }
    asynUser *user() const { return pasynUser; }
    const char *portName() const { return port; }
    int address() const { return addr; }
    const char *drvInfoName() const { return drvInfo; }
    void *drvPvt() const { return pinterface->drvPvt; }
    void *table() const { return pinterface->pinterface; }
    bool portCanBlock() const { return canBlock; }
    epicsUInt32 linkMask() const { return mask; }
    IOSCANPVT scanList() const { return ioScan; }

    /* An info tag of the record, or NULL. */
    const char *infoTag(const char *name) const;
    /* A positive integer info tag (e.g. asyn:FIFO), or dflt when absent. */
    int infoTagCount(const char *name, int dflt) const;

    /* Raises the alarm for a result: the driver's alarm wins, otherwise the status is mapped
     * (READ_ALARM / WRITE_ALARM, INVALID_ALARM for failures). */
    void raiseAlarm(asynStatus status, int alarmStatus, int alarmSeverity, bool writeDirection) const;

protected:
    /* The I/O of one processing, run by the port thread of a can-block port, otherwise in the
     * processing thread; either way with the port locked. */
    virtual void performIo() = 0;
    /* Queues performIo. On a can-block port PACT is set and the record is processed again when
     * the I/O is done. Returns the status of the queue request (the record then completes at
     * once with that status). */
    asynStatus queueIo(asynQueuePriority priority = asynQueuePriorityLow);
    /* An error message prefixed with the record name, through the asyn trace. */
    void traceError(const char *what) const;
    /* The same for the result of an I/O, said when a failure starts or changes, not at every
     * processing of a record that keeps failing. */
    void traceIoStatus(asynStatus status, const char *what);

    /* Outputs that follow the driver: a driver callback has queued a value; the record is
     * processed once per queued value in an EPICS callback thread, under the record lock, with
     * readbackPending set so that the processing takes the value instead of writing. While an
     * asynchronous write is in progress the values wait until it completes. */
    void requestReadback();
    virtual bool hasQueued() { return false; }
    virtual void discardQueued() {}

    dbCommon *prec;
    bool isOutput;
    asynUser *pasynUser;
    asynInterface *pinterface;
    char *port;
    char *drvInfo;
    int addr;
    bool hasMask;
    epicsUInt32 mask;
    bool canBlock;
    bool connected;
    IOSCANPVT ioScan;
    /* Lock order: record lock, port lock, driver lock, then guard. guard is innermost: nothing
     * that takes a lock or waits is called while it is held. */
    epicsMutex guard;       /* queued driver values and readbackQueued; held only briefly */
    bool readbackPending;   /* under the record lock: this processing takes a queued value */

private:
    static void processCallback(asynUser *pasynUser);
    static void readbackCallback(CALLBACK *pcb);
    bool connectPort(DBLINK *plink, LinkForm form);
    bool resolveDrvInfo();
    CALLBACK completion;
    CALLBACK readbackRequest;
    bool readbackQueued;
    asynStatus lastQueueStatus;
    asynStatus lastIoStatus;
};

/* The binding of a record (dpvt always holds a Binding*), or NULL if init_record never ran. */
template <class B>
inline B *bindingOf(dbCommon *prec)
{
    return static_cast<B *>(static_cast<Binding *>(prec->dpvt));
}

} // namespace devAsyn

#endif /* devAsynBindingH */
