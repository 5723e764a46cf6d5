/* asynPortDriver: construction, locking, addresses, time stamps and report */
#include <string.h>
#include <stdio.h>
#include <epicsString.h>
#include <epicsStdio.h>
#include <epicsTime.h>

#include "asynPortDriver.h"
#include "paramList.h"
#include "paramPublication.h"
#include "portDriverInterfaces.h"

// Builds a port driver object and registers it with asynManager, then serves the address, time
// stamp and report calls that do not depend on a parameter type. Both constructors lead to
// initialize, which creates the object's own state before it registers the port, then registers
// the interfaces, connects pasynUserSelf and starts the callback thread last. There is one
// parameter list for each address, and getAddress and paramsOf keep indexes within that range.
// findAsynPortDriver goes the other way, from a port name back to the object.
static const char *driverName = "asynPortDriver";

asynPortDriver::asynPortDriver(const char *portName, int maxAddr, int paramTableSize, int interfaceMask,
                               int interruptMask, int asynFlags, int autoConnect, int priority, int stackSize)
{
    (void)paramTableSize;   /* not needed: the lists grow as parameters are created */
    initialize(portName, maxAddr, interfaceMask, interruptMask, asynFlags, autoConnect, priority, stackSize);
}

asynPortDriver::asynPortDriver(const char *portName, int maxAddr, int interfaceMask, int interruptMask,
                               int asynFlags, int autoConnect, int priority, int stackSize)
{
    initialize(portName, maxAddr, interfaceMask, interruptMask, asynFlags, autoConnect, priority, stackSize);
}

/* A port that cannot be registered (for instance a name in use) is left without interfaces:
 * the error is printed and the object stays usable, so that a failed configuration command
 * does not take the IOC down. */
asynStatus asynPortDriver::initialize(const char *portNameIn, int maxAddrIn, int interfaceMask,
                                      int interruptMask, int asynFlags, int autoConnect, int priority,
                                      int stackSize)
{
    static const char *functionName = "initialize";

    // Clearing the structure leaves pinterface null for interfaces that are not selected, which is
    // what report tests before it prints the EOS strings.
    memset(&asynStdInterfaces, 0, sizeof asynStdInterfaces);
    pasynStdInterfaces = &asynStdInterfaces;
    publications = new paramPublications(asynStdInterfaces);
    // Set before the early returns below, so that the destructor finds defined values even if the
    // callback thread was never started.
    callbackThreadId = 0;
    callbackThreadWake = 0;
    callbackThreadStop = false;
    // The object owns this copy and frees it in the destructor. A null name becomes an empty
    // string.
    portName = epicsStrDup(portNameIn ? portNameIn : "");
    // 0 or a negative count becomes 1, so list 0 exists in every driver.
    maxAddr = maxAddrIn < 1 ? 1 : maxAddrIn;
    for (int list = 0; list < maxAddr; list++)
        params.push_back(new paramList);
    // With more than one address the port must be multi-device, whether or not the caller passed
    // the flag.
    if (maxAddr > 1)
        asynFlags |= ASYN_MULTIDEVICE;
    mutexId = epicsMutexMustCreate();

    // Created before the port is registered, because the error messages below are printed through
    // it.
    pasynUserSelf = pasynManager->createAsynUser(0, 0);
    pasynUserSelf->userPvt = this;
    asynStatus status = pasynManager->registerPort(portName, asynFlags, autoConnect, priority, stackSize);
    if (status != asynSuccess) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port %s: registerPort failed\n",
                  driverName, functionName, portName);
        return status;
    }
    asynPrint(pasynUserSelf, ASYN_TRACE_FLOW,
              "%s:%s: port %s, maxAddr=%d, interfaceMask=0x%x, interruptMask=0x%x, asynFlags=0x%x, "
              "autoConnect=%d, priority=%d, stackSize=%d\n",
              driverName, functionName, portName, maxAddr, interfaceMask, interruptMask, asynFlags,
              autoConnect, priority, stackSize);

    // asynCommon is added even if the caller left it out. findAsynPortDriver depends on it to find
    // the object.
    selectPortDriverInterfaces(&asynStdInterfaces, interfaceMask | asynCommonMask, interruptMask);
    // The last argument becomes the drvPvt of the interfaces, through which calls from asyn find
    // this object.
    status = pasynStandardInterfacesBase->initialize(portName, &asynStdInterfaces, pasynUserSelf, this);
    if (status != asynSuccess) {
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port %s: cannot register interfaces: %s\n",
                  driverName, functionName, portName, pasynUserSelf->errorMessage);
        return status;
    }
    // Possible only once the port is registered. After a failed registration the user stays
    // unconnected.
    pasynManager->connectDevice(pasynUserSelf, portName, 0);
    startCallbackThread();
    return asynSuccess;
}

/* asynManager cannot remove a port, so a driver must outlive every use of its port */
asynPortDriver::~asynPortDriver()
{
    // The thread has to stop first, since the lists, the publications and the mutex it may use are
    // destroyed next.
    stopCallbackThread();
    for (size_t list = 0; list < params.size(); list++)
        delete params[list];
    delete publications;
    pasynManager->freeAsynUser(pasynUserSelf);
    epicsMutexDestroy(mutexId);
    free(portName);
}

asynStatus asynPortDriver::lock()
{
    return epicsMutexLock(mutexId) == epicsMutexLockOK ? asynSuccess : asynError;
}

// Reports success in every case, unlike lock, which passes on a failure of the mutex.
asynStatus asynPortDriver::unlock()
{
    epicsMutexUnlock(mutexId);
    return asynSuccess;
}

