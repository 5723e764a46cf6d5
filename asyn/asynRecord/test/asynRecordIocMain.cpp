/* asynRecordIocMain.cpp: an IOC for the Channel Access test; runs the script
 * given, then the shell on its console until it is stopped. */
#include <epicsExit.h>
#include <epicsThread.h>
#include <iocsh.h>

int main(int argc, char *argv[])
{
    if (argc > 1) {
        iocsh(argv[1]);
        epicsThreadSleep(0.2);
    }
    iocsh(NULL);
    epicsExit(0);
    return 0;
}
