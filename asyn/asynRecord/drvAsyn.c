/* drvAsyn.c
 *
 * asyn's driver table: its report lists every asyn port, so base's dbior
 * shows them.
 */
#include <drvSup.h>
#include <epicsStdio.h>
#include <epicsExport.h>

#include "asynDriver.h"

static long drvAsynReport(int level)
{
    pasynManager->report(stdout, level, NULL);
    return 0;
}

static drvet drvAsyn = {2, (DRVSUPFUN)drvAsynReport, NULL};
epicsExportAddress(drvet, drvAsyn);
