/* asynPortDriver: publishing changed parameters and arrays to interrupt users */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <dbAccessDefs.h>

#include "asynPortDriver.h"
#include "paramList.h"
#include "interruptUsers.h"
#include "paramPublication.h"

// Scalars and arrays leave by different routes. callParamCallbacks empties a list's changed set
// into a paramPublication, stamps the batch once and delivers it. The doCallbacks functions
// generated by the macro ignore the changed sets: they look up status and alarm through valueInfo
// and hand the caller's array straight to the matching users. Both routes draw on the parameter
// lists and on the interrupt lists in asynStdInterfaces, which reportInterruptUsers walks to print
// who is registered.
static const char *driverName = "asynPortDriver";

// Never fails: a list or index that does not exist leaves the defaults of success and no alarm, so
// an array can still be published under a reason that has no parameter behind it.
interruptValueInfo asynPortDriver::valueInfo(int list, int index)
{
    interruptValueInfo info = {asynSuccess, 0, 0, {0, 0}};
    paramList *p = paramsOf(list);
    if (p && p->validIndex(index)) {
        const paramVal &param = p->at(index);
        info.status = param.status;
        info.alarmStatus = param.alarmStatus;
        info.alarmSeverity = param.alarmSeverity;
    }
    // Filled in for unknown parameters too, because the time belongs to the port and not to the
    // parameter.
    getTimeStamp(&info.timeStamp);
    return info;
}

asynStatus asynPortDriver::callParamCallbacks()
{
    return callParamCallbacks(0, 0);
}

// The one number serves as both list and address: callParamCallbacks(3) publishes list 3 to the
// users at address 3.
asynStatus asynPortDriver::callParamCallbacks(int addr)
{
    return callParamCallbacks(addr, addr);
}

/* Publishes the changed parameters of list to the users at addr, in the order they first
 * changed. Until the IOC accepts interrupts the changes are kept for the callback thread.
 * Arrays are published by the doCallbacks functions only. */
asynStatus asynPortDriver::callParamCallbacks(int list, int addr)
{
    asynStatus status = checkList(list, "callParamCallbacks");
    if (status != asynSuccess || !interruptAccept || !params[list]->hasChanges())
        return status;

    epicsTimeStamp timeStamp;
    getTimeStamp(&timeStamp);
    return publications->publish(*params[list], addr, timeStamp);
}

namespace {

/* The array family: users of parameter reason at addr get the array, with the parameter's
 * status and alarm; an interface that is no interrupt source is an error */
template <typename Interrupt, typename T>
asynStatus deliverArray(asynUser *pasynUserSelf, const char *functionName, void *interruptPvt, T *value,
                        size_t nElements, int reason, int addr, const interruptValueInfo &info)
{
    // The capture copies the pointer and the count, not the elements, so the users are all given
    // the caller's own buffer.
    asynStatus status = deliverToUsers<Interrupt>(interruptPvt, reason, addr, info, [=](Interrupt &user) {
        user.callback(user.userPvt, user.pasynUser, value, nElements);
    });
    if (status != asynSuccess)
        asynPrint(pasynUserSelf, ASYN_TRACE_ERROR, "%s:%s: the interface is no interrupt source\n",
                  driverName, functionName);
    return status;
}

} /* namespace */

/* One doCallbacks function per array type; pvt is the interface's interrupt list */
#define ASYN_ARRAY_CALLBACKS(Name, T, pvt) \
    asynStatus asynPortDriver::doCallbacks##Name##Array(T *value, size_t nElements, int reason, int addr) \
    { \
        return deliverArray<asyn##Name##ArrayInterrupt>(pasynUserSelf, "doCallbacks" #Name "Array", \
            asynStdInterfaces.pvt, value, nElements, reason, addr, valueInfo(addr, reason)); \
    }

// Each line defines one member. For example, doCallbacksInt8Array(value, n, 5, 2) takes status and
// alarm from parameter 5 of list 2, then calls the Int8 array users of reason 5 at address 2.
// There is no interruptAccept test on this route.
ASYN_ARRAY_CALLBACKS(Int8, epicsInt8, int8ArrayInterruptPvt)
ASYN_ARRAY_CALLBACKS(Int16, epicsInt16, int16ArrayInterruptPvt)
ASYN_ARRAY_CALLBACKS(Int32, epicsInt32, int32ArrayInterruptPvt)
ASYN_ARRAY_CALLBACKS(Float32, epicsFloat32, float32ArrayInterruptPvt)
ASYN_ARRAY_CALLBACKS(Float64, epicsFloat64, float64ArrayInterruptPvt)

namespace {

template <typename Interrupt> void reportUsers(FILE *fp, const char *interfaceType, void *interruptPvt)
{
    forEachInterruptUser<Interrupt>(interruptPvt, [&](Interrupt &user) {
        fprintf(fp, "    %s callback client address=%d, reason=%d, userPvt=%p\n", interfaceType, user.addr,
                user.pasynUser->reason, user.userPvt);
    });
}

// Digital users also register a mask, which the general template cannot print because the other
// interrupt types are handled without one. The specialisation has to stand before its first use
// below.
template <> void reportUsers<asynUInt32DigitalInterrupt>(FILE *fp, const char *interfaceType, void *interruptPvt)
{
    forEachInterruptUser<asynUInt32DigitalInterrupt>(interruptPvt, [&](asynUInt32DigitalInterrupt &user) {
        fprintf(fp, "    %s callback client address=%d, reason=%d, mask=0x%x, userPvt=%p\n", interfaceType,
                user.addr, user.pasynUser->reason, (unsigned)user.mask, user.userPvt);
    });
}

} /* namespace */

void asynPortDriver::reportInterruptUsers(FILE *fp)
{
    const asynStandardInterfaces &s = asynStdInterfaces;
    // The interrupt lists are passed as void pointers, so the compiler cannot notice a template
    // argument that does not match its list. Keep the type, the label and the pointer of each line
    // in step.
    reportUsers<asynInt32Interrupt>(fp, asynInt32Type, s.int32InterruptPvt);
    reportUsers<asynUInt32DigitalInterrupt>(fp, asynUInt32DigitalType, s.uInt32DigitalInterruptPvt);
    reportUsers<asynFloat64Interrupt>(fp, asynFloat64Type, s.float64InterruptPvt);
    reportUsers<asynOctetInterrupt>(fp, asynOctetType, s.octetInterruptPvt);
    reportUsers<asynInt8ArrayInterrupt>(fp, asynInt8ArrayType, s.int8ArrayInterruptPvt);
    reportUsers<asynInt16ArrayInterrupt>(fp, asynInt16ArrayType, s.int16ArrayInterruptPvt);
    reportUsers<asynInt32ArrayInterrupt>(fp, asynInt32ArrayType, s.int32ArrayInterruptPvt);
    reportUsers<asynFloat32ArrayInterrupt>(fp, asynFloat32ArrayType, s.float32ArrayInterruptPvt);
    reportUsers<asynFloat64ArrayInterrupt>(fp, asynFloat64ArrayType, s.float64ArrayInterruptPvt);
}
