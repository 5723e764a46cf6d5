/* USB1608GFakeBoard.h - the recording fake's API in the short forms the driver's tests use */
#ifndef USB1608GFakeBoard_H
#define USB1608GFakeBoard_H

#include <vector>

#include <cbw32Fake.h>

/* The recorded calls of one kind, or all of them, oldest first */
std::vector<cbFakeCall> fakeCalls(cbFakeCallId id);
std::vector<cbFakeCall> fakeCalls();
/* The next call of a kind returns status and writes its first out-argument, or all three */
void fakeQueue(cbFakeCallId id, int status, double out0);
void fakeQueue(cbFakeCallId id, int status, double out0, double out1, double out2);

#endif /* USB1608GFakeBoard_H */
