# The C++ base class for port drivers and its parameter library
INC += asynPortDriver.h asynParamType.h paramErrors.h
