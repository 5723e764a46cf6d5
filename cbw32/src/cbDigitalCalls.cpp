/* cbDigitalCalls.cpp - the digital port and the counters. */
#include "cbw32.h"
#include "boardRegistry.h"

// Configures, drives and reads the digital bits, and reads or loads the counters. Each call takes
// a BoardAccess and rejects a bad board first, then a bad port or counter, then a null result
// pointer, so the first of these decides the code. Bit, direction and level are left to
// configureBit and driveBit, whose status is passed on unchanged.
int cbDConfigBit(int board, int port, int bit, int direction)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (port != CBW_DIGITAL_PORT)
        return CBW_ERR_BAD_PORT;
    return access.board().configureBit(bit, direction);
}

int cbDBitOut(int board, int port, int bit, int level)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (port != CBW_DIGITAL_PORT)
        return CBW_ERR_BAD_PORT;
    return access.board().driveBit(bit, level);
}

int cbDIn(int board, int port, uint16_t *value)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (port != CBW_DIGITAL_PORT)
        return CBW_ERR_BAD_PORT;
    if (!value)
        return CBW_ERR_NULL_POINTER;
    *value = access.board().digital.read();
    return CBW_OK;
}

int cbCIn32(int board, int counter, uint32_t *count)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    // Has to be caught here: counters.value returns the count itself and so has no room for an
    // error code.
    if (!Counters::valid(counter))
        return CBW_ERR_BAD_COUNTER;
    if (!count)
        return CBW_ERR_NULL_POINTER;
    *count = access.board().counters.value(counter);
    return CBW_OK;
}

int cbCLoad32(int board, int counter, uint32_t value)
{
    BoardAccess access(board);
    if (!access.valid())
        return CBW_ERR_BAD_BOARD;
    if (!Counters::valid(counter))
        return CBW_ERR_BAD_COUNTER;
    access.board().counters.load(counter, value);
    return CBW_OK;
}
