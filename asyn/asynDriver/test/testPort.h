/* testPort.h
 *
 * A minimal port for the manager's tests: it registers asynCommon (and,
 * on request, a "testInterrupt" interface that is an interrupt source) and
 * counts what the manager asks of it. Connecting can be made to fail.
 */
#ifndef testPortH
#define testPortH

#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

#define testInterruptType "testInterrupt"

typedef struct testPort {
    const char   *portName;
    int           connectCalls;
    int           disconnectCalls;
    int           refuseConnect;   /* connect fails with "connection refused" */
    int           reportCalls;
    int           reportDetails;
    asynInterface common;
    asynInterface interrupt;
    void         *interruptPvt;
} testPort;

/* Registers the port and asynCommon; NULL on failure */
testPort *testPortCreate(const char *portName, int attributes, int autoConnect);
/* Registers "testInterrupt" and makes it an interrupt source */
asynStatus testPortAddInterruptSource(testPort *ptestPort);

/* An asynUser with the given callbacks connected to (portName, addr) */
asynUser *testUserCreate(const char *portName, int addr,
                         userCallback process, userCallback timeout);

/* Counts and results that callbacks keep on the port's or the timer's thread and the test reads on
 * its own: every access takes one lock */
int testCountOf(const int *pcount);
void testCountSet(int *pcount, int value);
void testCountAdd(int *pcount);

#ifdef __cplusplus
}
#endif

#endif /* testPortH */
