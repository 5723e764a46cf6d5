/* echoPort.h
 *
 * A small octet port for tests: what is written is read back, in order.
 * It answers drvInfo "ECHO" (reason 0) and refuses other names, keeps
 * asynOption key/value pairs, stores (but does not apply) its EOS, calls
 * octet interrupt users with every write, and a read with nothing to echo
 * times out (after the request's timeout on a can-block port). Option
 * "writeLimit" = N makes every write send at most N bytes.
 */
#ifndef echoPortH
#define echoPortH

#include <shareLib.h>

#ifdef __cplusplus
extern "C" {
#endif

int echoPortConfig(const char *portName, int canBlock);

#ifdef __cplusplus
}
#endif

#endif /* echoPortH */
