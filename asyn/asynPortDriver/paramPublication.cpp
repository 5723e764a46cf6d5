/*
 * Publishes a batch of parameters of one address to the interrupt users listening there. add
 * copies each parameter into an entry; deliver then matches users to entries through entryOfIndex,
 * holds the interrupt lists it needs, makes the callbacks and lets the lists go. Because entries
 * are copies, callbacks get the values as they were at add. deliver does not empty its vectors, so
 * one object serves one batch: all the adds first, then a single deliver.
 */
#include <algorithm>
#include <ellLib.h>

#include "paramPublication.h"

// numParams fixes the size of entryOfIndex, so add accepts only indexes below it; -1 stands for a
// parameter that is not in the batch.
paramPublication::paramPublication(const asynStandardInterfaces &interfaces, int addr, int numParams,
                                   size_t maxEntries)
    : interfaces(interfaces), addr(addr), status(asynSuccess), typesAdded(0), entryOfIndex(numParams, -1)
{
    entries.reserve(maxEntries);
    // One place for each of the four interfaces, so noting a held list needs no allocation.
    listsInUse.reserve(4);
}

void paramPublication::add(int index, const paramVal &param, epicsUInt32 bits, const epicsTimeStamp &timeStamp)
{
    entry e;
    e.index = index;
    e.type = param.type;
    e.ival = param.ival;
    e.uival = param.uival;
    e.bits = bits;
    e.dval = param.dval;
    if (param.type == asynParamOctet)
        e.sval = param.sval;
    e.info.status = param.status;
    e.info.alarmStatus = param.alarmStatus;
    e.info.alarmSeverity = param.alarmSeverity;
    e.info.timeStamp = timeStamp;
    // The size before push_back is the position the new entry will get.
    entryOfIndex[index] = (int)entries.size();
    entries.push_back(e);
    typesAdded |= 1u << param.type;
    status = interruptPvtOf(param.type) ? asynSuccess : asynParamNotFound;
}

void *paramPublication::interruptPvtOf(asynParamType type) const
{
    switch (type) {
    case asynParamInt32: return interfaces.int32InterruptPvt;
    case asynParamUInt32Digital: return interfaces.uInt32DigitalInterruptPvt;
    case asynParamFloat64: return interfaces.float64InterruptPvt;
    case asynParamOctet: return interfaces.octetInterruptPvt;
    default: return 0;
    }
}

/* Notes the users of the interface that listen at addr to a parameter of this type being published */
template <typename Interrupt> void paramPublication::collect(asynParamType type)
{
    void *interruptPvt = interruptPvtOf(type);
    // An interface with nothing to publish is skipped, so its list is not held for no purpose.
    if (!interruptPvt || !(typesAdded & (1u << type)))
        return;
    ELLLIST *users;
    pasynManager->interruptStart(interruptPvt, &users);
    listsInUse.push_back(interruptPvt);
    deliveries.reserve(deliveries.size() + ellCount(users));
    for (interruptNode *node = (interruptNode *)ellFirst(users); node; node = (interruptNode *)ellNext(&node->node)) {
        Interrupt *user = static_cast<Interrupt *>(node->drvPvt);
        int reason = user->pasynUser->reason;
        // reason is set by the client and may be no parameter index at all, so its range is tested
        // before it is used as a subscript.
        if (interruptUserAddress(user->addr) != addr || reason < 0 || reason >= (int)entryOfIndex.size())
            continue;
        int e = entryOfIndex[reason];
        // A user may listen through an interface that does not fit the parameter, such as Int32 on
        // a Float64 one; it is passed over, as deliverOne casts the user by the entry's type.
        if (e >= 0 && entries[e].type == type) {
            delivery d = {(size_t)e, user};
            deliveries.push_back(d);
        }
    }
}

template <typename Interrupt> void paramPublication::stamp(Interrupt *user, const entry &e)
{
    user->pasynUser->auxStatus = e.info.status;
    user->pasynUser->alarmStatus = e.info.alarmStatus;
    user->pasynUser->alarmSeverity = e.info.alarmSeverity;
    user->pasynUser->timestamp = e.info.timeStamp;
}

void paramPublication::deliverOne(const delivery &d)
{
    entry &e = entries[d.entry];
    switch (e.type) {
    case asynParamInt32: {
        asynInt32Interrupt *user = static_cast<asynInt32Interrupt *>(d.user);
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, e.ival);
        break;
    }
    case asynParamUInt32Digital: {
        asynUInt32DigitalInterrupt *user = static_cast<asynUInt32DigitalInterrupt *>(d.user);
        // With mask 0x0F, published bits 0x30 cause no call, while 0x11 does. The user then gets
        // all its bits of the value, not just the changed ones.
        if (!(user->mask & e.bits))
            break;
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, user->mask & e.uival);
        break;
    }
    case asynParamFloat64: {
        asynFloat64Interrupt *user = static_cast<asynFloat64Interrupt *>(d.user);
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, e.dval);
        break;
    }
    case asynParamOctet: {
        /* Users get the terminating NUL counted, as readOctet does; each gets its own copy */
        asynOctetInterrupt *user = static_cast<asynOctetInterrupt *>(d.user);
        std::string text = e.sval;
        stamp(user, e);
        // An empty text is passed as a single NUL with length 1, since &text[0] is valid for an
        // empty string too.
        user->callback(user->userPvt, user->pasynUser, &text[0], text.size() + 1, ASYN_EOM_END);
        break;
    }
    default:
        break;
    }
}

asynStatus paramPublication::deliver()
{
    collect<asynInt32Interrupt>(asynParamInt32);
    collect<asynUInt32DigitalInterrupt>(asynParamUInt32Digital);
    collect<asynFloat64Interrupt>(asynParamFloat64);
    collect<asynOctetInterrupt>(asynParamOctet);
    // Collecting goes interface by interface, which need not match the order of delivery. The
    // stable sort keeps users that compare equal in list order.
    if (!std::is_sorted(deliveries.begin(), deliveries.end()))
        std::stable_sort(deliveries.begin(), deliveries.end());
    for (size_t i = 0; i < deliveries.size(); i++)
        deliverOne(deliveries[i]);
    // Released only after the last callback, because deliveries holds bare pointers to users on
    // these lists.
    for (size_t i = 0; i < listsInUse.size(); i++)
        pasynManager->interruptEnd(listsInUse[i]);
    return status;
}
