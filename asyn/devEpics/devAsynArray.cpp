/* devAsynArray.cpp: the waveform supports of the five array interfaces. */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <epicsExport.h>

#include "asynInt8Array.h"
#include "asynInt16Array.h"
#include "asynInt32Array.h"
#include "asynFloat32Array.h"
#include "asynFloat64Array.h"

#include "devAsynArray.h"

namespace devAsyn {

/* An array interface: its element type, table, name and the FTVL values that fit it. */
template <typename T, class Table, epicsEnum16 Ftvl1, epicsEnum16 Ftvl2>
struct ArrayIface {
    typedef T value_type;
    typedef Table table_type;
    // Signed and unsigned types of one width both fit because the elements are copied into the
    // record's buffer byte for byte, without conversion. A different width would make the driver's
    // element count disagree with the buffer size.
    static bool accepts(epicsEnum16 ftvl) { return ftvl == Ftvl1 || ftvl == Ftvl2; }
};

// Adds the two strings that cannot be template arguments here: the interface name used to connect
// to the port, and the FTVL names for the message when init() disables a record. A waveform with
// FTVL SHORT on this interface, for instance, is told that it needs CHAR or UCHAR.
struct Int8ArrayIface : ArrayIface<epicsInt8, asynInt8Array, menuFtypeCHAR, menuFtypeUCHAR> {
    static const char *type() { return asynInt8ArrayType; }
    static const char *ftvlNames() { return "CHAR or UCHAR"; }
};
struct Int16ArrayIface : ArrayIface<epicsInt16, asynInt16Array, menuFtypeSHORT, menuFtypeUSHORT> {
    static const char *type() { return asynInt16ArrayType; }
    static const char *ftvlNames() { return "SHORT or USHORT"; }
};
struct Int32ArrayIface : ArrayIface<epicsInt32, asynInt32Array, menuFtypeLONG, menuFtypeULONG> {
    static const char *type() { return asynInt32ArrayType; }
    static const char *ftvlNames() { return "LONG or ULONG"; }
};
// Only one FTVL fits, so it fills both template slots and the two comparisons in accepts() are the
// same.
struct Float32ArrayIface : ArrayIface<epicsFloat32, asynFloat32Array, menuFtypeFLOAT, menuFtypeFLOAT> {
    static const char *type() { return asynFloat32ArrayType; }
    static const char *ftvlNames() { return "FLOAT"; }
};
struct Float64ArrayIface : ArrayIface<epicsFloat64, asynFloat64Array, menuFtypeDOUBLE, menuFtypeDOUBLE> {
    static const char *type() { return asynFloat64ArrayType; }
    static const char *ftvlNames() { return "DOUBLE"; }
};

} // namespace devAsyn

using namespace devAsyn;

// Each table needs static storage because its address is exported below. The in and out tables of
// an interface differ only in their init_record, which tells the binding whether it is an output.
static Dset5 asynInt8ArrayWfIn = ArraySupport<Int8ArrayIface>::in();
static Dset5 asynInt8ArrayWfOut = ArraySupport<Int8ArrayIface>::out();
static Dset5 asynInt16ArrayWfIn = ArraySupport<Int16ArrayIface>::in();
static Dset5 asynInt16ArrayWfOut = ArraySupport<Int16ArrayIface>::out();
static Dset5 asynInt32ArrayWfIn = ArraySupport<Int32ArrayIface>::in();
static Dset5 asynInt32ArrayWfOut = ArraySupport<Int32ArrayIface>::out();
static Dset5 asynFloat32ArrayWfIn = ArraySupport<Float32ArrayIface>::in();
static Dset5 asynFloat32ArrayWfOut = ArraySupport<Float32ArrayIface>::out();
static Dset5 asynFloat64ArrayWfIn = ArraySupport<Float64ArrayIface>::in();
static Dset5 asynFloat64ArrayWfOut = ArraySupport<Float64ArrayIface>::out();

extern "C" {
// The variable's name becomes part of the exported symbol, so it must match the name in the
// device() entry of the database definition.
epicsExportAddress(dset, asynInt8ArrayWfIn);
epicsExportAddress(dset, asynInt8ArrayWfOut);
epicsExportAddress(dset, asynInt16ArrayWfIn);
epicsExportAddress(dset, asynInt16ArrayWfOut);
epicsExportAddress(dset, asynInt32ArrayWfIn);
epicsExportAddress(dset, asynInt32ArrayWfOut);
epicsExportAddress(dset, asynFloat32ArrayWfIn);
epicsExportAddress(dset, asynFloat32ArrayWfOut);
epicsExportAddress(dset, asynFloat64ArrayWfIn);
epicsExportAddress(dset, asynFloat64ArrayWfOut);
}
