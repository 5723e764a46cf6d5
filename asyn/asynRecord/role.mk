# The asyn record type, its device support and asyn's driver table
DBDINC += asynRecord
DBD += devAsynRecord.dbd
asyn_SRCS += asynRecord.cpp asynRecordConnect.cpp asynRecordControl.cpp
asyn_SRCS += asynRecordTrace.cpp asynRecordIo.cpp asynRecordIntr.cpp devAsynRecord.cpp
asyn_SRCS += drvAsyn.c
DB += asynRecord.db
