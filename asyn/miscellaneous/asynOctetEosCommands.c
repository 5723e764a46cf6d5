/* asynOctetEosCommands.c
 *
 * asynOctetSet/GetInputEos and asynOctetSet/GetOutputEos: the end-of-string
 * settings of a port's octet interface, changed from the port's queue.
 */
#include <stdlib.h>
#include <string.h>

#include <epicsStdio.h>
#include <epicsString.h>

#include "asynDriver.h"
#include "asynOctet.h"
#include "asynShellCommands.h"
#include "asynShellSupport.h"

/* Shows or changes the end-of-string of a port's octet interface. The four public functions differ
   in the command name and output flag they pass to setEosCommand or getEosCommand. Those fill in
   an eosArgs on the stack and give it to asynShellRunQueued together with setEos or getEos, the
   callback that picks the input or output function of asynOctet and calls it. For a get, the
   answer comes back in the same eosArgs and is then printed. */
#define EOS_MAX 9

typedef struct eosArgs {
    int  output;                    /* output EOS, else input EOS */
    /* Room for EOS_MAX bytes and a terminator. eosLen decides how much is used, so an EOS may
       itself contain a zero byte. */
    char eos[EOS_MAX + 1];
    int  eosLen;
} eosArgs;

static asynStatus setEos(asynUser *pasynUser, void *pinterface, void *drvPvt,
                         void *arg)
{
    asynOctet *poctet = (asynOctet *)pinterface;
    eosArgs *pargs = (eosArgs *)arg;

    /* The input and output functions take the same arguments, so only the function itself is
       chosen here. */
    return (pargs->output ? poctet->setOutputEos : poctet->setInputEos)
        (drvPvt, pasynUser, pargs->eos, pargs->eosLen);
}

static asynStatus getEos(asynUser *pasynUser, void *pinterface, void *drvPvt,
                         void *arg)
{
    asynOctet *poctet = (asynOctet *)pinterface;
    eosArgs *pargs = (eosArgs *)arg;

    return (pargs->output ? poctet->getOutputEos : poctet->getInputEos)
        (drvPvt, pasynUser, pargs->eos, (int)sizeof(pargs->eos), &pargs->eosLen);
}

/* A NULL eos is refused, but an empty one is accepted and sets a length of 0. */
static int setEosCommand(const char *command, int output, const char *portName,
                         int addr, const char *eos)
{
    eosArgs args;
    size_t len;
    char *raw;

    if (!eos) {
        printf("%s: no eos given\n", command);
        return -1;
    }
    raw = asynShellTranslateEscapes(eos, &len);
    if (!raw)
        return -1;
    if (len > EOS_MAX) {
        printf("%s: eos \"%s\" is longer than %d bytes\n", command, eos, EOS_MAX);
        free(raw);
        return -1;
    }
    /* len is at most 9 here, so with the terminator at most 10 bytes are copied, exactly the size
       of args.eos. */
    memcpy(args.eos, raw, len + 1);
    free(raw);
    args.output = output;
    args.eosLen = (int)len;
    /* args is on this function's stack, so the callback must be finished with it by the time this
       call returns. */
    return asynShellRunQueued(command, portName, addr, asynOctetType, setEos, &args);
}

static int getEosCommand(const char *command, int output, const char *portName,
                         int addr)
{
    eosArgs args;

    args.output = output;
    args.eosLen = 0;
    if (asynShellRunQueued(command, portName, addr, asynOctetType, getEos, &args) != 0)
        return -1;
    /* A length outside 0 to 9 is shown as an empty EOS, so that the print below cannot run past
       args.eos. */
    if (args.eosLen < 0 || args.eosLen > EOS_MAX)
        args.eosLen = 0;
    printf("\"");
    epicsStrPrintEscaped(stdout, args.eos, (size_t)args.eosLen);
    printf("\"\n");
    return 0;
}

int asynOctetSetInputEos(const char *portName, int addr, const char *eos)
{
    return setEosCommand("asynOctetSetInputEos", 0, portName, addr, eos);
}

int asynOctetGetInputEos(const char *portName, int addr)
{
    return getEosCommand("asynOctetGetInputEos", 0, portName, addr);
}

int asynOctetSetOutputEos(const char *portName, int addr, const char *eos)
{
    return setEosCommand("asynOctetSetOutputEos", 1, portName, addr, eos);
}

int asynOctetGetOutputEos(const char *portName, int addr)
{
    return getEosCommand("asynOctetGetOutputEos", 1, portName, addr);
}

static const iocshArg portArg = {"portName", iocshArgString};
static const iocshArg addrArg = {"addr", iocshArgInt};
static const iocshArg eosArg = {"eos", iocshArgString};
static const iocshArg *const setArgs[] = {&portArg, &addrArg, &eosArg};
static const iocshArg *const getArgs[] = {&portArg, &addrArg};

const iocshFuncDef asynOctetSetInputEosFuncDef = {"asynOctetSetInputEos", 3, setArgs};
void asynOctetSetInputEosCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetSetInputEos(args[0].sval, args[1].ival, args[2].sval));
}

const iocshFuncDef asynOctetGetInputEosFuncDef = {"asynOctetGetInputEos", 2, getArgs};
void asynOctetGetInputEosCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetGetInputEos(args[0].sval, args[1].ival));
}

const iocshFuncDef asynOctetSetOutputEosFuncDef = {"asynOctetSetOutputEos", 3, setArgs};
void asynOctetSetOutputEosCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetSetOutputEos(args[0].sval, args[1].ival, args[2].sval));
}

const iocshFuncDef asynOctetGetOutputEosFuncDef = {"asynOctetGetOutputEos", 2, getArgs};
void asynOctetGetOutputEosCallFunc(const iocshArgBuf *args)
{
    iocshSetError(asynOctetGetOutputEos(args[0].sval, args[1].ival));
}
