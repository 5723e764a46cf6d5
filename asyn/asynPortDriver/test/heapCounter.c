/* Counting replacements of glibc's allocation functions; they forward to glibc's own. The
 * other allocation functions (memalign and the like) are left uncounted; their blocks are
 * glibc's, so the free below releases them as well. */
#include <stdlib.h>

#include "heapCounter.h"

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t n, size_t size);
extern void *__libc_realloc(void *p, size_t size);
extern void __libc_free(void *p);

static unsigned long allocations;

static void counted(void)
{
    __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
}

void *malloc(size_t size)
{
    counted();
    return __libc_malloc(size);
}

void *calloc(size_t n, size_t size)
{
    counted();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t size)
{
    counted();
    return __libc_realloc(p, size);
}

void free(void *p)
{
    __libc_free(p);
}

unsigned long heapAllocations(void)
{
    return __atomic_load_n(&allocations, __ATOMIC_RELAXED);
}
