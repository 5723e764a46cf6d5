/* The Base tables of the five array interfaces, from one implementation. */
#include "asynInt8Array.h"
#include "asynInt16Array.h"
#include "asynInt32Array.h"
#include "asynFloat32Array.h"
#include "asynFloat64Array.h"
#include "asynInterfaceBase.h"

using namespace asynInterfaceBase;

namespace {

// Completes the tables of the array interfaces with one template, which takes the table type and
// type strings from a Traits struct. Missing write and read members report "not supported", and
// fillInterruptDefaults covers the interrupt-user members. For each element type, ASYN_ARRAY_BASE
// generates the Traits struct, a table holding this function, and the public pointer to that
// table.
template <class Traits>
asynStatus initializeArray(const char *portName, asynInterface *pinterface)
{
    typedef typename Traits::Table Table;
    return asynInterfaceBase::initialize<Table>(
        Traits::baseType, portName, pinterface, [](Table *table) {
            fillDefault(table->write, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Traits::type, "write");
            });
            fillDefault(table->read, [](void *, asynUser *pasynUser, auto...) {
                return notSupported(pasynUser, Traits::type, "read");
            });
            fillInterruptDefaults<Traits>(table);
        });
}

} // namespace

// Int8, for example, yields the traits Int8Array and the pointer pasynInt8ArrayBase. The pointer
// is defined after the unnamed namespace closes, since it needs external linkage.
#define ASYN_ARRAY_BASE(Name) \
    namespace { \
    struct Name##Array { \
        typedef asyn##Name##Array Table; \
        typedef asyn##Name##ArrayInterrupt Interrupt; \
        static constexpr const char *type = asyn##Name##ArrayType; \
        static constexpr const char *baseType = asyn##Name##ArrayBaseType; \
    }; \
    asyn##Name##ArrayBase Name##ArrayBase = { initializeArray<Name##Array> }; \
    } \
    asyn##Name##ArrayBase *pasyn##Name##ArrayBase = &Name##ArrayBase;

ASYN_ARRAY_BASE(Int8)
ASYN_ARRAY_BASE(Int16)
ASYN_ARRAY_BASE(Int32)
ASYN_ARRAY_BASE(Float32)
ASYN_ARRAY_BASE(Float64)
