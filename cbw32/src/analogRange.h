/* analogRange.h - the board's analog ranges and its 16-bit conversion. */
#ifndef INC_analogRange_H
#define INC_analogRange_H

#include <stdint.h>

/* Full scale (volts) of an input range code, or 0 for a code the board lacks. */
double rangeFullScale(int range);

/* A voltage clipped to +-fullScale and quantised: round((v + FS) / (2 FS) * 65535). */
uint16_t voltsToCount(double volts, double fullScale);

/* The voltage a count stands for on a range: the inverse of voltsToCount. */
double countToVolts(uint16_t count, double fullScale);

/* An output count as volts: 0 is -10 V, 65535 is +10 V. */
double outputCountToVolts(uint16_t count);

#endif /* INC_analogRange_H */
