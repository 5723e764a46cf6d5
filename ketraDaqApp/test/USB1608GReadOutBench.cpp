/* Benchmark: the digitizer's read-out (the unpacking of a full interleaved scan buffer of
 * 16 channels into the channel arrays, and the arrays' callbacks), per sample, beside a plain
 * memcpy of the same bytes on the same machine. Built with the tests, run by hand:
 *   USB1608GReadOutBench [points per channel] [passes] */
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include <epicsTime.h>

#include "USB1608GTestFixture.h"

static double seconds()
{
    return epicsMonotonicGet() * 1e-9;
}

static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char **argv)
{
    int points = argc > 1 ? atoi(argv[1]) : 100000;
    int passes = argc > 2 ? atoi(argv[2]) : 30;
    if (points < 1)
        points = 1;
    if (passes < 1)
        passes = 1;
    acceptInterrupts();
    TestUSB1608G *driver = new TestUSB1608G("BENCH", 0, points, 1);
    const int channels = USB1608G_NUM_INPUT_CHANNELS;
    const size_t samples = (size_t)channels * points;
    std::vector<double> copy(samples);

    HeldLock held(driver);     /* the poller waits, as it does for any request */
    for (size_t i = 0; i < samples; i++)
        driver->waveDigScanBuffer_[i] = (double)(i % 65536) * 1e-4;
    driver->setIntegerParam(driver->param("WAVEDIG_FIRST_CHAN"), 0);
    driver->setIntegerParam(driver->param("WAVEDIG_CURRENT_POINT"), points);
    driver->numWaveDigChans_ = channels;
    Request readWF(driver, "WAVEDIG_READ_WF", 0);

    std::vector<double> readOut, plainCopy;
    for (int pass = -1; pass < passes; pass++) {    /* pass -1 touches every page first */
        double t0 = seconds();
        driver->writeInt32(readWF, 1);
        double t1 = seconds();
        memcpy(copy.data(), driver->waveDigScanBuffer_, samples * sizeof(double));
        double t2 = seconds();
        if (pass >= 0) {
            readOut.push_back((t1 - t0) / samples * 1e9);
            plainCopy.push_back((t2 - t1) / samples * 1e9);
        }
    }
    bool unpacked = driver->waveDigChannelData_[channels - 1][points - 1] ==
                    driver->waveDigScanBuffer_[samples - 1] && copy[samples - 1] == driver->waveDigScanBuffer_[samples - 1];
    printf("USB1608G digitizer read-out, %d channels x %d points (%.1f MB), median of %d passes%s\n", channels, points,
           samples * sizeof(double) / 1e6, passes, unpacked ? "" : " (WRONG DATA)");
    printf("readWaveDig  %7.3f ns per sample\n", median(readOut));
    printf("memcpy       %7.3f ns per sample\n", median(plainCopy));
    printf("ratio        %7.2f x memcpy\n", median(readOut) / median(plainCopy));
    return 0;
}
