# The C++ base class for port drivers and its parameter library
INC += asynPortDriver.h asynParamType.h paramErrors.h

# The parameter library: one parameter, one list per address, one publication of changes
asyn_SRCS += paramVal.cpp paramList.cpp paramPublication.cpp
# The base class: construction and report; parameter operations; publication to interrupt
# users; default interface operations; the C interface tables; the callback thread
asyn_SRCS += asynPortDriver.cpp asynPortDriverParams.cpp asynPortDriverCallbacks.cpp
asyn_SRCS += asynPortDriverDefaults.cpp portDriverInterfaces.cpp asynPortDriverCallbackThread.cpp
