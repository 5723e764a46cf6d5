"""The program's start-up: the startup script, the pause, the console shell and the exit."""
import os
import subprocess
import time

import pytest

from conftest import plain_text

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.path.join(TOP, "bin", os.environ.get("EPICS_HOST_ARCH", "linux-x86_64"), "ketraDaqApp")


def run(args, console="", env=None, tmp_path=None):
    environment = dict(os.environ, **(env or {}))
    environment.pop("IOCSH_PS1", None)
    started = time.monotonic()
    done = subprocess.run([PROGRAM, *args], input=console, capture_output=True, text=True, timeout=30,
                          env=environment, cwd=tmp_path)
    done.stdout, done.stderr = plain_text(done.stdout), plain_text(done.stderr)
    return done, time.monotonic() - started


def script(tmp_path, name, lines):
    path = tmp_path / name
    path.write_text("".join(line + "\n" for line in lines))
    return str(path)


def test_script_then_console(tmp_path):
    path = script(tmp_path, "st.cmd", ["echo script ran", "epicsEnvShow IOCSH_STARTUP_SCRIPT"])
    done, elapsed = run([path, "ignored.cmd"], "echo console ran\n", tmp_path=tmp_path)
    out = done.stdout
    assert done.returncode == 0
    assert f"IOCSH_STARTUP_SCRIPT={path}" in out
    assert out.index("script ran") < out.index("epics> ") < out.index("console ran")
    assert "ignored" not in out + done.stderr
    assert elapsed >= 0.2, "the pause after the script"


def test_exit_in_script_ends_only_the_script(tmp_path):
    path = script(tmp_path, "st.cmd", ["echo before", "exit", "echo after"])
    done, _ = run([path], "echo console ran\n", tmp_path=tmp_path)
    assert done.returncode == 0
    assert "before" in done.stdout and "echo after" not in done.stdout
    assert "console ran" in done.stdout


def test_missing_script_then_prompt(tmp_path):
    done, _ = run([str(tmp_path / "nowhere.cmd")], "echo console ran\n", tmp_path=tmp_path)
    assert done.returncode == 0
    assert f"Can't open {tmp_path / 'nowhere.cmd'}: No such file or directory" in done.stderr
    assert "epics> " in done.stdout and "console ran" in done.stdout


def test_no_argument_prompts_at_once(tmp_path):
    done, _ = run([], "epicsEnvShow IOCSH_STARTUP_SCRIPT\n", env={"IOCSH_STARTUP_SCRIPT": "from-env"},
                        tmp_path=tmp_path)
    assert done.returncode == 0
    assert done.stdout.startswith("epics> ")
    assert "IOCSH_STARTUP_SCRIPT=from-env" in done.stdout


def test_end_of_input_runs_exit_handlers(tmp_path):
    # iocInit registers exit handlers that stop the IOC; reaching status 0 after them is the point.
    path = script(tmp_path, "st.cmd", [f'dbLoadDatabase("{TOP}/dbd/ketraDaqApp.dbd")',
                                       "ketraDaqApp_registerRecordDeviceDriver(pdbbase)", "iocInit"])
    done, _ = run([path], "", env={"EPICS_CAS_INTF_ADDR_LIST": "127.0.0.1",
                                         "EPICS_CA_AUTO_ADDR_LIST": "NO", "EPICS_CA_ADDR_LIST": "127.0.0.1"},
                        tmp_path=tmp_path)
    assert done.returncode == 0
    assert "iocRun: All initialization complete" in done.stdout + done.stderr


@pytest.mark.parametrize("typed, message", [
    ("ketraDaqApp_registerRecordDeviceDriver(pdbbase)", "pdbbase not present"),
    ("ketraDaqApp_registerRecordDeviceDriver", "pdbbase not present"),
])
def test_registration_before_definition(tmp_path, typed, message):
    done, _ = run([], typed + "\nvar\n", tmp_path=tmp_path)
    assert message in done.stdout + done.stderr
    assert "asCaDebug" not in done.stdout, "nothing registered"


@pytest.mark.parametrize("word", ["pdbbas", "1", "x0"])
def test_registration_with_a_wrong_word(tmp_path, word):
    path = script(tmp_path, "st.cmd", [f'dbLoadDatabase("{TOP}/dbd/ketraDaqApp.dbd")'])
    done, _ = run([path], f"ketraDaqApp_registerRecordDeviceDriver {word}\nvar\n", tmp_path=tmp_path)
    assert f"Expecting 'pdbbase' got '{word}'" in done.stdout + done.stderr
    assert "asCaDebug" not in done.stdout, "nothing registered"


@pytest.mark.parametrize("word", ["pdbbase", "0", "0x1", '""'])
def test_registration_accepts_the_handle_words(tmp_path, word):
    path = script(tmp_path, "st.cmd", [f'dbLoadDatabase("{TOP}/dbd/ketraDaqApp.dbd")',
                                       f"ketraDaqApp_registerRecordDeviceDriver {word}", "var"])
    done, _ = run([path], "", tmp_path=tmp_path)
    for name in ("asCaDebug", "dbRecordsOnceOnly", "dbBptNotMonotonic"):
        assert f"{name} = 0" in done.stdout


def test_records_need_the_registration_first(tmp_path):
    path = script(tmp_path, "st.cmd", [f'dbLoadDatabase("{TOP}/dbd/ketraDaqApp.dbd")',
                                       f'dbLoadRecords("{TOP}/ketraDaqApp/test/fixtures/softRecords.db", "P=x:")'])
    done, _ = run([path], "", tmp_path=tmp_path)
    out = done.stdout + done.stderr
    assert "*** Did you run x_RegisterRecordDeviceDriver(pdbbase) yet? ***" in out
    assert 'Can\'t create record "x:setpoint" of type "ao"' in out


def test_registration_brings_in_the_driver_and_asyn_commands(tmp_path):
    path = script(tmp_path, "st.cmd", [f'dbLoadDatabase("{TOP}/dbd/ketraDaqApp.dbd")',
                                       "ketraDaqApp_registerRecordDeviceDriver(pdbbase)"])
    done, _ = run([path], "help USB1608GConfig\nhelp asynSetTraceMask\nhelp asynInterposeEosConfig\n",
                  tmp_path=tmp_path)
    for command in ("USB1608GConfig", "asynSetTraceMask", "asynInterposeEosConfig"):
        assert f"\n{command} " in done.stdout, command
