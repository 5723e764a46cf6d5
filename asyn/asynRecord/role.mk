# The asyn record type, its device support and asyn's driver table
asyn_SRCS += drvAsyn.c
