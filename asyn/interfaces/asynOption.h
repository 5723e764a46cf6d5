/* asynOption: driver options as key/value strings. */
#ifndef asynOptionH
#define asynOptionH

#include <asynDriver.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Defines the table of functions a driver supplies so that callers can set and read its options by
   name, with values passed as text in both directions. */
#define asynOptionType "asynOption"
typedef struct asynOption {
    asynStatus (*setOption)(void *drvPvt, asynUser *pasynUser,
                            const char *key, const char *val);
    asynStatus (*getOption)(void *drvPvt, asynUser *pasynUser,
                            const char *key, char *val, int sizeval);
} asynOption;

#ifdef __cplusplus
}
#endif

#endif /* asynOptionH */
