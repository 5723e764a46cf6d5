/* asynStandardInterfacesBase: registers a driver's standard interfaces, each
 * through its Base, and their interrupt sources. */
#include <stddef.h>

#include <errlog.h>

#include "asynStandardInterfaces.h"

namespace {

// Registers a driver's filled-in interfaces on a port by walking a static table of groups. Each
// entry holds byte offsets into asynStandardInterfaces, so the one routine registerGroup can reach
// any group's interface, interrupt flag and handle slot, and a Registrar that knows how that
// interface is registered. initialize follows the table order and stops at the first failure,
// without undoing the groups already registered.
typedef asynStatus (*Registrar)(const char *portName,
                                asynStandardInterfaces *pinterfaces,
                                asynInterface *pinterface);

asynStatus registerAsGiven(const char *portName, asynStandardInterfaces *,
                           asynInterface *pinterface)
{
    return pasynManager->registerInterface(portName, pinterface);
}

// ppBase is the address of the global Base pointer, which is a constant and so can be a template
// argument; the pointer itself is read only when a group is registered.
template <class Base, Base **ppBase>
asynStatus registerWithBase(const char *portName, asynStandardInterfaces *,
                            asynInterface *pinterface)
{
    return (*ppBase)->initialize(portName, pinterface);
}

// The octet Base takes three extra flags that lie outside the asynInterface, which is why a
// Registrar also receives the whole asynStandardInterfaces.
asynStatus registerOctet(const char *portName,
                         asynStandardInterfaces *pinterfaces,
                         asynInterface *pinterface)
{
    return pasynOctetBase->initialize(portName, pinterface,
                                      pinterfaces->octetProcessEosIn,
                                      pinterfaces->octetProcessEosOut,
                                      pinterfaces->octetInterruptProcess);
}

/* One group of asynStandardInterfaces; canInterrupt < 0 for groups without
 * an interrupt source. Listed in registration order. */
struct Group {
    const char *name;
    const char *interfaceType;
    size_t interface;
    // Signed, unlike interface, so that -1 can mean "none"; a real offset is never negative.
    ptrdiff_t canInterrupt;
    ptrdiff_t interruptPvt;
    Registrar registrar;
};

// Pastes the member name to find its companions: GROUP(int32, ...) records the offsets of int32,
// int32CanInterrupt and int32InterruptPvt.
#define GROUP(member, type, registrar) \
    { #member, type, offsetof(asynStandardInterfaces, member), \
      offsetof(asynStandardInterfaces, member##CanInterrupt), \
      offsetof(asynStandardInterfaces, member##InterruptPvt), registrar }
#define PLAIN_GROUP(member, type) \
    { #member, type, offsetof(asynStandardInterfaces, member), -1, -1, \
      registerAsGiven }

// Enum is written out because its companions start with a lower-case "enum", which pasting would
// not produce. The registerWithBase arguments need their parentheses, or the comma inside them
// would split the macro argument.
const Group groups[] = {
    PLAIN_GROUP(common, asynCommonType),
    PLAIN_GROUP(drvUser, asynDrvUserType),
    PLAIN_GROUP(option, asynOptionType),
    GROUP(octet, asynOctetType, registerOctet),
    GROUP(uInt32Digital, asynUInt32DigitalType,
          (registerWithBase<asynUInt32DigitalBase, &pasynUInt32DigitalBase>)),
    GROUP(int32, asynInt32Type,
          (registerWithBase<asynInt32Base, &pasynInt32Base>)),
    GROUP(int64, "asynInt64", registerAsGiven),
    GROUP(float64, asynFloat64Type,
          (registerWithBase<asynFloat64Base, &pasynFloat64Base>)),
    GROUP(int8Array, asynInt8ArrayType,
          (registerWithBase<asynInt8ArrayBase, &pasynInt8ArrayBase>)),
    GROUP(int16Array, asynInt16ArrayType,
          (registerWithBase<asynInt16ArrayBase, &pasynInt16ArrayBase>)),
    GROUP(int32Array, asynInt32ArrayType,
          (registerWithBase<asynInt32ArrayBase, &pasynInt32ArrayBase>)),
    GROUP(int64Array, "asynInt64Array", registerAsGiven),
    GROUP(float32Array, asynFloat32ArrayType,
          (registerWithBase<asynFloat32ArrayBase, &pasynFloat32ArrayBase>)),
    GROUP(float64Array, asynFloat64ArrayType,
          (registerWithBase<asynFloat64ArrayBase, &pasynFloat64ArrayBase>)),
    GROUP(genericPointer, "asynGenericPointer", registerAsGiven),
    { "Enum", "asynEnum", offsetof(asynStandardInterfaces, Enum),
      offsetof(asynStandardInterfaces, enumCanInterrupt),
      offsetof(asynStandardInterfaces, enumInterruptPvt), registerAsGiven },
};

// T must be the type of the field at offset, since the cast checks nothing.
template <class T>
T *member(asynStandardInterfaces *pinterfaces, ptrdiff_t offset)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(pinterfaces) + offset);
}

// Returns asynError in every case, so callers can return its result directly. portName may be NULL
// because initialize reports that very error through here.
asynStatus fail(asynUser *pasynUser, const char *portName, const char *what,
                const char *name)
{
    if (pasynUser)
        epicsSnprintf(pasynUser->errorMessage, pasynUser->errorMessageSize,
                      "Can't register %s%s", what, name);
    else
        errlogPrintf("asynStandardInterfacesBase port %s: Can't register %s%s\n",
                     portName ? portName : "(null)", what, name);
    return asynError;
}

asynStatus registerGroup(const Group &group, const char *portName,
                         asynStandardInterfaces *pinterfaces,
                         asynUser *pasynUser, void *pPvt)
{
    asynInterface *pinterface =
        member<asynInterface>(pinterfaces, group.interface);
    // A group the driver left empty counts as success, so a driver sets only the interfaces it
    // implements.
    if (!pinterface->pinterface) return asynSuccess;
    // These fields must be set before the registrar runs, because it passes this same structure
    // on.
    pinterface->interfaceType = group.interfaceType;
    pinterface->drvPvt = pPvt;
    if (group.registrar(portName, pinterfaces, pinterface) != asynSuccess)
        return fail(pasynUser, portName, "", group.name);
    // The sign is tested first: with an offset of -1 the flag lookup would read in front of the
    // structure.
    if (group.canInterrupt < 0 ||
        !*member<int>(pinterfaces, group.canInterrupt))
        return asynSuccess;
    if (pasynManager->registerInterruptSource(
            portName, pinterface,
            member<void *>(pinterfaces, group.interruptPvt)) != asynSuccess)
        return fail(pasynUser, portName, "interrupt source for ", group.name);
    return asynSuccess;
}

asynStatus initialize(const char *portName, asynStandardInterfaces *pinterfaces,
                      asynUser *pasynUser, void *pPvt)
{
    // The last argument completes the message, for example "Can't register a NULL port"; a NULL
    // port is reported first if both are NULL.
    if (!portName || !pinterfaces)
        return fail(pasynUser, portName, "",
                    portName ? "a NULL asynStandardInterfaces" : "a NULL port");
    for (const Group &group : groups) {
        asynStatus status =
            registerGroup(group, portName, pinterfaces, pasynUser, pPvt);
        if (status != asynSuccess) return status;
    }
    return asynSuccess;
}

asynStandardInterfacesBase standardInterfacesBase = { initialize };

} // namespace

asynStandardInterfacesBase *pasynStandardInterfacesBase = &standardInterfacesBase;
