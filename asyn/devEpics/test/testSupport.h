/* testSupport.h: waiting for records and reading their fields in the device-support tests. */
#ifndef testSupportH
#define testSupportH

#include <string>
#include <vector>

/* Waits until the record is idle (PACT 0) and every queued EPICS callback has run. */
void settle(const char *record);
/* Processes the record and settles it. */
void processRecord(const char *record);
void putLong(const char *pv, long value);
void putDouble(const char *pv, double value);
void putArray(const char *pv, const std::vector<double> &values);

long getLong(const char *pv);
double getDouble(const char *pv);
std::vector<double> getArray(const char *pv, long count);
/* Polls a field until it has the value (up to 5 s); returns whether it did. */
bool waitForLong(const char *pv, long value);

void testLong(const char *pv, long expected);
void testDouble(const char *pv, double expected);
void testArray(const char *pv, const std::vector<double> &expected);
/* STAT and SEVR of a record, as numbers. */
void testAlarm(const char *record, int stat, int sevr);

/* The error log, captured from iocInit on. */
void captureErrlog();
/* The number of captured messages that mention text. */
int errlogMentions(const char *text);

/* "prefix" + "name", kept for the life of the test. */
const char *pvName(const char *prefix, const char *name);

#endif /* testSupportH */
