#include <ellLib.h>

#include "paramPublication.h"

paramPublication::paramPublication(const asynStandardInterfaces &interfaces)
    : interfaces(interfaces), addr(0), status(asynSuccess), typesAdded(0), nEntries(0), nListsInUse(0)
{
}

/* Copies the list's changed parameters, in the order they changed, and empties its changed set */
void paramPublication::take(paramList &list, const epicsTimeStamp &timeStamp)
{
    size_t numParams = list.size();
    if (entries.size() < numParams) {
        entries.resize(numParams);
        entryOfIndex.resize(numParams, -1);
        changed.reserve(numParams);
    }
    list.takeChanged(changed);
    for (size_t i = 0; i < changed.size(); i++) {
        const paramVal &param = list.at(changed[i]);
        if (!param.defined)
            continue;
        switch (param.type) {
        case asynParamUInt32Digital:
            add(changed[i], param, list.takeCallbackMask(changed[i]), timeStamp);
            break;
        case asynParamInt32:
        case asynParamFloat64:
        case asynParamOctet:
            add(changed[i], param, 0, timeStamp);
            break;
        default:
            break;
        }
    }
}

void paramPublication::add(int index, const paramVal &param, epicsUInt32 bits, const epicsTimeStamp &timeStamp)
{
    entry &e = entries[nEntries];
    e.index = index;
    e.type = param.type;
    e.ival = param.ival;
    e.uival = param.uival;
    e.bits = bits;
    e.dval = param.dval;
    if (param.type == asynParamOctet)
        e.sval = param.sval;    /* into the capacity of an earlier publication */
    interruptValueInfo info = {param.status, param.alarmStatus, param.alarmSeverity, timeStamp};
    e.info = info;
    e.firstDelivery = e.lastDelivery = -1;
    entryOfIndex[index] = (int)nEntries++;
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

/* Chains the users of the interface that listen at addr to a parameter of this type being
 * published to the parameter's entry */
template <typename Interrupt> void paramPublication::collect(asynParamType type)
{
    void *interruptPvt = interruptPvtOf(type);
    if (!interruptPvt || !(typesAdded & (1u << type)))
        return;
    ELLLIST *users;
    pasynManager->interruptStart(interruptPvt, &users);
    listsInUse[nListsInUse++] = interruptPvt;
    if (deliveries.capacity() < deliveries.size() + ellCount(users))
        deliveries.reserve(deliveries.size() + ellCount(users));
    for (interruptNode *node = (interruptNode *)ellFirst(users); node; node = (interruptNode *)ellNext(&node->node)) {
        Interrupt *user = static_cast<Interrupt *>(node->drvPvt);
        int reason = user->pasynUser->reason;
        if (interruptUserAddress(user->addr) != addr || reason < 0 || reason >= (int)entryOfIndex.size())
            continue;
        int index = entryOfIndex[reason];
        if (index < 0 || entries[index].type != type)
            continue;
        entry &e = entries[index];
        int added = (int)deliveries.size();
        deliveries.emplace_back(user);
        if (e.lastDelivery >= 0)
            deliveries[e.lastDelivery].next = added;
        else
            e.firstDelivery = added;
        e.lastDelivery = added;
    }
}

/* The info is read whole, as add wrote it: a read of part of it just written would wait */
template <typename Interrupt> void paramPublication::stamp(Interrupt *user, const entry &e)
{
    interruptValueInfo info = e.info;
    user->pasynUser->auxStatus = info.status;
    user->pasynUser->alarmStatus = info.alarmStatus;
    user->pasynUser->alarmSeverity = info.alarmSeverity;
    user->pasynUser->timestamp = info.timeStamp;
}

void paramPublication::deliverOne(const entry &e, void *interrupt)
{
    switch (e.type) {
    case asynParamInt32: {
        asynInt32Interrupt *user = static_cast<asynInt32Interrupt *>(interrupt);
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, e.ival);
        break;
    }
    case asynParamUInt32Digital: {
        asynUInt32DigitalInterrupt *user = static_cast<asynUInt32DigitalInterrupt *>(interrupt);
        if (!(user->mask & e.bits))
            break;
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, user->mask & e.uival);
        break;
    }
    case asynParamFloat64: {
        asynFloat64Interrupt *user = static_cast<asynFloat64Interrupt *>(interrupt);
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, e.dval);
        break;
    }
    case asynParamOctet: {
        /* Users get the terminating NUL counted, as readOctet does; each gets its own copy */
        asynOctetInterrupt *user = static_cast<asynOctetInterrupt *>(interrupt);
        text = e.sval;
        stamp(user, e);
        user->callback(user->userPvt, user->pasynUser, &text[0], text.size() + 1, ASYN_EOM_END);
        break;
    }
    default:
        break;
    }
}

/* Ends the walks of the users and leaves the bookkeeping empty for the next publication */
void paramPublication::finish()
{
    for (int i = 0; i < nListsInUse; i++)
        pasynManager->interruptEnd(listsInUse[i]);
    for (size_t i = 0; i < nEntries; i++)
        entryOfIndex[entries[i].index] = -1;
    nListsInUse = 0;
    nEntries = 0;
    typesAdded = 0;
    deliveries.clear();
}

asynStatus paramPublication::publish(paramList &list, int addr, const epicsTimeStamp &timeStamp)
{
    this->addr = addr;
    status = asynSuccess;
    take(list, timeStamp);
    collect<asynInt32Interrupt>(asynParamInt32);
    collect<asynUInt32DigitalInterrupt>(asynParamUInt32Digital);
    collect<asynFloat64Interrupt>(asynParamFloat64);
    collect<asynOctetInterrupt>(asynParamOctet);
    for (size_t i = 0; i < nEntries; i++) {
        const entry &e = entries[i];
        for (int d = e.firstDelivery; d >= 0; d = deliveries[d].next)
            deliverOne(e, deliveries[d].user);
    }
    asynStatus published = status;
    finish();
    return published;
}

paramPublications::paramPublications(const asynStandardInterfaces &interfaces) : interfaces(interfaces), depth(0)
{
}

paramPublications::~paramPublications()
{
    for (size_t i = 0; i < levels.size(); i++)
        delete levels[i];
}

asynStatus paramPublications::publish(paramList &list, int addr, const epicsTimeStamp &timeStamp)
{
    if (depth == levels.size())
        levels.push_back(new paramPublication(interfaces));
    paramPublication *level = levels[depth++];
    asynStatus status = level->publish(list, addr, timeStamp);
    depth--;
    return status;
}
