/* devAsynRecord.cpp
 *
 * The asyn record's device support: the record does its own I/O, so the
 * table only lets it be scanned on I/O interrupt.
 */
#include <dbScan.h>
#include <devSup.h>
#include <epicsExport.h>

#include "asynRecord.h"
#include "asynRecordPvt.h"

namespace {

long getIoIntInfo(int cmd, dbCommon *pcommon, IOSCANPVT *ppvt)
{
    asynRecord *prec = reinterpret_cast<asynRecord *>(pcommon);
    asynRec::State *ps = asynRec::stateOf(prec);
    return ps ? asynRec::ioIntrInfo(ps, cmd, ppvt) : -1;
}

struct {
    long number;
    long (*report)(int);
    long (*init)(int);
    long (*init_record)(dbCommon *);
    long (*get_ioint_info)(int, dbCommon *, IOSCANPVT *);
} asynRecordDevice = {5, 0, 0, 0, getIoIntInfo};

} // namespace

extern "C" {
epicsExportAddress(dset, asynRecordDevice);
}
