/* USB1608GFakeBoard.cpp - short forms of the recording fake's API */
#include "USB1608GFakeBoard.h"

// Asks for match 0, 1, 2 and so on until the lookup returns nonzero, so a kind that was never
// called gives an empty vector.
std::vector<cbFakeCall> fakeCalls(cbFakeCallId id)
{
    std::vector<cbFakeCall> calls;
    cbFakeCall call;
    for (int nth = 0; cbFakeFindCall(id, nth, &call) == 0; nth++)
        calls.push_back(call);
    return calls;
}

std::vector<cbFakeCall> fakeCalls()
{
    std::vector<cbFakeCall> calls;
    cbFakeCall call;
    for (int i = 0; cbFakeGetCall(i, &call) == 0; i++)
        calls.push_back(call);
    return calls;
}

// Bit n of setOut goes with out[n]: 0x1 covers only the first value, 0x7 all three.
static cbFakeReply reply(int status, unsigned setOut, double out0, double out1, double out2)
{
    cbFakeReply r;
    r.status = status;
    r.setOut = setOut;
    r.out[0] = out0;
    r.out[1] = out1;
    r.out[2] = out2;
    return r;
}

// The two zeros only fill the reply, as mask 0x1 leaves them unselected.
void fakeQueue(cbFakeCallId id, int status, double out0)
{
    cbFakeReply r = reply(status, 0x1, out0, 0, 0);
    cbFakeQueueReply(id, &r);
}

void fakeQueue(cbFakeCallId id, int status, double out0, double out1, double out2)
{
    cbFakeReply r = reply(status, 0x7, out0, out1, out2);
    cbFakeQueueReply(id, &r);
}
