/* bufferAlloc.cpp - the scan buffers: plain zero-filled memory. */
#include <stdlib.h>

#include "cbw32.h"

// Takes the scan buffers from calloc, so they start zeroed and cbWinBufFree can release either
// kind with one free.
double *cbScaledWinBufAlloc(int32_t n)
{
    return n < 1 ? 0 : static_cast<double *>(calloc((size_t)n, sizeof(double)));
}

uint16_t *cbWinBufAlloc(int32_t n)
{
    return n < 1 ? 0 : static_cast<uint16_t *>(calloc((size_t)n, sizeof(uint16_t)));
}

void cbWinBufFree(void *buffer)
{
    free(buffer);
}
