/* asynRecordPvt.h
 *
 * What the asyn record keeps besides its fields, and the pieces of its
 * support, one file per idea:
 *   asynRecord.cpp         record support table, buffers, processing
 *   asynRecordConnect.cpp  binding to PORT/ADDR/DRVINFO, exceptions, refresh
 *   asynRecordControl.cpp  queued control requests: connect, options, EOS
 *   asynRecordTrace.cpp    the trace fields
 *   asynRecordIo.cpp       the I/O of one processing
 *   asynRecordIntr.cpp     I/O Intr scanning
 *
 * Threads and locks: record fields are touched only with the record locked
 * (dbScanLock) - in processing, special, and the refresh callback. The port
 * thread (or, for a port that cannot block, the caller) runs the queued I/O
 * and control requests; they work on this state only and hand results over
 * through the callback task. `lock` guards the pending control work and the
 * interrupt data; it is a leaf lock, never held while taking another.
 */
#ifndef asynRecordPvtH
#define asynRecordPvtH

#include <string>
#include <vector>

#include <callback.h>
#include <dbScan.h>
#include <epicsMutex.h>
#include <epicsGuard.h>

#include "asynDriver.h"

struct asynRecord;

namespace asynRec {

const size_t errorSize = 100;      /* ERRS */
const size_t stringSize = 40;      /* AOUT, AINP, TINP, IEOS, OEOS */
const double queueTimeout = 10.0;

/* Control work waiting for the port */
enum ControlOp {
    opConnect    = 0x1,            /* asynCommon connect or disconnect (CNCT) */
    opSetOptions = 0x2,
    opSetInEos   = 0x4,
    opSetOutEos  = 0x8,
    opReadBack   = 0x10            /* read options and EOS back */
};

/* One serial option: its key and the driver's value for each menu choice
 * (choice 0, "Unknown", is never written) */
struct OptionField {
    const char *key;
    epicsEnum16 asynRecord::*field;
    const char *const *values;
    int nValues;
};
extern const OptionField optionFields[];
extern const int nOptionFields;

/* What the port reported back for the options and EOS */
struct ReadBack {
    ReadBack() : valid(false), hostInfoValid(false) {}
    bool valid;
    std::string options[16];        /* by optionFields */
    bool hostInfoValid;
    std::string hostInfo;
    std::string inEos, outEos;
};

struct State {
    explicit State(asynRecord *prec);

    asynRecord *prec;
    asynUser *pasynUser;           /* I/O and exceptions */
    asynUser *pasynUserControl;    /* control requests */
    bool bound;                    /* both users connected to PORT/ADDR */
    bool canBlock;
    asynInterface *common, *option, *octet, *int32, *uint32, *float64, *drvUser;
    IOSCANPVT ioScan;
    CALLBACK refreshCallback;
    CALLBACK ioDone;

    /* One processing: the bytes to write, and the results */
    std::vector<char> outBuffer, inBuffer;
    size_t outLen;
    asynStatus ioStatus;
    bool failedInWrite;
    size_t nWritten, nRead;
    int eomReason;
    epicsInt32 int32In;
    epicsUInt32 uint32In;
    epicsFloat64 float64In;
    std::string ioError;

    /* Guarded by lock */
    epicsMutex lock;
    unsigned pendingOps;
    bool controlQueued;
    int connectRequest;
    std::vector<std::pair<std::string, std::string> > optionWrites;
    std::string inEosWrite, outEosWrite;
    ReadBack readBack;
    std::string controlError;
    bool gotInterrupt;
    std::vector<char> interruptData;
    int interruptEom;
    epicsInt32 interruptInt32;
    epicsUInt32 interruptUInt32;
    epicsFloat64 interruptFloat64;

    /* Interrupt registration, with the record locked */
    bool ioIntrWanted;             /* SCAN is I/O Intr */
    asynInterface *interruptInterface;
    void *interruptPvt;
};

State *stateOf(asynRecord *prec);

/* asynRecord.cpp */
void setError(asynRecord *prec, const char *format, ...) EPICS_PRINTF_STYLE(2, 3);
void postField(asynRecord *prec, void *pfield);
asynInterface *selectedInterface(State *ps);

/* asynRecordConnect.cpp */
void bind(State *ps);
void unbind(State *ps);
void prepareRefresh(State *ps);        /* once, before the state is shared */
void requestRefresh(State *ps);

/* asynRecordControl.cpp */
void controlCallback(asynUser *pasynUser);
void controlTimeout(asynUser *pasynUser);
void queueControl(State *ps, unsigned ops);
void writeOption(State *ps, int fieldIndex);
void writeEos(State *ps, bool output);
void applyReadBack(State *ps);

/* asynRecordTrace.cpp */
bool isTraceField(int fieldIndex);
void writeTraceField(State *ps, int fieldIndex);
void refreshTraceFields(State *ps);

/* asynRecordIo.cpp */
asynStatus startIo(State *ps);
void finishIo(State *ps);
void ioCallback(asynUser *pasynUser);
void ioTimeout(asynUser *pasynUser);
const char *interfaceName(epicsEnum16 iface);
void storeInput(asynRecord *prec, const char *data, size_t len);

/* asynRecordIntr.cpp */
bool takeInterrupt(State *ps);
long ioIntrInfo(State *ps, int cmd, IOSCANPVT *ppvt);
void registerInterrupt(State *ps);      /* if wanted and bound */
void cancelInterrupt(State *ps);

} // namespace asynRec

#endif /* asynRecordPvtH */
