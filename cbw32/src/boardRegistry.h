/* boardRegistry.h - the 16 simulated boards, each behind its own lock, so
 * calls on two boards never wait for each other. */
#ifndef INC_boardRegistry_H
#define INC_boardRegistry_H

#include <epicsMutex.h>
#include "simBoard.h"

/* One call's hold on a board: locks it and brings it up to the present. */
class BoardAccess {
public:
    explicit BoardAccess(int boardNumber);
    ~BoardAccess();
    bool valid() const { return board_ != 0; }    /* false for a bad board number */
    SimBoard &board() { return *board_; }
    SimTicks now() const { return now_; }
    /* A blocking call's wait: unlocked until `when` (at most 0.1 s at a time,
     * so a stop from elsewhere is seen), then locked and up to date again. */
    void waitUntil(SimTicks when);

private:
    void catchUp();
    BoardAccess(const BoardAccess &);
    BoardAccess &operator=(const BoardAccess &);
    SimBoard *board_;
    epicsMutexId lock_;
    SimTicks now_;
};

/* Every board back to its power-on state (for tests). */
void simResetBoards();

#endif /* INC_boardRegistry_H */
