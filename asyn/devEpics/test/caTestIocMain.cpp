/* caTestIocMain.cpp: a small IOC serving the device-support records over Channel Access. */
#include <iocsh.h>
#include <epicsExit.h>

int main(int argc, char *argv[])
{
    if (argc >= 2) iocsh(argv[1]);
    iocsh(NULL);
    epicsExit(0);
    return 0;
}
