/* The machinery every SyncIO helper shares: connecting an asynUser to a
 * port's interface (with asynDrvUser binding), disconnecting it, running one
 * operation with the port locked through queueLockPort, and the "Once"
 * pattern (connect, operate, disconnect, trace a failure).
 * Internal to the library (C++). */
#ifndef asynSyncIOCoreH
#define asynSyncIOCoreH

#include <initializer_list>

#include <asynDriver.h>

namespace asynSyncIO {

/* What connect finds, kept in pasynUser->userPvt */
struct Connection {
    const void *tag;             /* marks a SyncIO asynUser */
    const char *helper;          /* for messages, e.g. "asynInt32SyncIO" */
    asynInterface *pasynCommon;
    asynInterface *pasynDrvUser;
    asynInterface *pinterface;   /* the interface this helper drives */
    bool drvUserCreated;
};

/* Creates the asynUser (returned in *ppasynUser even on failure; pass it to
 * disconnect), connects it to (port, addr), finds interfaceType and binds
 * drvInfo through asynDrvUser when the port has it. process and timeout are
 * the asynUser's queue callbacks (NULL unless the helper queues requests). */
asynStatus connect(const char *helper, const char *interfaceType,
                   const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo,
                   userCallback process = 0, userCallback timeout = 0);

asynStatus disconnect(asynUser *pasynUser);

/* The connection of a SyncIO asynUser, or NULL (with errorMessage set) if
 * pasynUser was not connected by a helper to its interface. */
Connection *connection(asynUser *pasynUser);

/* True (with errorMessage set) if pasynUser or any of the caller's pointer
 * arguments is NULL. */
bool argumentsMissing(asynUser *pasynUser, const char *helper,
                      const char *operation,
                      std::initializer_list<const void *> pointers);

/* Reports a table member the driver left empty. */
asynStatus notSupported(asynUser *pasynUser, const Connection *pconnection,
                        const char *operation);

/* Calls an interface member, or reports it missing. */
template <class Function, class... Args>
asynStatus invoke(asynUser *pasynUser, const Connection *pconnection,
                  const char *operation, Function *function, Args... args)
{
    if (!function) return notSupported(pasynUser, pconnection, operation);
    return function(pconnection->pinterface->drvPvt, pasynUser, args...);
}

/* Runs op(table, connection) with the port locked (queueLockPort, which on
 * a can-block port waits its turn in the queue and may time out) and
 * returns its status, or the unlock status if unlocking fails. The second
 * form first sets pasynUser->timeout. */
template <class Table, class Op>
asynStatus locked(asynUser *pasynUser, Op op)
{
    Connection *pconnection = connection(pasynUser);
    if (!pconnection) return asynError;
    asynStatus status = pasynManager->queueLockPort(pasynUser);
    if (status != asynSuccess) return status;
    status = op(static_cast<Table *>(pconnection->pinterface->pinterface),
                pconnection);
    asynStatus unlockStatus = pasynManager->queueUnlockPort(pasynUser);
    return unlockStatus != asynSuccess ? unlockStatus : status;
}

template <class Table, class Op>
asynStatus locked(asynUser *pasynUser, double timeout, Op op)
{
    if (!pasynUser) return asynError;
    pasynUser->timeout = timeout;
    return locked<Table>(pasynUser, op);
}

/* Calls the table's member (named operation for messages) with the port
 * locked after setting pasynUser->timeout. traced() runs, still locked, when
 * the call succeeds: it writes the helper's TRACEIO_DEVICE line. */
template <class Table, class Member, class Traced, class... Args>
asynStatus callTraced(asynUser *pasynUser, double timeout,
                      const char *operation, Member Table::*member,
                      Traced traced, Args... args)
{
    return locked<Table>(pasynUser, timeout,
                         [&](Table *ptable, Connection *pconnection) {
        asynStatus status = invoke(pasynUser, pconnection, operation,
                                   ptable->*member, args...);
        if (status == asynSuccess) traced();
        return status;
    });
}

template <class Table, class Member, class... Args>
asynStatus call(asynUser *pasynUser, double timeout, const char *operation,
                Member Table::*member, Args... args)
{
    return callTraced(pasynUser, timeout, operation, member, [] {}, args...);
}

/* As call, with the asynUser's own timeout */
template <class Table, class Member, class... Args>
asynStatus callWithOwnTimeout(asynUser *pasynUser, const char *operation,
                              Member Table::*member, Args... args)
{
    return locked<Table>(pasynUser,
                         [&](Table *ptable, Connection *pconnection) {
        return invoke(pasynUser, pconnection, operation, ptable->*member,
                      args...);
    });
}

/* ERROR trace "<helper> <operation> failed <errorMessage>" */
void traceFailure(asynUser *pasynUser, const char *helper,
                  const char *operation);

/* connect + op(pasynUser) + disconnect; failures get an ERROR trace */
template <class Op>
asynStatus once(const char *helper, const char *interfaceType,
                const char *port, int addr, const char *drvInfo,
                const char *operation, Op op)
{
    asynUser *pasynUser = 0;
    asynStatus status = connect(helper, interfaceType, port, addr, &pasynUser,
                                drvInfo);
    if (status != asynSuccess) {
        traceFailure(pasynUser, helper, "connect");
    } else {
        status = op(pasynUser);
        if (status != asynSuccess) traceFailure(pasynUser, helper, operation);
    }
    disconnect(pasynUser);
    return status;
}

/* A helper's connect and Once pattern, for Traits::helper (the helper's type
 * string) and Traits::type (the interface it drives). */
template <class Traits>
struct Helper {
    static asynStatus connect(const char *port, int addr,
                              asynUser **ppasynUser, const char *drvInfo)
    {
        return asynSyncIO::connect(Traits::helper, Traits::type, port, addr,
                                   ppasynUser, drvInfo);
    }

    template <class Op>
    static asynStatus once(const char *port, int addr, const char *drvInfo,
                           const char *operation, Op op)
    {
        return asynSyncIO::once(Traits::helper, Traits::type, port, addr,
                                drvInfo, operation, op);
    }
};

} // namespace asynSyncIO

#endif /* asynSyncIOCoreH */
