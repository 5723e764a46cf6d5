/* devAsynRing.h: the bounded queue of driver callback values a record has yet to process.
 * When full, a new entry replaces the oldest one and the loss is counted. Not locked: its owner
 * guards it. */
#ifndef devAsynRingH
#define devAsynRingH

#include <stddef.h>
#include <vector>

namespace devAsyn {

template <typename E>
class Ring {
public:
    explicit Ring(size_t capacity = 1) : entries(capacity ? capacity : 1), head(0), count(0), lost(0) {}

    void resize(size_t capacity)
    {
        entries.assign(capacity ? capacity : 1, E());
        head = count = 0;
    }
    size_t capacity() const { return entries.size(); }
    bool empty() const { return count == 0; }

    /* Returns false when the oldest entry had to be dropped to make room. */
    bool push(const E &entry)
    {
        bool room;
        pushSlot(&room) = entry;
        return room;
    }

    bool pop(E *entry)
    {
        if (count == 0) return false;
        *entry = entries[head];
        head = (head + 1) % entries.size();
        count--;
        return true;
    }

    /* The number of entries dropped since the last call. */
    unsigned long takeLost()
    {
        unsigned long n = lost;
        lost = 0;
        return n;
    }

    /* For entries that own buffers (arrays), filled and emptied in place so that their storage
     * is reused: the slot a push fills (room as for push), and the oldest entry. */
    E &pushSlot(bool *room)
    {
        *room = count < entries.size();
        E &slot = entries[(head + count) % entries.size()];
        if (*room) {
            count++;
        } else {
            head = (head + 1) % entries.size();
            lost++;
        }
        return slot;
    }
    E *front() { return count ? &entries[head] : 0; }
    void popFront()
    {
        if (count == 0) return;
        head = (head + 1) % entries.size();
        count--;
    }

private:
    std::vector<E> entries;
    size_t head;
    size_t count;
    unsigned long lost;
};

} // namespace devAsyn

#endif /* devAsynRingH */
