/* digitalPort.h - the 8 digital bits: direction, driven levels and the
 * loopback of bits 0-3 into bits 4-7 (undriven inputs read 1, pulled up). */
#ifndef INC_digitalPort_H
#define INC_digitalPort_H

#include <stdint.h>

class DigitalPort {
public:
    DigitalPort();
    /* Both give CBW_OK or an error code; *bit0Rose tells whether the line of
     * bit 0 went from 0 to 1 (counter 1 counts those edges). */
    int configure(int bit, int direction, bool *bit0Rose);
    int drive(int bit, int level, bool *bit0Rose);
    uint16_t read() const;

private:
    int lineLevel(int bit) const;
    uint8_t outputs_;   /* bit set: an output */
    uint8_t levels_;    /* what each output drives */
};

#endif /* INC_digitalPort_H */
