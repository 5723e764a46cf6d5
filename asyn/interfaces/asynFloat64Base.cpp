/* asynFloat64Base: defaults for a driver's asynFloat64 table. */
#include "asynFloat64.h"
#include "asynInterfaceBase.h"

using namespace asynInterfaceBase;

namespace {

// Completes a driver's asynFloat64 table, so a driver supplies just the operations it has.
// initialize passes the shared template a lambda that fills the gaps, while this struct gives the
// interrupt defaults their node type and interface name.
struct Float64 {
    typedef asynFloat64Interrupt Interrupt;
    static constexpr const char *type = asynFloat64Type;
};

asynStatus initialize(const char *portName, asynInterface *pinterface)
{
    return asynInterfaceBase::initialize<asynFloat64>(
        asynFloat64BaseType, portName, pinterface, [](asynFloat64 *table) {
            // The trailing auto... absorbs the value argument, which the default ignores;
            // pasynUser is kept because notSupported needs it.
            fillDefault(table->write, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Float64::type, "write");
            });
            fillDefault(table->read, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Float64::type, "read");
            });
            fillInterruptDefaults<Float64>(table);
        });
}

asynFloat64Base float64Base = { initialize };

} // namespace

asynFloat64Base *pasynFloat64Base = &float64Base;
