/* Benchmark: the cost per value of the generator start's conversion of both channels'
 * waveforms into interleaved counts (2 x maxOutputPoints values), beside a plain loop
 * that only copies the same values interleaved. The start runs through WAVEGEN_RUN on
 * the recording fake, so the board costs nothing; user waveforms need no definition.
 * Built with the tests, run by hand: USB1608GWaveGenBench [maxOutputPoints] [repeats] */
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include <epicsTime.h>
#include <cbw32Fake.h>

#include "USB1608GTestFixture.h"

static double wallSeconds()
{
    return epicsMonotonicGet() * 1e-9;
}

static void writeInt(TestUSB1608G *driver, const char *drvInfo, int address, epicsInt32 value)
{
    Request request(driver, drvInfo, address);
    if (driver->writeInt32(request, value) != asynSuccess) {
        fprintf(stderr, "writing %s failed\n", drvInfo);
        exit(1);
    }
}

static void writeDouble(TestUSB1608G *driver, const char *drvInfo, int address, epicsFloat64 value)
{
    Request request(driver, drvInfo, address);
    driver->writeFloat64(request, value);
}

static double median(std::vector<double> &values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char **argv)
{
    int points = argc > 1 ? atoi(argv[1]) : 100000;
    int repeats = argc > 2 ? atoi(argv[2]) : 50;
    if (points < 1 || repeats < 1)
        return 1;
    TestUSB1608G *driver = new TestUSB1608G("BENCH", 0, 100, points);
    HeldLock held(driver);

    /* Both channels user-defined, full length, values across the span and a little beyond;
     * set quietly, since each setting's write defines with what is set so far */
    QuietAddress quiet(driver, 0);
    std::vector<float> values(points);
    for (int i = 0; i < points; i++)
        values[i] = -11.0f + 22.0f * (float)((i * 7919) % points) / (float)points;
    writeDouble(driver, "WAVEGEN_USER_DWELL", 0, 0.00001);
    for (int chan = 0; chan < 2; chan++) {
        Request request(driver, "WAVEGEN_USER_WF", chan);
        driver->writeFloat32Array(request, &values[0], points);
        writeInt(driver, "WAVEGEN_WAVE_TYPE", chan, 0);
        writeDouble(driver, "WAVEGEN_AMPLITUDE", chan, 0.9);
        writeDouble(driver, "WAVEGEN_OFFSET", chan, 0.1);
        writeInt(driver, "WAVEGEN_ENABLE", chan, 1);
    }
    writeInt(driver, "WAVEGEN_USER_NUM_POINTS", 0, points);

    std::vector<double> start, copy;
    std::vector<float> copied(2 * (size_t)points);
    volatile float sink = 0;
    for (int r = 0; r < repeats; r++) {
        cbFakeReset();
        double t0 = wallSeconds();
        writeInt(driver, "WAVEGEN_RUN", 0, 1);
        double t1 = wallSeconds();
        writeInt(driver, "WAVEGEN_RUN", 0, 0);
        start.push_back((t1 - t0) * 1e9 / (2.0 * points));

        const float *channels[2] = {driver->waveGenUserWaveform_[0], driver->waveGenUserWaveform_[1]};
        t0 = wallSeconds();
        for (int c = 0; c < 2; c++)
            for (int j = 0; j < points; j++)
                copied[2 * (size_t)j + c] = channels[c][j];
        t1 = wallSeconds();
        sink = sink + copied[r % (2 * points)];
        copy.push_back((t1 - t0) * 1e9 / (2.0 * points));
    }
    printf("USB1608G generator start, 2 channels x %d points (%d values), median of %d runs\n", points,
           2 * points, repeats);
    printf("  start (conversion to counts, interleaved): %7.3f ns per value\n", median(start));
    printf("  plain interleaved copy of the same floats: %7.3f ns per value\n", median(copy));
    return 0;
}
