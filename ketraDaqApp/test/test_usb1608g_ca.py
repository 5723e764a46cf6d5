"""The USB1608G port on the simulated board, through a running IOC and Channel Access: analog input
through the AO0->AI0 loopback, analog output, digital direction/output/input through the bit loopback,
counter 1 counting bit 0's rising edges and its reset, and asynReport."""
import os
import time

import pytest

from conftest import caget, caput

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
PROGRAM = os.path.join(TOP, "bin", os.environ.get("EPICS_HOST_ARCH", "linux-x86_64"), "ketraDaqApp")
P = "usbtest:"


def counts(volts, full_scale=10.0):
    """The board's 16-bit count of a voltage on a span of +-full_scale."""
    return round((volts + full_scale) / (2 * full_scale) * 65535)


def wait_until(pv, predicate, timeout=5.0):
    """The PV's value once predicate accepts it; fails with the last value after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = caget(pv)
        if predicate(value) or time.monotonic() > deadline:
            assert predicate(value), f"{pv} = {value}"
            return value
        time.sleep(0.05)


def reading(channel):
    """A fresh single-point reading of an input channel, in counts (the put waits until the
    record has processed, so the value read is that reading's)."""
    caput(f"{P}Ai{channel}:Value.PROC", 1, "-c")
    return int(caget(f"{P}Ai{channel}:Value"))


@pytest.fixture
def ioc(start_ioc, tmp_path):
    script = tmp_path / "st.cmd"
    script.write_text(f'epicsEnvSet("TOP", "{TOP}")\nepicsEnvSet("P", "{P}")\n< {HERE}/fixtures/usb1608g.cmd\n')
    return start_ioc(PROGRAM, str(script), ready_pv=f"{P}Digital:Input")


def test_analog_output_reaches_analog_input_through_the_loopback(ioc):
    caput(f"{P}Ao0:Value", counts(5.0))
    assert int(wait_until(f"{P}Ao0:Value_RBV", lambda v: int(v) == counts(5.0))) == counts(5.0)
    assert abs(reading(0) - counts(5.0)) <= 2
    caput(f"{P}Ao0:Value", counts(-2.5))
    assert abs(reading(0) - counts(-2.5)) <= 2
    # The range decides the span: +5 V is full scale of the +-5 V range
    caput(f"{P}Ai0:Range", "+-5 V")
    caput(f"{P}Ao0:Value", counts(2.5))
    assert abs(reading(0) - counts(2.5, 5.0)) <= 2


def test_analog_output_channel_one_and_its_limits(ioc):
    caput(f"{P}Ao1:Value", counts(-5.0))
    assert abs(reading(1) - counts(-5.0)) <= 2
    caput(f"{P}Ao1:Value", 70000)           # held at DRVH
    assert int(wait_until(f"{P}Ao1:Value_RBV", lambda v: int(v) == 65535)) == 65535
    assert abs(reading(1) - 65535) <= 2


def test_digital_bits_through_the_loopback(ioc):
    # Every bit starts as an input and reads 1 (pull-up)
    assert int(wait_until(f"{P}Digital:Input", lambda v: int(v) == 0xFF)) == 0xFF
    caput(f"{P}Bit0:Direction", "Output")
    assert int(wait_until(f"{P}Digital:Direction", lambda v: int(v) == 0x01)) == 0x01
    caput(f"{P}Bit0:Output", "Low")
    # Bit 0 reads its own level, and input bit 4 reads bit 0 through the cable
    assert int(wait_until(f"{P}Digital:Input", lambda v: int(v) == 0xEE)) == 0xEE
    assert caget(f"{P}Bit4:Input") == "Low"
    caput(f"{P}Bit0:Output", "High")
    assert wait_until(f"{P}Bit4:Input", lambda v: v == "High") == "High"
    assert int(caget(f"{P}Digital:Input")) == 0xFF
    assert int(caget(f"{P}Digital:Output")) & 0x01 == 0x01


def test_counter_one_counts_bit_zero_and_resets(ioc):
    caput(f"{P}Bit0:Direction", "Output")
    caput(f"{P}Bit0:Output", "Low")
    caput(f"{P}Counter1:Reset", 1)
    assert int(wait_until(f"{P}Counter1:Count", lambda v: int(v) == 0)) == 0
    for _ in range(3):
        caput(f"{P}Bit0:Output", "High")
        caput(f"{P}Bit0:Output", "Low")
    assert int(wait_until(f"{P}Counter1:Count", lambda v: int(v) == 3)) == 3
    caput(f"{P}Counter1:Reset", 0)          # any value resets
    assert int(wait_until(f"{P}Counter1:Count", lambda v: int(v) == 0)) == 0
    assert caget(f"{P}Counter1:Reset.SEVR") == "NO_ALARM"


def test_trigger_settings_reach_the_board(ioc):
    caput(f"{P}TriggerMode", "Falling edge")
    caput(f"{P}WaveDigTriggerCount", 100)
    caput(f"{P}WaveGenTriggerCount", 200)
    for pv in ("TriggerMode", "WaveDigTriggerCount", "WaveGenTriggerCount"):
        assert caget(f"{P}{pv}.SEVR") == "NO_ALARM", pv


def test_asyn_report_shows_the_port_and_its_counters(ioc):
    ioc.command("asynReport 1 USB1608G_1")
    time.sleep(1.0)
    out = ioc.stop()
    assert "  Port: USB1608G_1, board number=0\n" in out
    assert "  counterCounts =  0 0\n" in out
