/* The write, read and their Once forms of the scalar SyncIO helpers whose
 * interfaces take no mask (asynInt32, asynFloat64). Traits: Table, Value,
 * type, helper (as for asynSyncIO::Helper) and the TRACEIO_DEVICE lines
 * wroteFormat and readFormat ("<helper> wrote: <value>").
 * Internal to the library (C++). */
#ifndef asynScalarSyncIOH
#define asynScalarSyncIOH

#include "asynSyncIOCore.h"

namespace asynSyncIO {

template <class Traits>
struct ScalarSyncIO : Helper<Traits> {
    typedef typename Traits::Table Table;
    typedef typename Traits::Value Value;

    static asynStatus write(asynUser *pasynUser, Value value, double timeout)
    {
        return callTraced(pasynUser, timeout, "write", &Table::write, [&] {
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, Traits::wroteFormat,
                      Traits::helper, value);
        }, value);
    }

    static asynStatus read(asynUser *pasynUser, Value *pvalue, double timeout)
    {
        if (argumentsMissing(pasynUser, Traits::helper, "read", {pvalue}))
            return asynError;
        return callTraced(pasynUser, timeout, "read", &Table::read, [&] {
            asynPrint(pasynUser, ASYN_TRACEIO_DEVICE, Traits::readFormat,
                      Traits::helper, *pvalue);
        }, pvalue);
    }

    static asynStatus writeOnce(const char *port, int addr, Value value,
                                double timeout, const char *drvInfo)
    {
        return Helper<Traits>::once(port, addr, drvInfo, "write",
                                    [&](asynUser *pasynUser) {
            return write(pasynUser, value, timeout);
        });
    }

    static asynStatus readOnce(const char *port, int addr, Value *pvalue,
                               double timeout, const char *drvInfo)
    {
        return Helper<Traits>::once(port, addr, drvInfo, "read",
                                    [&](asynUser *pasynUser) {
            return read(pasynUser, pvalue, timeout);
        });
    }
};

} // namespace asynSyncIO

#endif /* asynScalarSyncIOH */
