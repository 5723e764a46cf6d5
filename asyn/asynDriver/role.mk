# The manager (ports, devices, queues, port threads, connection, interrupts) and trace
INC += asynDriver.h
