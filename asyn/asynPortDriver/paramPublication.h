/* The publication of a list's changed parameters to the interrupt users at one address.
 *
 * Parameters are copied when taken from the list (a user may set parameters meanwhile; those
 * changes wait for the next publication) and delivered in the order they first changed, each
 * to its users in the order they registered. Each interface's list of users is walked once,
 * however many of its parameters changed, and stays in use (asynManager's interruptStart)
 * until delivery ends.
 *
 * A publication allocates nothing once sized: its bookkeeping follows the number of
 * parameters and the most interrupt users one publication has reached, and is kept for the
 * next. In an IOC the publication that follows iocInit (of every parameter set before) sizes
 * it. Used with the driver lock held. */
#ifndef paramPublication_H
#define paramPublication_H

#include <string>
#include <vector>
#include <epicsTime.h>
#include <asynStandardInterfaces.h>
#include "paramVal.h"
#include "paramList.h"
#include "interruptUsers.h"

class paramPublication {
public:
    explicit paramPublication(const asynStandardInterfaces &interfaces);
    /* asynParamNotFound if the last parameter published has a type whose interface is no
     * interrupt source */
    asynStatus publish(paramList &list, int addr, const epicsTimeStamp &timeStamp);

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
        int firstDelivery;  /* the entry's deliveries, chained in registration order; -1: none */
        int lastDelivery;
    };
    struct delivery {
        explicit delivery(void *user) : user(user), next(-1) {}
        void *user;         /* the interface's interrupt struct */
        int next;           /* the entry's next delivery, -1: none */
    };

    void take(paramList &list, const epicsTimeStamp &timeStamp);
    /* A parameter of type Int32, UInt32Digital, Float64 or Octet; bits: the digital bits to publish */
    void add(int index, const paramVal &param, epicsUInt32 bits, const epicsTimeStamp &timeStamp);
    void *interruptPvtOf(asynParamType type) const;
    template <typename Interrupt> void collect(asynParamType type);
    template <typename Interrupt> static void stamp(Interrupt *user, const entry &e);
    void deliverOne(const entry &e, void *user);
    void finish();

    const asynStandardInterfaces &interfaces;
    int addr;
    asynStatus status;
    unsigned typesAdded;                /* bit (1 << type) for each type added */
    std::vector<int> changed;
    std::vector<entry> entries;         /* the first nEntries are this publication's */
    size_t nEntries;
    std::vector<int> entryOfIndex;      /* -1: parameter not published */
    std::vector<delivery> deliveries;
    void *listsInUse[4];
    int nListsInUse;
    std::string text;                   /* the copy of a string that each user gets */
};

/* The publications of one driver, one per level of nesting: a user called during a
 * publication may publish again. Used with the driver lock held. */
class paramPublications {
public:
    explicit paramPublications(const asynStandardInterfaces &interfaces);
    ~paramPublications();
    asynStatus publish(paramList &list, int addr, const epicsTimeStamp &timeStamp);

private:
    paramPublications(const paramPublications &);
    paramPublications &operator=(const paramPublications &);

    const asynStandardInterfaces &interfaces;
    std::vector<paramPublication *> levels;
    size_t depth;
};

#endif /* paramPublication_H */
