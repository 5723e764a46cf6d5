/* asynInterposeSupport.c
 *
 * Installing an octet layer, refused when there is no octet interface below
 * (the layer would have nothing to call).
 */
#include <epicsStdio.h>

#include "asynInterposeSupport.h"

/* The octet interface that (portName, addr) uses now, or NULL */
static asynInterface *currentOctet(const char *command, const char *portName,
                                   int addr)
{
    asynUser *pasynUser = pasynManager->createAsynUser(0, 0);
    asynInterface *pfound = NULL;

    if (pasynManager->connectDevice(pasynUser, portName, addr) != asynSuccess)
        printf("%s: %s\n", command, pasynUser->errorMessage);
    else if (!(pfound = pasynManager->findInterface(pasynUser, asynOctetType, 1)))
        printf("%s: port %s has no %s interface\n", command, portName, asynOctetType);
    pasynManager->disconnect(pasynUser);
    pasynManager->freeAsynUser(pasynUser);
    return pfound;
}

int asynInterposeOctet(const char *command, const char *portName, int addr,
                       asynInterface *player, asynOctet **pplower,
                       void **plowerPvt)
{
    asynInterface *plower;

    if (!portName || !*portName) {
        printf("%s: no port name given\n", command);
        return -1;
    }
    plower = currentOctet(command, portName, addr);
    if (!plower)
        return -1;
    /* The layer may be called as soon as it is in place */
    *pplower = (asynOctet *)plower->pinterface;
    *plowerPvt = plower->drvPvt;
    plower = NULL;
    if (pasynManager->interposeInterface(portName, addr, player, &plower) != asynSuccess
            || !plower) {
        printf("%s: cannot interpose on port %s addr %d\n", command, portName, addr);
        return -1;
    }
    *pplower = (asynOctet *)plower->pinterface;
    *plowerPvt = plower->drvPvt;
    return 0;
}
