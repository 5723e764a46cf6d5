/* The parameter library's status codes (asynParamAlreadyExists .. asynParamInvalidList)
 * are enumerators of asynStatus; this header is kept for drivers that include it. */
#ifndef paramErrors_H
#define paramErrors_H

#include <asynDriver.h>

#endif /* paramErrors_H */
