/* Walking the interrupt users of one of asynPortDriver's interfaces.
 *
 * Lock order: the driver lock (held by every caller here) comes before asynManager's
 * manager lock, which interruptStart and interruptEnd take only for a moment, when the walk
 * meets a change of the list; users are called with the driver lock held and the list in
 * use (interruptStart .. interruptEnd), which other threads' changes wait for. */
#ifndef interruptUsers_H
#define interruptUsers_H

#include <ellLib.h>
#include <epicsTime.h>
#include <asynDriver.h>

/* What an interrupt user's asynUser carries along with the value */
struct interruptValueInfo {
    asynStatus status;
    int alarmStatus;
    int alarmSeverity;
    epicsTimeStamp timeStamp;
};

/* An interrupt user connected to the port itself (-1) listens to address 0 */
inline int interruptUserAddress(int addr)
{
    return addr == -1 ? 0 : addr;
}

/* visit(user) for every user of the interface; asynParamNotFound if it is no interrupt source */
template <typename Interrupt, typename Visit>
asynStatus forEachInterruptUser(void *interruptPvt, Visit visit)
{
    if (!interruptPvt)
        return asynParamNotFound;
    ELLLIST *users;
    pasynManager->interruptStart(interruptPvt, &users);
    for (interruptNode *node = (interruptNode *)ellFirst(users); node;
         node = (interruptNode *)ellNext(&node->node))
        visit(*static_cast<Interrupt *>(node->drvPvt));
    pasynManager->interruptEnd(interruptPvt);
    return asynSuccess;
}

/* deliver(user) for the users of parameter reason at addr, their asynUser stamped with info */
template <typename Interrupt, typename Deliver>
asynStatus deliverToUsers(void *interruptPvt, int reason, int addr, const interruptValueInfo &info,
                          Deliver deliver)
{
    return forEachInterruptUser<Interrupt>(interruptPvt, [&](Interrupt &user) {
        if (user.pasynUser->reason != reason || interruptUserAddress(user.addr) != addr)
            return;
        user.pasynUser->auxStatus = info.status;
        user.pasynUser->alarmStatus = info.alarmStatus;
        user.pasynUser->alarmSeverity = info.alarmSeverity;
        user.pasynUser->timestamp = info.timeStamp;
        deliver(user);
    });
}

#endif /* interruptUsers_H */
