/* Benchmark: the poller's cost per cycle on the simulated board, as CPU time of the
 * polling thread and as the time it holds the port's lock, with interrupt users on
 * the values a cycle publishes (as records scanned on I/O interrupt would be).
 * Built with the tests, run by hand: USB1608GPollerBench [cycles] */
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vector>

#include <epicsThread.h>
#include <epicsTime.h>
#include <cbw32.h>

#include "USB1608GTestFixture.h"

static double threadCpuSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static double wallSeconds()
{
    return epicsMonotonicGet() * 1e-9;
}

static void printFigures(const char *what, std::vector<double> &microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    double sum = 0;
    for (size_t i = 0; i < microseconds.size(); i++)
        sum += microseconds[i];
    size_t n = microseconds.size();
    printf("%-28s mean %8.2f us  median %8.2f us  p99 %8.2f us  max %8.2f us\n", what, sum / n,
           microseconds[n / 2], microseconds[n * 99 / 100], microseconds[n - 1]);
}

int main(int argc, char **argv)
{
    int cycles = argc > 1 ? atoi(argv[1]) : 5000;
    if (cycles < 1)
        cycles = 1;
    acceptInterrupts();
    TestUSB1608G bench("BENCH", 0, 100000, 100000);
    TestUSB1608G *driver = &bench;

    /* What an IOC with the board's records listens to */
    std::vector<Int32Monitor *> monitors;
    const char *perAddress[] = {"ANALOG_IN_VALUE", "COUNTER_VALUE", "WAVEGEN_CURRENT_POINT", "WAVEDIG_CURRENT_POINT"};
    for (int address = 0; address < USB1608G_MAX_ADDR; address++)
        for (size_t i = 0; i < sizeof perAddress / sizeof perAddress[0]; i++)
            monitors.push_back(new Int32Monitor(driver, perAddress[i], address));
    DigitalMonitor input(driver, "DIGITAL_INPUT");

    /* Bit 0 toggles every cycle, so the inputs and counter 1 change in every cycle */
    cbDConfigBit(0, CBW_DIGITAL_PORT, 0, CBW_DIR_OUTPUT);
    TestUSB1608G::PollerState state;
    memset(&state, 0, sizeof state);
    std::vector<double> cpu, held;
    cpu.reserve(cycles);
    held.reserve(cycles);
    for (int i = 0; i < cycles; i++) {
        cbDBitOut(0, CBW_DIGITAL_PORT, 0, i & 1);
        driver->lock();
        double wall0 = wallSeconds(), cpu0 = threadCpuSeconds();
        driver->pollCycle(state);
        double cpu1 = threadCpuSeconds(), wall1 = wallSeconds();
        driver->unlock();
        cpu.push_back((cpu1 - cpu0) * 1e6);
        held.push_back((wall1 - wall0) * 1e6);
        for (size_t m = 0; m < monitors.size(); m++)
            monitors[m]->values.clear();
        input.values.clear();
    }
    printf("USB1608G poll cycle on the simulated board, %d cycles, %zu interrupt users\n", cycles,
           monitors.size() + 1);
    printFigures("CPU time per cycle", cpu);
    printFigures("lock hold time per cycle", held);
    printf("at the poll period of %.3f s the poller holds the lock %.3f%% of the time\n", driver->pollPeriod_,
           held[held.size() / 2] * 1e-6 / driver->pollPeriod_ * 100);
    return 0;
}
