/* asynInt32Base: defaults for a driver's asynInt32 table. */
#include "asynInt32.h"
#include "asynInterfaceBase.h"

using namespace asynInterfaceBase;

namespace {

// Completes a driver's asynInt32 table before use: absent write and read report that they are not
// supported, and absent getBounds gets a working default. This struct parameterizes the shared
// interrupt defaults.
struct Int32 {
    typedef asynInt32Interrupt Interrupt;
    static constexpr const char *type = asynInt32Type;
};

asynStatus initialize(const char *portName, asynInterface *pinterface)
{
    return asynInterfaceBase::initialize<asynInt32>(
        asynInt32BaseType, portName, pinterface, [](asynInt32 *table) {
            fillDefault(table->write, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Int32::type, "write");
            });
            fillDefault(table->read, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Int32::type, "read");
            });
            // A missing getBounds succeeds with 0 and 0, so asynSuccess alone does not prove that
            // the driver has a real range.
            fillDefault(table->getBounds,
                        [](void *, asynUser *, epicsInt32 *low, epicsInt32 *high) {
                // Each pointer is tested separately, so a caller may ask for one bound.
                if (low) *low = 0;
                if (high) *high = 0;
                return asynSuccess;
            });
            fillInterruptDefaults<Int32>(table);
        });
}

asynInt32Base int32Base = { initialize };

} // namespace

asynInt32Base *pasynInt32Base = &int32Base;
