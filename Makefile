# Makefile at top of application tree
TOP = .
include $(TOP)/configure/CONFIG

DIRS += configure

# The bundled asyn-compatible framework, unless configure/RELEASE.local names a real asyn (ASYN=...)
ifeq ($(ASYN),)
DIRS += asyn
asyn_DEPEND_DIRS = configure
endif

# The board library: the cbw32 calls backed by a simulated board, and a recording fake for tests
DIRS += cbw32
cbw32_DEPEND_DIRS = configure

DIRS += ketraDaqApp
ketraDaqApp_DEPEND_DIRS = configure cbw32 $(filter asyn,$(DIRS))

DIRS += iocBoot
iocBoot_DEPEND_DIRS = ketraDaqApp

include $(TOP)/configure/RULES_TOP
