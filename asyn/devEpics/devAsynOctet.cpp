/* devAsynOctet.cpp
 *
 * The octet device-support tables: stringin, stringout and waveform records
 * for the DTYPs asynOctetCmdResponse, asynOctetWriteRead, asynOctetRead and
 * asynOctetWrite. Each record type contributes only its link and its
 * character buffer; the work is OctetBinding's.
 */
#include <menuFtype.h>
#include <stringinRecord.h>
#include <stringoutRecord.h>
#include <waveformRecord.h>
#include <devSup.h>
#include <epicsExport.h>

#include "devAsynOctet.h"

using namespace devAsyn;

namespace {

OctetBuffer bufferOf(stringinRecord *prec)
{
    // VAL is an array inside the record, so sizeof gives its full size. There is no length field
    // to maintain, hence the 0.
    OctetBuffer buffer = {prec->val, sizeof prec->val, 0};
    return buffer;
}

OctetBuffer bufferOf(stringoutRecord *prec)
{
    OctetBuffer buffer = {prec->val, sizeof prec->val, 0};
    return buffer;
}

OctetBuffer bufferOf(waveformRecord *prec)
{
    // BPTR is only a pointer, so the size comes from NELM. That equals a byte count only for the
    // one-byte element types that unsuitable admits. BPTR must already be allocated, which the
    // waveform record does in its first init pass.
    OctetBuffer buffer = {static_cast<char *>(prec->bptr), prec->nelm, &prec->nord};
    return buffer;
}

DBLINK *linkOf(stringinRecord *prec) { return &prec->inp; }
DBLINK *linkOf(stringoutRecord *prec) { return &prec->out; }
DBLINK *linkOf(waveformRecord *prec) { return &prec->inp; }

/* Why the record cannot hold characters, or NULL */
const char *unsuitable(stringinRecord *) { return 0; }
const char *unsuitable(stringoutRecord *) { return 0; }
const char *unsuitable(waveformRecord *prec)
{
    return (prec->ftvl == menuFtypeCHAR || prec->ftvl == menuFtypeUCHAR)
        ? 0 : "octet device support needs FTVL CHAR or UCHAR";
}

template <class Record, OctetKind kind>
long initRecord(dbCommon *pcommon)
{
    Record *prec = reinterpret_cast<Record *>(pcommon);
    OctetBinding *binding = new OctetBinding(pcommon, kind, bufferOf(prec));
    // Set even for a record that is then disabled, so that process and ioIntrInfo still find a
    // binding.
    pcommon->dpvt = binding;
    if (const char *why = unsuitable(prec))
        binding->disable(why);
    else
        binding->init(linkOf(prec));
    // 0 even when the binding failed: disable has reported why and left PACT set, which keeps the
    // record from processing.
    return 0;
}

long process(dbCommon *prec)
{
    OctetBinding *binding = bindingOf<OctetBinding>(prec);
    return binding ? binding->process() : -1;
}

long ioIntrInfo(int cmd, dbCommon *prec, IOSCANPVT *ppvt)
{
    OctetBinding *binding = bindingOf<OctetBinding>(prec);
    return binding ? binding->ioIntrInfo(cmd, ppvt) : -1;
}

// Where get_ioint_info is 0, the database refuses SCAN "I/O Intr" and sets the record to Passive.
template <class Record, OctetKind kind>
Dset5 octetDset()
{
    /* Only reads can be scanned on interrupt: the other DTYPs send something
     * of their own at each processing. */
    Dset5 dset = {5, 0, 0, initRecord<Record, kind>,
                  kind == octetRead ? ioIntrInfo : 0, process};
    return dset;
}

// process and ioIntrInfo are shared by the tables and learn the kind only from the binding. The
// template arguments therefore matter in just two entries: init_record, and whether ioIntrInfo is
// present.
Dset5 asynSiOctetCmdResponse = octetDset<stringinRecord, octetCmdResponse>();
Dset5 asynSiOctetWriteRead   = octetDset<stringinRecord, octetWriteRead>();
Dset5 asynSiOctetRead        = octetDset<stringinRecord, octetRead>();
Dset5 asynSoOctetWrite       = octetDset<stringoutRecord, octetWrite>();
Dset5 asynWfOctetCmdResponse = octetDset<waveformRecord, octetCmdResponse>();
Dset5 asynWfOctetWriteRead   = octetDset<waveformRecord, octetWriteRead>();
Dset5 asynWfOctetRead        = octetDset<waveformRecord, octetRead>();
Dset5 asynWfOctetWrite       = octetDset<waveformRecord, octetWrite>();

} // namespace

extern "C" {
// The tables have internal linkage, so the database can reach them only through these exported
// addresses.
epicsExportAddress(dset, asynSiOctetCmdResponse);
epicsExportAddress(dset, asynSiOctetWriteRead);
epicsExportAddress(dset, asynSiOctetRead);
epicsExportAddress(dset, asynSoOctetWrite);
epicsExportAddress(dset, asynWfOctetCmdResponse);
epicsExportAddress(dset, asynWfOctetWriteRead);
epicsExportAddress(dset, asynWfOctetRead);
epicsExportAddress(dset, asynWfOctetWrite);
}
