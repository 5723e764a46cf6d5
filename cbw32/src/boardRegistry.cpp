/* boardRegistry.cpp - the boards and their locks. */
#include <epicsThread.h>

#include "cbw32.h"
#include "boardRegistry.h"

// Holds the simulated boards and gives each call exclusive use of one. A BoardAccess locks its
// board, advances it to the current simulated time and unlocks it when destroyed.
static SimBoard boards[CBW_NUM_BOARDS];
static epicsMutexId boardLocks[CBW_NUM_BOARDS];
static epicsThreadOnceId locksOnce = EPICS_THREAD_ONCE_INIT;

static void createLocks(void *)
{
    for (int i = 0; i < CBW_NUM_BOARDS; i++)
        boardLocks[i] = epicsMutexMustCreate();
}

static epicsMutexId lockOf(int boardNumber)
{
    epicsThreadOnce(&locksOnce, createLocks, 0);
    return boardLocks[boardNumber];
}

BoardAccess::BoardAccess(int boardNumber)
    : board_(0), lock_(0), now_(0)
{
    // A bad number leaves lock_ null, so the destructor unlocks nothing.
    if (boardNumber < 0 || boardNumber >= CBW_NUM_BOARDS)
        return;
    board_ = &boards[boardNumber];
    lock_ = lockOf(boardNumber);
    epicsMutexMustLock(lock_);
    catchUp();
}

BoardAccess::~BoardAccess()
{
    if (lock_)
        epicsMutexUnlock(lock_);
}

void BoardAccess::catchUp()
{
    now_ = simClock().now();
    board_->advanceTo(now_);
}

void BoardAccess::waitUntil(SimTicks when)
{
    const SimTicks slice = kTicksPerSecond / 10;
    // A longer wait is cut to 0.1 s, so the caller must loop: 0.25 s takes about three calls.
    SimTicks wake = when - now_ > slice ? now_ + slice : when;
    epicsMutexUnlock(lock_);
    simClock().sleepUntil(wake);
    epicsMutexMustLock(lock_);
    catchUp();
}

void simResetBoards()
{
    for (int i = 0; i < CBW_NUM_BOARDS; i++) {
        epicsMutexId lock = lockOf(i);
        epicsMutexMustLock(lock);
        // Only the board is replaced; its lock stays.
        boards[i] = SimBoard();
        epicsMutexUnlock(lock);
    }
}
