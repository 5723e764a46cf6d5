/* Shared pieces of the interface Base tables: default members for what a
 * driver's table leaves out, and the standard interrupt-user registration.
 * Internal to the library (C++). */
#ifndef asynInterfaceBaseH
#define asynInterfaceBaseH

#include <asynDriver.h>

namespace asynInterfaceBase {

/* Describes an operation the driver does not provide ("write is not
 * supported") in errorMessage, traces it and returns asynError. */
asynStatus notSupported(asynUser *pasynUser, const char *interfaceType,
                        const char *operation);

/* Sets an empty table member to its default. */
template <class Function, class Default>
void fillDefault(Function *&member, Default dflt)
{
    if (!member) member = dflt;
}

/* Checks what a Base initialize is given, fills the driver's table (fill is
 * called with the table) and registers the interface with the port. */
bool validInterface(const char *baseType, const char *portName,
                    const asynInterface *pinterface);

template <class Table, class Fill>
asynStatus initialize(const char *baseType, const char *portName,
                      asynInterface *pinterface, Fill fill)
{
    if (!validInterface(baseType, portName, pinterface)) return asynError;
    fill(static_cast<Table *>(pinterface->pinterface));
    return pasynManager->registerInterface(portName, pinterface);
}

/* The interrupt-user record of the interface's interrupt list: the
 * caller's asynUser is duplicated (reason, address and timeout travel with
 * it), and setup fills interface-specific members (the digital mask) before
 * the user is added to the list, since delivery may start at once. */
struct NoSetup {
    template <class Interrupt> void operator()(Interrupt *) const {}
};

template <class Interrupt, class Setup = NoSetup>
asynStatus registerInterruptUser(asynUser *pasynUser,
                                 const char *interfaceType,
                                 decltype(Interrupt::callback) callback,
                                 void *userPvt, void **registrarPvt,
                                 Setup setup = Setup())
{
    if (!pasynUser) return asynError;
    if (!registrarPvt || !callback) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s registerInterruptUser: callback and registrarPvt "
                      "must not be NULL", interfaceType);
        return asynError;
    }
    void *pasynPvt = 0;
    asynStatus status = pasynManager->getInterruptPvt(pasynUser, interfaceType,
                                                      &pasynPvt);
    if (status != asynSuccess) return status;
    int addr = -1;
    status = pasynManager->getAddr(pasynUser, &addr);
    if (status != asynSuccess) return status;

    Interrupt *pinterrupt = static_cast<Interrupt *>(
        pasynManager->memMalloc(sizeof(Interrupt)));
    pinterrupt->pasynUser = pasynManager->duplicateAsynUser(pasynUser, 0, 0);
    pinterrupt->addr = addr;
    pinterrupt->callback = callback;
    pinterrupt->userPvt = userPvt;
    setup(pinterrupt);
    interruptNode *pnode = pasynManager->createInterruptNode(pasynPvt);
    pnode->drvPvt = pinterrupt;
    status = pasynManager->addInterruptUser(pasynUser, pnode);
    if (status != asynSuccess) {
        pasynManager->freeInterruptNode(pasynUser, pnode);
        pasynManager->freeAsynUser(pinterrupt->pasynUser);
        pasynManager->memFree(pinterrupt, sizeof(Interrupt));
        return status;
    }
    *registrarPvt = pnode;
    return asynSuccess;
}

template <class Interrupt>
asynStatus cancelInterruptUser(asynUser *pasynUser, const char *interfaceType,
                               void *registrarPvt)
{
    if (!pasynUser) return asynError;
    interruptNode *pnode = static_cast<interruptNode *>(registrarPvt);
    if (!pnode) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s cancelInterruptUser: registrarPvt is NULL",
                      interfaceType);
        return asynError;
    }
    asynStatus status = pasynManager->removeInterruptUser(pasynUser, pnode);
    if (status != asynSuccess) return status;
    Interrupt *pinterrupt = static_cast<Interrupt *>(pnode->drvPvt);
    pasynManager->freeInterruptNode(pasynUser, pnode);
    pasynManager->freeAsynUser(pinterrupt->pasynUser);
    pasynManager->memFree(pinterrupt, sizeof(Interrupt));
    return asynSuccess;
}

/* Default register/cancel members for interfaces whose registerInterruptUser
 * has the common (callback, userPvt, registrarPvt) shape. Traits names the
 * Interrupt struct and the interface type string. */
template <class Traits>
asynStatus defaultRegisterInterruptUser(
    void *, asynUser *pasynUser,
    decltype(Traits::Interrupt::callback) callback,
    void *userPvt, void **registrarPvt)
{
    return registerInterruptUser<typename Traits::Interrupt>(
        pasynUser, Traits::type, callback, userPvt, registrarPvt);
}

template <class Traits>
asynStatus defaultCancelInterruptUser(void *, asynUser *pasynUser,
                                      void *registrarPvt)
{
    return cancelInterruptUser<typename Traits::Interrupt>(
        pasynUser, Traits::type, registrarPvt);
}

template <class Traits, class Table>
void fillInterruptDefaults(Table *table)
{
    fillDefault(table->registerInterruptUser,
                defaultRegisterInterruptUser<Traits>);
    fillDefault(table->cancelInterruptUser,
                defaultCancelInterruptUser<Traits>);
}

} // namespace asynInterfaceBase

#endif /* asynInterfaceBaseH */
