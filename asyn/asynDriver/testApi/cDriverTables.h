/* cDriverTables.h: what cDriverTables.c offers the test's main program */
#ifndef cDriverTablesH
#define cDriverTablesH

#ifdef __cplusplus
extern "C" {
#endif

/* The number of interface tables the C driver fills positionally */
int cDriverTableCount(void);
/* asynPrint and asynPrintIO from C for bits the default trace does not show: 0 */
int cDriverTracesMasked(void);

#ifdef __cplusplus
}
#endif

#endif /* cDriverTablesH */
