/* digitalPort.cpp - digital bit directions, levels and loopback. */
#include "cbw32.h"
#include "digitalPort.h"

DigitalPort::DigitalPort()
    : outputs_(0), levels_(0)
{
}

int DigitalPort::lineLevel(int bit) const
{
    if (outputs_ & (1u << bit))
        return (levels_ >> bit) & 1;
    // An input in the upper half follows its partner four bits lower: with bit 0 an output driving
    // 0, bit 4 reads 0.
    if (bit >= 4 && (outputs_ & (1u << (bit - 4))))
        return (levels_ >> (bit - 4)) & 1;
    return 1;
}

int DigitalPort::configure(int bit, int direction, bool *bit0Rose)
{
    if (bit < 0 || bit >= CBW_NUM_DIGITAL_BITS)
        return CBW_ERR_BAD_BIT;
    if (direction != CBW_DIR_OUTPUT && direction != CBW_DIR_INPUT)
        return CBW_ERR_BAD_DIRECTION;
    // Direction alone can raise the line: bit 0 driving 0 and then made an input goes to 1. The
    // error returns above leave *bit0Rose unwritten, so callers initialise it.
    int before = lineLevel(0);
    if (direction == CBW_DIR_OUTPUT)
        outputs_ |= (uint8_t)(1u << bit);
    else
        outputs_ &= (uint8_t)~(1u << bit);
    *bit0Rose = before == 0 && lineLevel(0) == 1;
    return CBW_OK;
}

int DigitalPort::drive(int bit, int level, bool *bit0Rose)
{
    if (bit < 0 || bit >= CBW_NUM_DIGITAL_BITS)
        return CBW_ERR_BAD_BIT;
    if (level != 0 && level != 1)
        return CBW_ERR_BAD_VALUE;
    if (!(outputs_ & (1u << bit)))
        return CBW_ERR_NOT_OUTPUT;
    int before = lineLevel(0);
    if (level)
        levels_ |= (uint8_t)(1u << bit);
    else
        levels_ &= (uint8_t)~(1u << bit);
    *bit0Rose = before == 0 && lineLevel(0) == 1;
    return CBW_OK;
}

uint16_t DigitalPort::read() const
{
    uint16_t value = 0;
    for (int bit = 0; bit < CBW_NUM_DIGITAL_BITS; bit++)
        value |= (uint16_t)(lineLevel(bit) << bit);
    return value;
}
