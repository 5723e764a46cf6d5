/* paramPort.h
 *
 * A port driver for tests of the asyn record: parameters "INT" (Int32),
 * "BITS" (UInt32Digital), "FLOAT" (Float64) and "TEXT" (Octet) at two
 * addresses, on a port that can block. Each Int32 write is traced at FLOW
 * level on the port's own asynUser as "paramPort wrote <value>".
 */
#ifndef paramPortH
#define paramPortH

#ifdef __cplusplus
extern "C" {
#endif

int paramPortConfig(const char *portName);

#ifdef __cplusplus
}
#endif

#endif /* paramPortH */
