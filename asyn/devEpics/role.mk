# Generic device support: link parsing and the scalar, array and time-series supports
INC += asynEpicsUtils.h

# devEpics.dbd includes the others in this order; a record type's supports keep it
DBD += devEpics.dbd
DBD += devAsynInt32.dbd devAsynUInt32Digital.dbd devAsynFloat64.dbd
DBD += devAsynInt8Array.dbd devAsynInt16Array.dbd devAsynInt32Array.dbd
DBD += devAsynFloat32Array.dbd devAsynFloat64Array.dbd
DBD += devAsynInt32TimeSeries.dbd devAsynFloat64TimeSeries.dbd

asyn_SRCS += asynEpicsUtils.c devAsynBinding.cpp
asyn_SRCS += devAsynScalarIface.cpp devAsynScalarRecords.cpp
asyn_SRCS += devAsynInt32.cpp devAsynUInt32Digital.cpp devAsynFloat64.cpp
asyn_SRCS += devAsynArray.cpp devAsynTimeSeries.cpp
