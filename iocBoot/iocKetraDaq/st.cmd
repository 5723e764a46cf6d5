#!../../bin/linux-x86_64/ketraDaqApp

< envPaths

## Register all support components
dbLoadDatabase("$(TOP)/dbd/ketraDaqApp.dbd")
ketraDaqApp_registerRecordDeviceDriver(pdbbase)

iocInit()
