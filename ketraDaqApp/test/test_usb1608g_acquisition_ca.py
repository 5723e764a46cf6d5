"""The USB1608G's pulse generator and waveform digitizer on the simulated board, through a running IOC
and Channel Access alone: a pulse train counted by counter 0 (the timer's output drives it), the
digitizer acquiring the AO->AI loopback and a simulated signal of known mean and frequency, continuous
acquisition with auto-restart, and scans paced by the pulse train as external clock and started by it
as external trigger."""
import math
import subprocess
import time

from conftest import CA_TOOLS, caget, caput
from test_usb1608g_ca import P, counts, ioc, wait_until  # noqa: F401 (ioc is the fixture)

DIG = f"{P}WaveDig:"
PULSE = f"{P}Pulse:"


def array(pv):
    """The elements a waveform record holds (NORD of them)."""
    n = int(caget(f"{pv}.NORD"))
    if n == 0:
        return []
    return [float(v) for v in caget(pv, "-#", str(n)).split()[1:]]


def set_block(first, num, points, dwell, **modes):
    caput(f"{DIG}FirstChan", first)
    caput(f"{DIG}NumChans", num)
    caput(f"{DIG}NumPoints", points)
    caput(f"{DIG}Dwell", dwell)
    for name, value in modes.items():
        caput(f"{DIG}{name}", value)


def acquire_once(timeout=5.0):
    caput(f"{DIG}Run", "Run")
    wait_until(f"{DIG}Run", lambda v: v == "Stop", timeout)


def pulse_train(period, count):
    caput(f"{PULSE}Period", period)
    caput(f"{PULSE}Width", period / 2)
    caput(f"{PULSE}Count", count)
    caput(f"{PULSE}Run", "Run")


def test_pulse_train_is_counted_by_counter_zero(ioc):
    caput(f"{P}Counter0:Reset", 1)
    assert int(wait_until(f"{P}Counter0:Count", lambda v: int(v) == 0)) == 0
    pulse_train(0.001, 25)
    assert float(caget(f"{PULSE}Period_RBV")) == 0.001
    assert float(caget(f"{PULSE}Width_RBV")) == 0.0005
    assert int(caget(f"{PULSE}Count_RBV")) == 25
    assert int(wait_until(f"{P}Counter0:Count", lambda v: int(v) == 25)) == 25
    time.sleep(0.2)
    assert int(caget(f"{P}Counter0:Count")) == 25, "the train stops after its count"
    # A period beyond the timer's limit runs at the limit, and the read-back says so
    caput(f"{PULSE}Period", 0)
    assert float(caget(f"{PULSE}Period_RBV")) == 3.125e-08
    caput(f"{PULSE}Run", "Stop")
    assert caget(f"{PULSE}Run") == "Stop"


def test_digitizer_acquires_the_analog_outputs_through_the_loopback(ioc):
    caput(f"{P}Ao0:Value", counts(3.0))
    caput(f"{P}Ao1:Value", counts(-4.0))
    set_block(0, 2, 200, 0.0005)
    acquire_once()
    ai0, ai1 = array(f"{P}Ai0:VoltWF"), array(f"{P}Ai1:VoltWF")
    assert len(ai0) == len(ai1) == 200
    assert all(abs(v - 3.0) < 0.002 for v in ai0)
    assert all(abs(v + 4.0) < 0.002 for v in ai1)
    assert array(f"{P}Ai2:VoltWF") == [], "inputs outside the block receive nothing"
    assert float(caget(f"{DIG}Dwell_RBV")) == 0.0005
    assert float(caget(f"{DIG}TotalTime_RBV")) == 0.1


def test_simulated_signal_has_its_mean_and_frequency(ioc):
    # Input 5 sees 0.25 (5 - 8) V + sin(2 pi 50 Hz t): 2000 points at 5 kHz hold 20 whole periods
    set_block(5, 1, 2000, 0.0002)
    acquire_once()
    volts = array(f"{P}Ai5:VoltWF")
    assert len(volts) == 2000
    mean = sum(volts) / len(volts)
    assert abs(mean - (-0.75)) < 0.01
    rising = sum(1 for a, b in zip(volts, volts[1:]) if a < mean <= b)
    frequency = rising / (len(volts) * 0.0002)
    assert abs(frequency - 50) <= 2.5, frequency
    assert abs(max(volts) - mean - 1.0) < 0.01
    times = array(f"{DIG}TimeWF")
    assert len(times) == 2000 and math.isclose(times[-1], 1999 * 0.0002, rel_tol=1e-6)


def updates(pv, seconds):
    """The first elements of each array a CA monitor of the record receives in that time."""
    proc = subprocess.Popen([f"{CA_TOOLS}/camonitor", "-#", "3", pv], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    time.sleep(seconds)
    proc.terminate()
    out, _ = proc.communicate(timeout=10)
    return [line.split()[-3:] for line in out.splitlines() if line.strip() and "UDF" not in line]


def test_continuous_acquisition_with_auto_restart(ioc):
    # 16 inputs at the board's aggregate 250000 samples/s: 1000 points each take 64 ms
    set_block(0, 16, 1000, 0.000064, AutoRestart="Yes")
    caput(f"{DIG}Run", "Run")
    arrays = updates(f"{P}Ai15:VoltWF", 3.0)
    assert len(arrays) >= 10, arrays
    assert len(set(tuple(a) for a in arrays)) >= 5, "fresh arrays, not the same one again"
    assert caget(f"{DIG}Run") == "Run"
    assert float(caget(f"{DIG}Dwell_RBV")) == 0.000064
    caput(f"{DIG}AutoRestart", "No")
    caput(f"{DIG}Run", "Stop")
    wait_until(f"{DIG}Run", lambda v: v == "Stop")
    time.sleep(0.3)
    assert caget(f"{DIG}Run") == "Stop"


def test_scan_paced_by_the_pulse_train_as_external_clock(ioc):
    # At 1 point per second the internal clock would take 100 s; the pulse train gives 1 kHz
    set_block(0, 1, 100, 1.0, ExtClock="External")
    caput(f"{DIG}Run", "Run")
    time.sleep(0.5)
    assert caget(f"{DIG}Run") == "Run"
    assert int(caget(f"{DIG}CurrentPoint_RBV")) <= 1, "no clock edges yet"
    pulse_train(0.001, 0)
    wait_until(f"{DIG}Run", lambda v: v == "Stop", timeout=3.0)
    assert len(array(f"{P}Ai0:VoltWF")) == 100


def test_scan_started_by_the_external_trigger(ioc):
    caput(f"{P}TriggerMode", "Rising edge")
    set_block(0, 1, 100, 0.001, ExtTrigger="External")
    caput(f"{DIG}Run", "Run")
    time.sleep(0.5)
    assert caget(f"{DIG}Run") == "Run"
    assert int(caget(f"{DIG}CurrentPoint_RBV")) <= 1, "waiting for the trigger"
    pulse_train(0.01, 1)
    wait_until(f"{DIG}Run", lambda v: v == "Stop", timeout=3.0)
    assert int(caget(f"{DIG}CurrentPoint_RBV")) == 100
    assert len(array(f"{P}Ai0:VoltWF")) == 100
