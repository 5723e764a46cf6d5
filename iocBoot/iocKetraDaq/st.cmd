#!../../bin/linux-x86_64/ketraDaqApp

< envPaths

## Arrays of 100000 points (800000 bytes) go to Channel Access clients whole (clients need as much room)
epicsEnvSet("EPICS_CA_MAX_ARRAY_BYTES", "1000000")

## Register all support components
dbLoadDatabase("$(TOP)/dbd/ketraDaqApp.dbd")
ketraDaqApp_registerRecordDeviceDriver(pdbbase)

## The board: port USB1608G_1 on board 0 (the simulated board), with room for 100000 points
## per channel in the digitizer and in the generator
USB1608GConfig("USB1608G_1", 0, 100000, 100000)

## Its records, prefixed USB1608G:, with arrays of as many points as the port holds
dbLoadRecords("$(TOP)/db/USB1608G.db", "P=USB1608G:,PORT=USB1608G_1,TIMEOUT=1,NELM=100000")

iocInit()
