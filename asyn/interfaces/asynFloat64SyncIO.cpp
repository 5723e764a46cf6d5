/* asynFloat64SyncIO: synchronous asynFloat64 I/O. */
#include "asynFloat64.h"
#include "asynFloat64SyncIO.h"
#include "asynScalarSyncIO.h"

namespace {

// Builds the asynFloat64SyncIO table from the shared ScalarSyncIO template, with this struct
// supplying the driver table type, value type, names and trace formats.
struct Float64 {
    typedef asynFloat64 Table;
    typedef epicsFloat64 Value;
    static constexpr const char *helper = asynFloat64SyncIOType;
    static constexpr const char *type = asynFloat64Type;
    // %g keeps six significant digits, so 1.23456789 is traced as 1.23457.
    static constexpr const char *wroteFormat = "%s wrote: %g\n";
    static constexpr const char *readFormat = "%s read: %g\n";
};
typedef asynSyncIO::ScalarSyncIO<Float64> SyncIO;

asynFloat64SyncIO float64SyncIO = {
    SyncIO::connect, asynSyncIO::disconnect, SyncIO::write, SyncIO::read,
    SyncIO::writeOnce, SyncIO::readOnce
};

} // namespace

asynFloat64SyncIO *pasynFloat64SyncIO = &float64SyncIO;
