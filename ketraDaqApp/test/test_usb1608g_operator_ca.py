"""What a Channel Access user meets on the simulated board: the inputs and outputs in volts (through
the AO->AI loopback, on all four input ranges), the digital words written as one number, and a refused
write or read whose message, printed by asyn's device support, names the board's reason."""
import pytest

from conftest import caget, caput
from test_usb1608g_ca import P, ioc, wait_until  # noqa: F401 (ioc is a fixture)

# The input ranges, in the order of the Range record's states, with their full scales in volts
RANGES = [("+-10 V", 10.0), ("+-5 V", 5.0), ("+-2 V", 2.0), ("+-1 V", 1.0)]


def volts(pv):
    return float(caget(pv))


def near(value, expected, full_scale):
    """Within a few counts of the output and the input on that input's span."""
    return abs(value - expected) <= 4 * (20.0 / 65535) + 4 * (2 * full_scale / 65535)


def test_input_volts_follow_each_range_at_once(ioc):
    # From the narrowest span up: before each change the output is beyond the old span, so the old
    # reading is clipped, and the value read right after the change is the new range's own reading.
    for state, full_scale in reversed(RANGES):
        caput(f"{P}Ao0:Volts", 0.6 * full_scale, "-c")
        caput(f"{P}Ai0:Range", state, "-c")
        value = volts(f"{P}Ai0:Volts")
        assert near(value, 0.6 * full_scale, full_scale), (state, value)
        assert caget(f"{P}Ai0:Volts.SEVR") == "NO_ALARM", state
        for field, limit in (("EGUF", 1), ("HOPR", 1), ("HIHI", 1), ("EGUL", -1), ("LOPR", -1), ("LOLO", -1)):
            assert float(caget(f"{P}Ai0:Volts.{field}")) == limit * full_scale, (state, field)


@pytest.mark.parametrize("state, full_scale", RANGES)
def test_input_volts_at_the_ends_of_each_range(ioc, state, full_scale):
    caput(f"{P}Ai0:Range", state, "-c")
    for drive, alarm in ((-10.0, "LOLO"), (10.0, "HIHI")):
        caput(f"{P}Ao0:Volts", drive, "-c")
        caput(f"{P}Ai0:Volts.PROC", 1, "-c")
        assert volts(f"{P}Ai0:Volts") == pytest.approx(full_scale if drive > 0 else -full_scale, abs=1e-9)
        assert (caget(f"{P}Ai0:Volts.STAT"), caget(f"{P}Ai0:Volts.SEVR")) == (alarm, "MAJOR"), (state, drive)
    caput(f"{P}Ao0:Volts", -0.25 * full_scale, "-c")
    caput(f"{P}Ai0:Volts.PROC", 1, "-c")
    assert near(volts(f"{P}Ai0:Volts"), -0.25 * full_scale, full_scale)
    assert caget(f"{P}Ai0:Volts.SEVR") == "NO_ALARM"


def test_output_volts_drive_limits_and_raw_writes(ioc):
    assert caget(f"{P}Ao1:Volts.EGU") == "V"
    caput(f"{P}Ao1:Volts", 12.5, "-c")      # held at DRVH
    assert int(wait_until(f"{P}Ao1:Value_RBV", lambda v: int(v) == 65535)) == 65535
    caput(f"{P}Ao1:Volts", -12.5, "-c")     # held at DRVL
    assert int(wait_until(f"{P}Ao1:Value_RBV", lambda v: int(v) == 0)) == 0
    caput(f"{P}Ao1:Volts", -3.25, "-c")
    caput(f"{P}Ai1:Volts.PROC", 1, "-c")
    assert near(volts(f"{P}Ai1:Volts"), -3.25, 10.0)
    # A raw write shows in volts too
    caput(f"{P}Ao1:Value", 49151, "-c")
    assert near(float(wait_until(f"{P}Ao1:Volts", lambda v: abs(float(v) - 5.0) < 0.01)), 5.0, 10.0)


def test_digital_words_written_as_one_number(ioc):
    caput(f"{P}Digital:Direction", 0x0F, "-c")
    for bit in range(8):
        expected = "Output" if bit < 4 else "Input"
        assert wait_until(f"{P}Bit{bit}:Direction", lambda v: v == expected) == expected, bit
    # Bits 0 to 3 drive their levels; inputs 4 to 7 read them back through the cable
    for word in (0x05, 0x0A):
        caput(f"{P}Digital:Output", word, "-c")
        assert int(wait_until(f"{P}Digital:Input", lambda v: int(v) == word | word << 4)) == word | word << 4
        assert caget(f"{P}Bit0:Output") == ("High" if word & 1 else "Low")
    assert int(caget(f"{P}Digital:Direction")) == 0x0F


def test_a_refused_write_and_read_say_why(ioc):
    # A trigger type the board does not know, and an input range code it does not know
    caput(f"{P}TriggerMode.ZRVL", 9, "-c")
    caput(f"{P}TriggerMode", "Rising edge", "-c")
    caput(f"{P}Ai3:Range.ONVL", 7, "-c")
    caput(f"{P}Ai3:Range", "+-5 V", "-c")
    assert caget(f"{P}Ai3:Volts.SEVR") == "INVALID"
    out = ioc.stop()
    assert (f"{P}TriggerMode: write failed: USB1608G:writeInt32: TRIGGER_MODE: invalid trigger type, "
            "status=1016") in out
    assert (f"{P}Ai3:Volts: read failed: USB1608G:readInt32: ANALOG_IN_VALUE: range not supported, "
            "status=1003") in out