asynStatus asynPortDriver::getAddress(asynUser *pasynUser, int *address)
{
    static const char *functionName = "getAddress";
    asynStatus status = pasynManager->getAddr(pasynUser, address);
    if (status != asynSuccess)
        return status;
    // A user connected to the port itself, address -1, works on list 0.
    if (*address == -1)
        *address = 0;
    // With maxAddr 4, addresses 0 to 3 pass, while 4 and -2 are refused. The refused value is left
    // in *address.
    if (*address < 0 || *address > maxAddr - 1) {
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s:%s: port %s: invalid address=%d, max=%d", driverName, functionName, portName,
                      *address, maxAddr - 1);
        asynPrint(pasynUser, ASYN_TRACE_ERROR, "%s\n", pasynUser->errorMessage);
        return asynError;
    }
    return asynSuccess;
}

// Splits a user into parameter index, address and parameter name. The index is stored even when a
// later step fails, and the name is looked up only after the address has proved valid.
asynStatus asynPortDriver::parseAsynUser(asynUser *pasynUser, int *reason, int *address, const char **paramName)
{
    static const char *functionName = "parseAsynUser";
    *reason = pasynUser->reason;
    asynStatus status = getAddress(pasynUser, address);
    if (status != asynSuccess)
        return status;
    // The address doubles as the list number, so the same index can name different parameters at
    // different addresses.
    status = getParamName(*address, *reason, paramName);
    if (status != asynSuccess)
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "%s:%s: port %s: invalid parameter index %d", driverName, functionName, portName, *reason);
    return status;
}

// Returns null for a list outside the range, which checkList turns into an error.
paramList *asynPortDriver::paramsOf(int list) const
{
    return (list >= 0 && list < (int)params.size()) ? params[list] : 0;
}

// functionName is that of the calling operation, so that the message names the call that was given
// the bad list.
asynStatus asynPortDriver::checkList(int list, const char *functionName)
{
    if (paramsOf(list))
        return asynSuccess;
    asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: port %s: invalid list %d, lists are 0 to %d\n",
              driverName, functionName, portName, list, maxAddr - 1);
    return asynParamInvalidList;
}

// Hands out the driver's own structure, not a copy, so changes made through the pointer affect the
// driver.
asynStandardInterfaces *asynPortDriver::getAsynStdInterfaces()
{
    return &asynStdInterfaces;
}

asynStatus asynPortDriver::updateTimeStamp()
{
    return pasynManager->updateTimeStamp(pasynUserSelf);
}

// Sets a new time stamp and then reads it back. If the update fails, *pTimeStamp is left
// untouched.
asynStatus asynPortDriver::updateTimeStamp(epicsTimeStamp *pTimeStamp)
{
    asynStatus status = updateTimeStamp();
    if (status != asynSuccess)
        return status;
    return getTimeStamp(pTimeStamp);
}

asynStatus asynPortDriver::getTimeStamp(epicsTimeStamp *pTimeStamp)
{
    return pasynManager->getTimeStamp(pasynUserSelf, pTimeStamp);
}

asynStatus asynPortDriver::setTimeStamp(const epicsTimeStamp *pTimeStamp)
{
    return pasynManager->setTimeStamp(pasynUserSelf, pTimeStamp);
}

static void reportEos(FILE *fp, const char *label, const std::string &eos)
{
    fprintf(fp, "  %s EOS[%d]: ", label, (int)eos.size());
    // Passing the length prints terminators that contain a zero byte in full. An EOS of carriage
    // return and line feed appears as [2]: \r\n.
    epicsStrPrintEscaped(fp, eos.data(), eos.size());
    fprintf(fp, "\n");
}

/* Level 1: time stamp, EOS and the parameters of address 0; 2: of every address; 3: also the interrupt users */
void asynPortDriver::report(FILE *fp, int details)
{
    fprintf(fp, "Port: %s\n", portName);
    if (details >= 1) {
        epicsTimeStamp timeStamp;
        char text[64] = "";
        getTimeStamp(&timeStamp);
        epicsTimeToStrftime(text, sizeof text, "%Y/%m/%d %H:%M:%S.%06f", &timeStamp);
        fprintf(fp, "  Timestamp: %s\n", text);
        // EOS strings matter only to a port that has the octet interface.
        if (asynStdInterfaces.octet.pinterface) {
            reportEos(fp, "Input", inputEos);
            reportEos(fp, "Output", outputEos);
        }
        reportParams(fp, details);
    }
    if (details >= 3)
        reportInterruptUsers(fp);
}

void asynPortDriver::reportParams(FILE *fp, int details)
{
    // List 0 can be reported without a check because initialize creates at least one.
    int lists = details >= 2 ? (int)params.size() : 1;
    for (int list = 0; list < lists; list++) {
        fprintf(fp, "Parameter list %d\n", list);
        params[list]->report(fp, details);
    }
}

extern "C" void *findAsynPortDriver(const char *portName)
{
    if (!portName)
        return 0;
    void *driver = 0;
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    // Address -1 connects to the port as a whole, so the lookup does not depend on any device
    // address.
    if (pasynManager->connectDevice(pasynUser, portName, -1) == asynSuccess) {
        asynInterface *pCommon = pasynManager->findInterface(pasynUser, asynCommonType, 0);
        // Other drivers register asynCommon too, with a drvPvt of their own type. Only a table
        // that belongs to this class shows that the pointer is an asynPortDriver.
        if (pCommon && isPortDriverCommon(pCommon->pinterface))
            driver = pCommon->drvPvt;
        // The user serves only this lookup. It is disconnected if it was connected, and freed on
        // both paths.
        pasynManager->disconnect(pasynUser);
    }
    pasynManager->freeAsynUser(pasynUser);
    return driver;
}
