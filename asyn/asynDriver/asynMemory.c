/* asynMemory.c
 *
 * memMalloc/memFree: pooled blocks of 16, 32, ... 4096 bytes kept on free
 * lists, so that drivers and device support can allocate per-request
 * buffers without fragmenting the heap. Larger blocks use malloc/free.
 */
#include <stdlib.h>

#include <epicsMutex.h>

#include "asynManagerPvt.h"

#define MIN_BLOCK_SIZE 16
#define NUMBER_BLOCK_SIZES 9   /* 16 << 8 == 4096 */

typedef struct freeBlock {
    struct freeBlock *next;
} freeBlock;

static freeBlock *freeLists[NUMBER_BLOCK_SIZES];

/* Index of the smallest pooled size that holds size, or -1 if too large */
static int sizeClass(size_t size)
{
    size_t blockSize = MIN_BLOCK_SIZE;
    int index;

    for (index = 0; index < NUMBER_BLOCK_SIZES; index++, blockSize <<= 1) {
        if (size <= blockSize) return index;
    }
    return -1;
}

void *asynMgrMemMalloc(size_t size)
{
    asynGlobals *pglobals = asynMgrGlobals();
    int index = sizeClass(size);
    freeBlock *pblock;

    if (index < 0) return malloc(size);
    epicsMutexMustLock(pglobals->lock);
    pblock = freeLists[index];
    if (pblock) freeLists[index] = pblock->next;
    epicsMutexUnlock(pglobals->lock);
    if (!pblock) pblock = malloc((size_t)MIN_BLOCK_SIZE << index);
    return pblock;
}

void asynMgrMemFree(void *pmem, size_t size)
{
    asynGlobals *pglobals = asynMgrGlobals();
    int index = sizeClass(size);
    freeBlock *pblock = pmem;

    if (!pmem) return;
    if (index < 0) {
        free(pmem);
        return;
    }
    epicsMutexMustLock(pglobals->lock);
    pblock->next = freeLists[index];
    freeLists[index] = pblock;
    epicsMutexUnlock(pglobals->lock);
}
