/* errorText.cpp - the short text of each board-library code. */
#include "cbw32.h"

// Turns a status code into fixed English text with a single switch. The strings are literals with
// static storage, so the pointer stays valid for the life of the program and must not be freed or
// written to. No state is kept, so concurrent calls do not disturb each other.
const char *cbErrorText(int code)
{
    switch (code) {
    case CBW_OK:                return "no error";
    case CBW_ERR_BAD_BOARD:     return "invalid board number";
    case CBW_ERR_BAD_CHANNEL:   return "invalid analog channel";
    case CBW_ERR_BAD_RANGE:     return "range not supported";
    case CBW_ERR_BAD_RATE:      return "scan rate out of range";
    case CBW_ERR_BAD_COUNT:     return "invalid count";
    case CBW_ERR_BAD_OPTION:    return "option combination not supported";
    case CBW_ERR_BAD_FUNCTION:  return "invalid scan function";
    case CBW_ERR_BUSY:          return "a scan of this function is running";
    case CBW_ERR_BAD_QUEUE:     return "invalid channel queue length";
    case CBW_ERR_BAD_PORT:      return "invalid digital port";
    case CBW_ERR_BAD_BIT:       return "invalid digital bit";
    case CBW_ERR_BAD_DIRECTION: return "invalid digital direction";
    case CBW_ERR_NOT_OUTPUT:    return "digital bit is not an output";
    case CBW_ERR_BAD_COUNTER:   return "invalid counter number";
    case CBW_ERR_BAD_TIMER:     return "invalid timer number";
    case CBW_ERR_BAD_TRIGGER:   return "invalid trigger type";
    case CBW_ERR_BAD_CONFIG:    return "configuration item not supported";
    case CBW_ERR_BAD_ARGUMENT:  return "frequency, duty cycle or delay invalid";
    case CBW_ERR_BAD_VALUE:     return "value out of range";
    case CBW_ERR_NULL_POINTER:  return "null pointer argument";
    // Codes without a case end here, so the result is never null and can go straight into a
    // message. A new code needs its own case above, or it is reported with this text.
    default:                    return "unknown error code";
    }
}
