"""The USB1608G waveform generator seen by the waveform digitizer on the simulated board, through a
running IOC and Channel Access: a sine played continuously on AO0 and acquired on AI0 keeps its
amplitude, offset and frequency; a user waveform written over Channel Access plays on AO1 and comes
back on AI1. Analog input 0 is wired to output 0 and input 1 to output 1."""
import os
import subprocess

import pytest

from conftest import CA_TOOLS, caput
from test_usb1608g_ca import P, ioc, wait_until  # noqa: F401 (ioc is a fixture)
from test_usb1608g_wavegen_ca import caget_array, caput_array, set_channel, set_port

# One count of the +-10 V span, input or output
LSB = 20.0 / 65535


def served(pv):
    out = subprocess.run([os.path.join(CA_TOOLS, "caget"), "-w", "2", "-t", pv], capture_output=True, text=True,
                         timeout=15)
    return out.returncode == 0


@pytest.fixture
def digitizer(ioc):
    if not served(f"{P}WaveDig:Run"):
        pytest.skip(f"the IOC serves no {P}WaveDig:Run: this build has no waveform digitizer to acquire with")
    return ioc


def acquire(chan, points, dwell):
    """points samples of one input channel at 1/dwell per second, in volts."""
    for pv, value in (("FirstChan", chan), ("NumChans", 1), ("NumPoints", points), ("Dwell", dwell),
                      ("ExtTrigger", 0), ("ExtClock", 0), ("Continuous", 0), ("Retrigger", 0),
                      ("BurstMode", 0), ("AutoRestart", 0)):
        caput(f"{P}WaveDig:{pv}", value)
    caput(f"{P}WaveDig:Run", 1)
    wait_until(f"{P}Ai{chan}:VoltWF.NORD", lambda v: int(v) == points, timeout=points * dwell + 5.0)
    return caget_array(f"{P}Ai{chan}:VoltWF")


def rising_crossings(samples, level, dwell):
    """The times at which the samples rise through level, interpolated between samples."""
    times = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1] - level, samples[i] - level
        if a < 0 <= b:
            times.append((i - 1 + (-a) / (b - a)) * dwell)
    return times


def test_a_sine_on_ao0_is_acquired_on_ai0(digitizer):
    # 100 points at 10 kHz: 100 Hz, from -1 V to 3 V
    set_port(100, 0.0001, continuous=True)
    caput(f"{P}Ao1:Enable", "Disable")
    set_channel(0, "Sine", amplitude=4.0, offset=1.0)
    assert float(caget_array(f"{P}WaveGen:IntTimeWF")[1]) == pytest.approx(0.0001)
    caput(f"{P}WaveGen:Run", "Run")
    samples = acquire(0, 1000, 0.0001)
    caput(f"{P}WaveGen:Run", "Stop")

    # Ten whole periods: the mean is the offset
    assert sum(samples) / len(samples) == pytest.approx(1.0, abs=0.01)
    # 100 points per period come within 0.1 % of the peaks
    assert max(samples) - min(samples) == pytest.approx(4.0, abs=0.01)
    assert max(samples) == pytest.approx(3.0, abs=0.005)
    times = rising_crossings(samples, 1.0, 0.0001)
    frequency = (len(times) - 1) / (times[-1] - times[0])
    assert frequency == pytest.approx(100.0, rel=0.01)


def test_a_user_waveform_written_over_ca_plays_on_ao1_and_comes_back_on_ai1(digitizer):
    ramp = [-3.0 + 6.0 * i / 99 for i in range(100)]
    set_port(100, 0.0001, continuous=True)
    caput(f"{P}Ao0:Enable", "Disable")
    caput_array(f"{P}Ao1:UserWF", ramp)
    set_channel(1, "User", amplitude=1.0, offset=0.0)
    caput(f"{P}WaveGen:Run", "Run")
    samples = acquire(1, 1000, 0.0001)
    caput(f"{P}WaveGen:Run", "Stop")

    # Each sample is one of the ramp's points, through two conversions of one count each
    nearest = [min(range(100), key=lambda i: abs(ramp[i] - v)) for v in samples]
    assert all(abs(ramp[i] - v) <= 3 * LSB for i, v in zip(nearest, samples))
    assert min(samples) == pytest.approx(-3.0, abs=3 * LSB) and max(samples) == pytest.approx(3.0, abs=3 * LSB)
    # ... in the ramp's order, one point per sample
    steps = [(b - a) % 100 for a, b in zip(nearest, nearest[1:])]
    assert steps.count(1) >= 0.95 * len(steps)
