# Octet device support: stringin, stringout and waveform records on asynOctet
asyn_SRCS += devAsynOctetBinding.cpp devAsynOctetDelivered.cpp devAsynOctet.cpp
DBD += devAsynOctet.dbd
