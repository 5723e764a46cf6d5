/* A count of the heap allocations made by every thread of the process, for benchmarks: the
 * program that links heapCounter.c has its malloc, calloc and realloc counted (operator new
 * allocates through malloc). */
#ifndef heapCounter_H
#define heapCounter_H

#ifdef __cplusplus
extern "C" {
#endif

/* Allocations since the process started */
unsigned long heapAllocations(void);

#ifdef __cplusplus
}
#endif

#endif /* heapCounter_H */
