# The Channel Access test's IOC: one can-block scripted port and the records bound to it
dbLoadDatabase("O.Common/devEpicsTestIoc.dbd")
devEpicsTestIoc_registerRecordDeviceDriver(pdbbase)
scriptedPortConfig("CAPORT", 1)
dbLoadRecords("caTest.db", "P=ca:,PORT=CAPORT")
iocInit()
