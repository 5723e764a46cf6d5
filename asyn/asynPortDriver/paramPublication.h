/* One publication of changed parameters to the interrupt users at one address.
 *
 * Parameters are copied when added (a user may set parameters meanwhile; those changes wait
 * for the next publication) and delivered in the order added, each to its users in the order
 * they registered. Each interface's list of users is walked once, however many of its
 * parameters changed, and stays in use (asynManager's interruptStart) until delivery ends. */
#ifndef paramPublication_H
#define paramPublication_H

#include <string>
#include <vector>
#include <epicsTime.h>
#include <asynStandardInterfaces.h>
#include "paramVal.h"
#include "interruptUsers.h"

class paramPublication {
public:
    /* maxEntries: room for the parameters to be added */
    paramPublication(const asynStandardInterfaces &interfaces, int addr, int numParams, size_t maxEntries);
    /* A parameter of type Int32, UInt32Digital, Float64 or Octet; bits: the digital bits to publish */
    void add(int index, const paramVal &param, epicsUInt32 bits, const epicsTimeStamp &timeStamp);
    /* asynParamNotFound if the last parameter added has a type whose interface is no interrupt source */
    asynStatus deliver();

private:
    struct entry {
        int index;
        asynParamType type;
        epicsInt32 ival;
        epicsUInt32 uival;
        epicsUInt32 bits;
        epicsFloat64 dval;
        std::string sval;
        interruptValueInfo info;
    };
    struct delivery {
        size_t entry;
        void *user;    /* the interface's interrupt struct */
        bool operator<(const delivery &other) const { return entry < other.entry; }
    };

    void *interruptPvtOf(asynParamType type) const;
    template <typename Interrupt> void collect(asynParamType type);
    template <typename Interrupt> static void stamp(Interrupt *user, const entry &e);
    void deliverOne(const delivery &d);

    const asynStandardInterfaces &interfaces;
    int addr;
    asynStatus status;
    unsigned typesAdded;                /* bit (1 << type) for each type added */
    std::vector<entry> entries;
    std::vector<int> entryOfIndex;      /* -1: parameter not published */
    std::vector<delivery> deliveries;
    std::vector<void *> listsInUse;
};

#endif /* paramPublication_H */
