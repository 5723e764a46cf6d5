/* The machinery every SyncIO helper shares. */
#include <stdlib.h>

#include <errlog.h>

#include "asynDrvUser.h"
#include "asynSyncIOCore.h"

namespace asynSyncIO {

namespace {

// Builds, checks and tears down the record behind a SyncIO asynUser. connect hangs a Connection on
// userPvt, attaches the device, finds the interfaces and binds drvInfo; connection recovers that
// record for later operations, and disconnect undoes the binding before it frees the asynUser and
// the record. The address of connectionTag, not its value, marks a record as made here. Errors go
// into the asynUser's errorMessage, or to errlog when connect has no asynUser to return.
const char connectionTag = 0;

void setError(asynUser *pasynUser, const char *helper, const char *what)
{
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s: %s", helper, what);
}

asynStatus findInterfaces(Connection *pconnection, asynUser *pasynUser,
                          const char *interfaceType)
{
    pconnection->pasynCommon =
        pasynManager->findInterface(pasynUser, asynCommonType, 1);
    if (!pconnection->pasynCommon) {
        setError(pasynUser, pconnection->helper,
                 "asynCommon interface not supported");
        return asynError;
    }
    pconnection->pinterface =
        pasynManager->findInterface(pasynUser, interfaceType, 1);
    if (!pconnection->pinterface) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s: %s interface not supported", pconnection->helper,
                      interfaceType);
        return asynError;
    }
    // The result is not checked because asynDrvUser is optional; bindDrvInfo tests the pointer
    // before using it.
    pconnection->pasynDrvUser =
        pasynManager->findInterface(pasynUser, asynDrvUserType, 1);
    return asynSuccess;
}

asynStatus bindDrvInfo(Connection *pconnection, asynUser *pasynUser,
                       const char *drvInfo)
{
    // drvInfo is ignored, with success, when the port has no asynDrvUser or its create member is
    // empty.
    if (!drvInfo || !pconnection->pasynDrvUser) return asynSuccess;
    asynDrvUser *pdrvUser =
        static_cast<asynDrvUser *>(pconnection->pasynDrvUser->pinterface);
    if (!pdrvUser->create) return asynSuccess;
    asynStatus status = pdrvUser->create(pconnection->pasynDrvUser->drvPvt,
                                         pasynUser, drvInfo, 0, 0);
    // Set only after create succeeds, so that disconnect never calls destroy for a binding that
    // was not made.
    if (status == asynSuccess) pconnection->drvUserCreated = true;
    return status;
}

} // namespace

asynStatus connect(const char *helper, const char *interfaceType,
                   const char *port, int addr, asynUser **ppasynUser,
                   const char *drvInfo, userCallback process,
                   userCallback timeout)
{
    if (!ppasynUser) {
        errlogPrintf("%s connect: ppasynUser is NULL\n", helper);
        return asynError;
    }
    asynUser *pasynUser = pasynManager->createAsynUser(process, timeout);
    // Zeroed memory leaves the pointers NULL and drvUserCreated false, so disconnect can take
    // apart a record at whatever step connect stopped.
    Connection *pconnection =
        static_cast<Connection *>(calloc(1, sizeof(Connection)));
    if (!pconnection) {
        pasynManager->freeAsynUser(pasynUser);
        *ppasynUser = 0;
        errlogPrintf("%s connect: out of memory\n", helper);
        return asynError;
    }
    pconnection->tag = &connectionTag;
    pconnection->helper = helper;
    // The asynUser is handed over before the steps that can fail, so that the caller can read
    // their errorMessage.
    pasynUser->userPvt = pconnection;
    *ppasynUser = pasynUser;

    if (!port) {
        setError(pasynUser, helper, "port name is NULL");
        return asynError;
    }
    asynStatus status = pasynManager->connectDevice(pasynUser, port, addr);
    if (status != asynSuccess) return status;
    status = findInterfaces(pconnection, pasynUser, interfaceType);
    if (status != asynSuccess) return status;
    return bindDrvInfo(pconnection, pasynUser, drvInfo);
}

Connection *connection(asynUser *pasynUser)
{
    if (!pasynUser) return 0;
    Connection *pconnection = static_cast<Connection *>(pasynUser->userPvt);
    if (!pconnection || pconnection->tag != &connectionTag) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "asynUser was not connected by a SyncIO connect");
        return 0;
    }
    // The tag alone is not enough: a connect that failed before finding the interface leaves a
    // tagged record with a NULL pinterface, which locked would go on to dereference.
    if (!pconnection->pinterface) {
        setError(pasynUser, pconnection->helper,
                 "asynUser is not connected to the interface");
        return 0;
    }
    return pconnection;
}

// Repeats the tag check instead of calling connection, which would refuse a half-connected
// asynUser that still has to be freed.
asynStatus disconnect(asynUser *pasynUser)
{
    if (!pasynUser) return asynError;
    Connection *pconnection = static_cast<Connection *>(pasynUser->userPvt);
    if (!pconnection || pconnection->tag != &connectionTag) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "asynUser was not connected by a SyncIO connect");
        return asynError;
    }
    // destroy receives the asynUser, so it has to run before freeAsynUser.
    if (pconnection->drvUserCreated) {
        asynDrvUser *pdrvUser =
            static_cast<asynDrvUser *>(pconnection->pasynDrvUser->pinterface);
        if (pdrvUser->destroy)
            pdrvUser->destroy(pconnection->pasynDrvUser->drvPvt, pasynUser);
        // Cleared at once, so that if freeAsynUser fails and the caller tries again, destroy is
        // not called a second time.
        pconnection->drvUserCreated = false;
    }
    asynStatus status = pasynManager->freeAsynUser(pasynUser);
    // When the asynUser could not be freed its userPvt still points at the record, so the record
    // is kept as well.
    if (status != asynSuccess) return status;
    pconnection->tag = 0;
    free(pconnection);
    return asynSuccess;
}

bool argumentsMissing(asynUser *pasynUser, const char *helper,
                      const char *operation,
                      std::initializer_list<const void *> pointers)
{
    // Without an asynUser there is nowhere to put a message, so only the result tells the caller.
    if (!pasynUser) return true;
    for (const void *pointer : pointers) {
        if (pointer) continue;
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s %s: NULL argument", helper, operation);
        return true;
    }
    return false;
}

asynStatus notSupported(asynUser *pasynUser, const Connection *pconnection,
                        const char *operation)
{
    epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                  "%s: %s is not supported by the driver", pconnection->helper,
                  operation);
    return asynError;
}

void traceFailure(asynUser *pasynUser, const char *helper,
                  const char *operation)
{
    // once arrives here with NULL when connect ran out of memory; connect has already logged that.
    if (!pasynUser) return;
    asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s %s failed %s\n", helper,
              operation, pasynUser->errorMessage);
}

} // namespace asynSyncIO
