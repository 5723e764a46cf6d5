/* asynUInt32DigitalBase: defaults for a driver's asynUInt32Digital table. */
#include "asynUInt32Digital.h"
#include "asynInterfaceBase.h"

using namespace asynInterfaceBase;

namespace {

// Completes an asynUInt32Digital table for a driver, so that members the driver leaves out can
// still be called. initialize passes the table through the shared asynInterfaceBase code together
// with a lambda that offers a default for each member. The I/O and interrupt-control defaults
// report "not supported" through the caller's asynUser, while the two interrupt-user defaults do
// real work through shared templates. Callers reach all this through the one pointer at the end,
// whose table holds initialize.
const char *const type = asynUInt32DigitalType;

/* Interrupt users listen to the bits of their mask */
asynStatus registerInterruptUser(void *, asynUser *pasynUser,
                                 interruptCallbackUInt32Digital callback,
                                 void *userPvt, epicsUInt32 mask,
                                 void **registrarPvt)
{
    return asynInterfaceBase::registerInterruptUser<asynUInt32DigitalInterrupt>(
        pasynUser, type, callback, userPvt, registrarPvt,
        [mask](asynUInt32DigitalInterrupt *pinterrupt) {
            // The shared registration takes no mask, so this lambda adds it to the interrupt
            // entry. A user with mask 0x0F, for example, listens to bits 0 to 3.
            pinterrupt->mask = mask;
        });
}

asynStatus cancelInterruptUser(void *, asynUser *pasynUser, void *registrarPvt)
{
    return asynInterfaceBase::cancelInterruptUser<asynUInt32DigitalInterrupt>(
        pasynUser, type, registrarPvt);
}

asynStatus initialize(const char *portName, asynInterface *pinterface)
{
    return asynInterfaceBase::initialize<asynUInt32Digital>(
        asynUInt32DigitalBaseType, portName, pinterface,
        [](asynUInt32Digital *table) {
            // The auto... swallows whatever value, mask or reason arguments follow, so the same
            // shape fits each member's signature. The lambda must stay without captures to convert
            // to a function pointer.
            fillDefault(table->write, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, type, "write");
            });
            fillDefault(table->read, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, type, "read");
            });
            fillDefault(table->setInterrupt,
                        [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, type, "setInterrupt");
            });
            fillDefault(table->clearInterrupt,
                        [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, type, "clearInterrupt");
            });
            fillDefault(table->getInterrupt,
                        [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, type, "getInterrupt");
            });
            fillDefault(table->registerInterruptUser, registerInterruptUser);
            fillDefault(table->cancelInterruptUser, cancelInterruptUser);
        });
}

asynUInt32DigitalBase uInt32DigitalBase = { initialize };

} // namespace

asynUInt32DigitalBase *pasynUInt32DigitalBase = &uInt32DigitalBase;
