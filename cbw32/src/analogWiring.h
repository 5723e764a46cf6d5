/* analogWiring.h - what each analog input channel of the simulated board sees. */
#ifndef INC_analogWiring_H
#define INC_analogWiring_H

#include <stdint.h>
#include "simClock.h"

/* Volts at input channel (0 .. 15) at time t. Channels 0 and 1 are wired to the
 * two analog outputs, given as their levels in volts; channel c from 2 to 15 sees
 * 0.25 (c - 8) V + 1 V sin(2 pi 10c Hz t). */
double inputChannelVolts(int channel, SimTicks t, const double outputVolts[2]);

#endif /* INC_analogWiring_H */
