"""The USB1608G waveform generator on the simulated board, through a running IOC and Channel Access:
a finite output scan that ends by itself, the readbacks of the waveform defined last, analog output
refused while the generator plays and written once it has stopped, and the levels played seen through
the single-point analog inputs (AO0 -> AI0, AO1 -> AI1)."""
import os
import subprocess

from conftest import CA_TOOLS, caget, caput
from test_usb1608g_ca import P, counts, ioc, reading, wait_until  # noqa: F401 (ioc is a fixture)


def caput_array(pv, values):
    """Writes a whole array (caput -a), waiting for the record's processing."""
    argv = [os.path.join(CA_TOOLS, "caput"), "-w", "5", "-t", "-c", "-a", pv, str(len(values))]
    out = subprocess.run(argv + [repr(float(v)) for v in values], capture_output=True, text=True, timeout=15)
    assert out.returncode == 0, out.stdout + out.stderr


def caget_array(pv):
    """The NORD values of an array, as floats (caget gives all NELM, the count first)."""
    used = int(caget(f"{pv}.NORD"))
    return [float(v) for v in caget(pv).split()[1:used + 1]]


def set_channel(chan, wave_type, amplitude=1.0, offset=0.0, pulse_width=0.0):
    caput(f"{P}Ao{chan}:Amplitude", amplitude)
    caput(f"{P}Ao{chan}:Offset", offset)
    caput(f"{P}Ao{chan}:PulseWidth", pulse_width)
    caput(f"{P}Ao{chan}:WaveType", wave_type)
    caput(f"{P}Ao{chan}:Enable", "Enable")


def set_port(points, dwell, continuous):
    """Both kinds of waveform get the same points and dwell; trigger and clock internal."""
    for kind in ("User", "Int"):
        caput(f"{P}WaveGen:{kind}NumPoints", points)
        caput(f"{P}WaveGen:{kind}Dwell", dwell)
    caput(f"{P}WaveGen:ExtTrigger", "Internal")
    caput(f"{P}WaveGen:ExtClock", "Internal")
    caput(f"{P}WaveGen:Retrigger", "No")
    caput(f"{P}WaveGen:Continuous", "Continuous" if continuous else "One-shot")


def test_a_finite_scan_ends_by_itself(ioc):
    set_port(200, 0.001, continuous=False)
    set_channel(0, "Square", amplitude=4.0, offset=1.0)
    caput(f"{P}Ao1:Enable", "Disable")
    # The square's definition is published: high half first, from 3 V down to -1 V
    wait_until(f"{P}Ao0:IntWF.NORD", lambda v: int(v) == 200)
    assert caget_array(f"{P}Ao0:IntWF") == [3.0] * 100 + [-1.0] * 100
    caput(f"{P}WaveGen:Run", "Run")
    assert caget(f"{P}WaveGen:Run") == "Run"
    assert float(caget(f"{P}WaveGen:TotalTime_RBV")) == 0.2
    assert float(caget(f"{P}WaveGen:Dwell_RBV")) == 0.001
    assert float(caget(f"{P}WaveGen:Freq_RBV")) == 5.0
    assert int(caget(f"{P}WaveGen:NumPoints_RBV")) == 200
    # 0.2 s of output: the poller sees the scan idle, stops it and Run follows
    wait_until(f"{P}WaveGen:Run", lambda v: v == "Stop", timeout=3.0)
    assert int(caget(f"{P}WaveGen:CurrentPoint_RBV")) == 200
    assert caget(f"{P}WaveGen:Run.SEVR") == "NO_ALARM"
    # After the scan the output keeps its last value, the square's low level
    assert abs(reading(0) - counts(-1.0)) <= 2


def test_the_time_axes_follow_the_point_counts_and_dwells(ioc):
    caput(f"{P}WaveGen:UserDwell", 0.5)
    caput(f"{P}WaveGen:UserNumPoints", 4)
    caput(f"{P}WaveGen:IntDwell", 0.25)
    caput(f"{P}WaveGen:IntNumPoints", 3)
    assert caget_array(f"{P}WaveGen:UserTimeWF") == [0.0, 0.5, 1.0, 1.5]
    assert caget_array(f"{P}WaveGen:IntTimeWF") == [0.0, 0.25, 0.5]


def test_analog_output_is_refused_while_the_generator_plays(ioc):
    # A constant user waveform on AO1: 1.25 scaled by 2 and offset by 0.5 plays as 3 V
    set_port(50, 0.0001, continuous=True)
    caput(f"{P}Ao0:Enable", "Disable")
    caput_array(f"{P}Ao1:UserWF", [1.25] * 50)
    set_channel(1, "User", amplitude=2.0, offset=0.5)
    caput(f"{P}WaveGen:Run", "Run")
    assert caget(f"{P}WaveGen:Run.SEVR") == "NO_ALARM"
    assert abs(reading(1) - counts(3.0)) <= 2
    caput(f"{P}Ao1:Value", counts(-4.0), "-c")
    assert caget(f"{P}Ao1:Value.SEVR") == "INVALID"
    assert abs(reading(1) - counts(3.0)) <= 2
    caput(f"{P}WaveGen:Run", "Stop")
    assert caget(f"{P}WaveGen:Run") == "Stop"
    caput(f"{P}Ao1:Value", counts(-4.0), "-c")
    assert caget(f"{P}Ao1:Value.SEVR") == "NO_ALARM"
    assert abs(reading(1) - counts(-4.0)) <= 2


def test_a_start_without_an_enabled_channel_is_refused(ioc):
    set_port(10, 0.001, continuous=False)
    caput(f"{P}Ao0:Enable", "Disable")
    caput(f"{P}Ao1:Enable", "Disable")
    caput(f"{P}WaveGen:Run", "Run", "-c")
    # Nothing plays: analog output stays free
    caput(f"{P}Ao0:Value", counts(2.0), "-c")
    assert caget(f"{P}Ao0:Value.SEVR") == "NO_ALARM"
    assert abs(reading(0) - counts(2.0)) <= 2
    assert "USB1608G:startWaveGen: ERROR no enabled channels\n" in ioc.stop()
