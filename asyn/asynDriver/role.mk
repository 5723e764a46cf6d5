# The manager (ports, devices, queues, port threads, connection, interrupts) and trace
INC += asynDriver.h asynAPI.h

asyn_SRCS += asynGlobals.c
asyn_SRCS += asynWaitList.c
asyn_SRCS += asynMemory.c
asyn_SRCS += asynUsers.c
asyn_SRCS += asynPortRegistry.c
asyn_SRCS += asynInterfaces.c
asyn_SRCS += asynQueue.c
asyn_SRCS += asynPortThread.c
asyn_SRCS += asynPortLock.c
asyn_SRCS += asynConnection.c
asyn_SRCS += asynExceptions.c
asyn_SRCS += asynInterrupts.c
asyn_SRCS += asynTimeStamp.c
asyn_SRCS += asynReport.c
asyn_SRCS += asynTraceSettings.c
asyn_SRCS += asynTracePrint.c
asyn_SRCS += asynManagerTable.c
