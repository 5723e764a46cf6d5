# The interfaces: one header per interface, its Base (default methods and
# interrupt registration) and its synchronous I/O helper
INC += asynDrvUser.h asynOption.h asynOctet.h
INC += asynInt32.h asynUInt32Digital.h asynFloat64.h
INC += asynArrayInterface.h
INC += asynInt8Array.h asynInt16Array.h asynInt32Array.h
INC += asynFloat32Array.h asynFloat64Array.h
INC += asynStandardInterfaces.h
INC += asynCommonSyncIO.h asynOptionSyncIO.h asynOctetSyncIO.h
INC += asynInt32SyncIO.h asynUInt32DigitalSyncIO.h asynFloat64SyncIO.h
INC += asynArraySyncIO.h
INC += asynInt8ArraySyncIO.h asynInt16ArraySyncIO.h asynInt32ArraySyncIO.h
INC += asynFloat32ArraySyncIO.h asynFloat64ArraySyncIO.h

asyn_SRCS += asynInterfaceBase.cpp
asyn_SRCS += asynInt32Base.cpp asynUInt32DigitalBase.cpp asynFloat64Base.cpp
asyn_SRCS += asynXXXArrayBase.cpp asynOctetBase.cpp
asyn_SRCS += asynStandardInterfacesBase.cpp
asyn_SRCS += asynSyncIOCore.cpp asynCommonSyncIO.cpp asynOptionSyncIO.cpp
asyn_SRCS += asynInt32SyncIO.cpp asynUInt32DigitalSyncIO.cpp
asyn_SRCS += asynFloat64SyncIO.cpp asynXXXArraySyncIO.cpp asynOctetSyncIO.cpp
