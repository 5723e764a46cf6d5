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
