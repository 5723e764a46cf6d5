# Shell commands and the interpose layers
INC += asynShellCommands.h asynInterposeFlush.h asynInterposeEos.h

asyn_SRCS += asynShellSupport.c asynMaskParse.c
asyn_SRCS += asynReportCommands.c asynTraceCommands.c asynConnectCommands.c
asyn_SRCS += asynOctetCommands.c asynOctetEosCommands.c asynRegister.c
asyn_SRCS += asynInterposeSupport.c asynInterposeFlush.c asynInterposeEos.c

DBD += asyn.dbd
