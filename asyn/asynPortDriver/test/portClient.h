/* A client of a port as device support is one: an asynUser connected to (port, addr), bound
 * to a parameter by its drvInfo string, calling the port's interfaces, and recording what
 * its interrupt callbacks receive. */
#ifndef portClient_H
#define portClient_H

#include <string>
#include <vector>
#include <epicsEvent.h>
#include <asynPortDriver.h>

/* What one interrupt user received */
struct interruptRecord {
    interruptRecord();
    ~interruptRecord();
    int count;
    int sequence;                 /* of the last delivery, among every record's deliveries */
    double value;                 /* the scalar, or the first element of an array */
    std::string text;             /* octet data */
    size_t length;                /* octet length or array elements */
    int eomReason;
    int auxStatus;
    int alarmStatus;
    int alarmSeverity;
    epicsTimeStamp timeStamp;
    epicsEventId delivered;
    /* Waits up to a few seconds for the next delivery */
    bool waitDelivered();
};

class portClient {
public:
    /* drvInfo NULL: no binding (reason stays 0) */
    portClient(const char *portName, int addr, const char *drvInfo);
    ~portClient();

    asynUser *pasynUser;
    asynStatus bindStatus;        /* of drvUser->create */

    /* The interface's table and drvPvt, or NULL */
    template <typename Table> Table *table(const char *interfaceType, void **drvPvt)
    {
        asynInterface *pinterface = pasynManager->findInterface(pasynUser, interfaceType, 1);
        if (!pinterface)
            return 0;
        *drvPvt = pinterface->drvPvt;
        return static_cast<Table *>(pinterface->pinterface);
    }

    asynStatus writeInt32(epicsInt32 value);
    asynStatus readInt32(epicsInt32 *value);
    asynStatus writeDigital(epicsUInt32 value, epicsUInt32 mask);
    asynStatus readDigital(epicsUInt32 *value, epicsUInt32 mask);
    asynStatus writeFloat64(epicsFloat64 value);
    asynStatus readFloat64(epicsFloat64 *value);
    asynStatus writeOctet(const char *data, size_t n, size_t *nOut);
    asynStatus readOctet(char *data, size_t maxChars, size_t *nIn, int *eomReason);

    /* Interrupt users of each interface, recording into record */
    asynStatus listenInt32(interruptRecord *record);
    asynStatus listenDigital(interruptRecord *record, epicsUInt32 mask);
    asynStatus listenFloat64(interruptRecord *record);
    asynStatus listenOctet(interruptRecord *record);
    asynStatus listenInt8Array(interruptRecord *record);
    asynStatus listenInt16Array(interruptRecord *record);
    asynStatus listenInt32Array(interruptRecord *record);
    asynStatus listenFloat32Array(interruptRecord *record);
    asynStatus listenFloat64Array(interruptRecord *record);

    const char *errorMessage() const { return pasynUser->errorMessage; }

private:
    struct listener {
        void *drvPvt;
        void *registrarPvt;
        asynStatus (*cancel)(void *, asynUser *, void *);
    };
    std::vector<listener> listeners;
    /* The interface's member called with its drvPvt and this client's asynUser; asynError
     * when the port lacks the interface */
    template <typename Table, typename Member, typename... Args>
    asynStatus call(const char *interfaceType, Member Table::*member, Args... args)
    {
        void *drvPvt = 0;
        Table *t = table<Table>(interfaceType, &drvPvt);
        return t ? (t->*member)(drvPvt, pasynUser, args...) : asynError;
    }
    /* mask: the digital interface's extra argument */
    template <typename Table, typename Callback, typename... Mask>
    asynStatus listen(const char *interfaceType, Callback callback, interruptRecord *record, Mask... mask);
};

/* The text a report of the port writes at a level, through its asynCommon */
std::string portReport(const char *portName, int details);

#endif /* portClient_H */
