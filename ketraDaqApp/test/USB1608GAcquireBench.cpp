/* Benchmark: a running IOC acquiring continuously with its digitizer, 16 inputs at the
 * board's aggregate 250000 samples/s with auto-restart, watched by a Channel Access client
 * that monitors all 16 volts arrays. Prints the IOC's CPU use (percent of one core, from
 * /proc/<pid>/stat) idle and while acquiring, and the array updates the client receives.
 * Built with the tests, run by hand against an IOC with the USB1608G database:
 *   USB1608GAcquireBench <IOC pid> [PV prefix, USB1608G:] [seconds per window, 10] [points, 1000]
 * The client's environment needs EPICS_CA_MAX_ARRAY_BYTES as large as the IOC's. */
#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include <cadef.h>
#include <epicsThread.h>
#include <epicsTime.h>

static const int channels = 16;
static const double dwell = 64e-6;     /* 15625 points/s per input: 250000 samples/s in all */

static std::atomic<long> arrays(0), samples(0);

static void onArray(struct event_handler_args args)
{
    if (args.status != ECA_NORMAL)
        return;
    arrays++;
    samples += args.count;
}

/* User plus system CPU seconds the process has used */
static double cpuSeconds(int pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *file = fopen(path, "r");
    if (!file) {
        perror(path);
        exit(1);
    }
    char text[1024];
    size_t n = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[n] = 0;
    /* Fields 14 and 15 (utime, stime) follow the command name in parentheses */
    const char *rest = strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    if (!rest || sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) {
        fprintf(stderr, "cannot read %s\n", path);
        exit(1);
    }
    return (double)(utime + stime) / sysconf(_SC_CLK_TCK);
}

static double wallSeconds()
{
    return epicsMonotonicGet() * 1e-9;
}

struct Window {
    double cpuPercent;
    double arraysPerSecond;
    double samplesPerSecond;
};

static Window measure(int pid, double seconds)
{
    long arrays0 = arrays, samples0 = samples;
    double wall0 = wallSeconds(), cpu0 = cpuSeconds(pid);
    epicsThreadSleep(seconds);
    double wall1 = wallSeconds(), cpu1 = cpuSeconds(pid);
    double wall = wall1 - wall0;
    Window w = {(cpu1 - cpu0) / wall * 100, (arrays - arrays0) / wall, (samples - samples0) / wall};
    return w;
}

static chid connect(const std::string &name)
{
    chid channel;
    SEVCHK(ca_create_channel(name.c_str(), 0, 0, CA_PRIORITY_DEFAULT, &channel), name.c_str());
    if (ca_pend_io(5.0) != ECA_NORMAL) {
        fprintf(stderr, "cannot connect to %s\n", name.c_str());
        exit(1);
    }
    return channel;
}

static void put(const std::string &prefix, const char *name, double value)
{
    chid channel = connect(prefix + name);
    SEVCHK(ca_put(DBR_DOUBLE, channel, &value), name);
    ca_flush_io();
    epicsThreadSleep(0.1);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <IOC pid> [PV prefix] [seconds per window] [points]\n", argv[0]);
        return 1;
    }
    int pid = atoi(argv[1]);
    std::string prefix = argc > 2 ? argv[2] : "USB1608G:";
    double seconds = argc > 3 ? atof(argv[3]) : 10;
    int points = argc > 4 ? atoi(argv[4]) : 1000;

    SEVCHK(ca_context_create(ca_enable_preemptive_callback), "ca_context_create");
    put(prefix, "WaveDig:AutoRestart", 0);
    put(prefix, "WaveDig:Run", 0);
    for (int c = 0; c < channels; c++) {
        char name[32];
        snprintf(name, sizeof name, "Ai%d:VoltWF", c);
        chid channel = connect(prefix + name);
        /* Count 0: each update as long as the array it carries */
        SEVCHK(ca_create_subscription(DBR_TIME_DOUBLE, 0, channel, DBE_VALUE, onArray, 0, 0), name);
    }
    ca_flush_io();
    epicsThreadSleep(1.0);

    Window idle = measure(pid, seconds);
    put(prefix, "WaveDig:FirstChan", 0);
    put(prefix, "WaveDig:NumChans", channels);
    put(prefix, "WaveDig:NumPoints", points);
    put(prefix, "WaveDig:Dwell", dwell);
    put(prefix, "WaveDig:AutoRestart", 1);
    put(prefix, "WaveDig:Run", 1);
    epicsThreadSleep(1.0);
    Window busy = measure(pid, seconds);
    put(prefix, "WaveDig:AutoRestart", 0);
    put(prefix, "WaveDig:Run", 0);

    double scanSeconds = points * dwell;
    printf("USB1608G IOC (pid %d), %d inputs x %d points at %.0f samples/s in all (one scan %.1f ms), "
           "auto-restart, %.0f s windows\n", pid, channels, points, channels / dwell, scanSeconds * 1e3, seconds);
    printf("idle IOC            CPU %6.2f %% of one core\n", idle.cpuPercent);
    printf("acquiring           CPU %6.2f %% of one core (%.2f %% beyond idle)\n", busy.cpuPercent,
           busy.cpuPercent - idle.cpuPercent);
    printf("client received     %.1f arrays/s (%.2f per input per s; at most %.2f without restart gaps), "
           "%.0f samples/s\n", busy.arraysPerSecond, busy.arraysPerSecond / channels, 1 / scanSeconds,
           busy.samplesPerSecond);
    ca_context_destroy();
    return 0;
}
