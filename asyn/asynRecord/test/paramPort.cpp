/* paramPort.cpp: the parameter port test fixture; see paramPort.h */
#include <iocsh.h>
#include <epicsExport.h>

#include "asynPortDriver.h"
#include "paramPort.h"

namespace {

// Provides a port whose parameters store what is written and give it back on reading, so record
// I/O can be tested without hardware. Parameter handling is the base class's; this class creates
// the parameters and adds a trace line to Int32 writes. The port is made by paramPortConfig,
// called directly or as a shell command.
class ParamPort : public asynPortDriver {
public:
    explicit ParamPort(const char *portName)
        : asynPortDriver(portName, 2,
                         asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask |
                             asynOctetMask | asynDrvUserMask,
                         asynInt32Mask | asynUInt32DigitalMask | asynFloat64Mask |
                             asynOctetMask,
                         ASYN_CANBLOCK | ASYN_MULTIDEVICE, 1, 0, 0)
    {
        int index;
        // Indices follow creation order, so INT is 0 and FLOAT is 2; the test checks REASON
        // against them.
        createParam("INT", asynParamInt32, &index);
        createParam("BITS", asynParamUInt32Digital, &index);
        createParam("FLOAT", asynParamFloat64, &index);
        createParam("TEXT", asynParamOctet, &index);
    }

    asynStatus writeInt32(asynUser *pasynUser, epicsInt32 value)
    {
        asynStatus status = asynPortDriver::writeInt32(pasynUser, value);
        asynPrint(pasynUserSelf, ASYN_TRACE_FLOW, "paramPort wrote %d\n", value);
        return status;
    }
};

const iocshArg configArg0 = {"portName", iocshArgString};
const iocshArg *const configArgs[] = {&configArg0};
const iocshFuncDef configFuncDef = {"paramPortConfig", 1, configArgs};

void configCallFunc(const iocshArgBuf *args)
{
    paramPortConfig(args[0].sval);
}

void paramPortRegister(void)
{
    iocshRegister(&configFuncDef, configCallFunc);
}

} // namespace

int paramPortConfig(const char *portName)
{
    // The pointer is dropped on purpose of lifetime: the port stays registered with asyn.
    new ParamPort(portName);
    return 0;
}

extern "C" {
epicsExportRegistrar(paramPortRegister);
}
