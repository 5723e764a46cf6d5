"""Against a site's own asyn. The bundled framework stands in for it: built and installed in a directory
of its own, its definitions extended as a current asyn's are (device supports for base 7's record types
lsi, lso, printf, int64in and int64out, a link type, a function), and its scalar parameter reads writing 0
into the variable when they find no value, as asyn's do. A copy of this tree without the bundled framework
names it as ASYN in configure/RELEASE.local, builds unchanged, and passes its epicsUnitTest programs and
its own Channel Access tests there."""
import os
import shutil
import subprocess

import pytest

from conftest import EPICS_BASE, EXTERNAL_ASYN, SKIP_WITH_EXTERNAL_ASYN

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
FIXTURE = os.path.join(HERE, "fixtures", "siteAsyn")
ARCH = os.environ.get("EPICS_HOST_ARCH", "linux-x86_64")
TESTS = ["registrationTest", "USB1608GConstructionTest", "USB1608GSinglePointTest", "USB1608GWriteTest",
         "USB1608GPollerTest"]

pytestmark = SKIP_WITH_EXTERNAL_ASYN


def tree_files():
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=TOP, capture_output=True,
                            text=True, check=True)
    return [f for f in listed.stdout.splitlines() if os.path.isfile(os.path.join(TOP, f))]


def copy_tree(files, dest):
    for name in files:
        target = os.path.join(dest, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(TOP, name), target)


def make(*args, cwd):
    done = subprocess.run(["make", "-s", *args], cwd=cwd, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stdout[-4000:] + done.stderr[-4000:]
    return done.stdout


def zero_failed_reads(path):
    """As asyn's do, the scalar reads write 0 into the variable before they look for a value."""
    with open(path) as f:
        source = f.read()
    for read in ("getIntegerParam", "getUIntDigitalParam", "getDoubleParam"):
        body = '{\n    return reportedGet(*this, paramsOf(list), list, index, "%s",' % read
        assert source.count(body) == 1, read
        source = source.replace(body, body.replace("{\n", "{\n    *value = 0;\n"))
    with open(path, "w") as f:
        f.write(source)


def build_site_asyn(files, site):
    copy_tree([f for f in files if f.startswith(("configure/", "asyn/"))], site)
    with open(os.path.join(site, "configure", "RELEASE.local"), "w") as f:
        f.write(f"EPICS_BASE = {EPICS_BASE}\n")
    devEpics = os.path.join(site, "asyn", "devEpics")
    for name in ("siteSupport.c", "site.mk"):
        shutil.copy(os.path.join(FIXTURE, name), devEpics)
    with open(os.path.join(devEpics, "devEpics.dbd"), "a") as out, \
            open(os.path.join(FIXTURE, "devEpicsSite.dbd")) as extra:
        out.write(extra.read())
    zero_failed_reads(os.path.join(site, "asyn", "asynPortDriver", "asynPortDriverParams.cpp"))
    make(cwd=os.path.join(site, "configure"))
    make("-j4", cwd=os.path.join(site, "asyn", "lib"))


@pytest.fixture(scope="module")
def application(tmp_path_factory):
    """The tree built against the stand-in, without the bundled framework's sources"""
    root = tmp_path_factory.mktemp("siteAsyn")
    site, app = str(root / "asyn"), str(root / "app")
    files = tree_files()
    build_site_asyn(files, site)
    copy_tree([f for f in files if not f.startswith("asyn/")], app)
    with open(os.path.join(app, "configure", "RELEASE.local"), "w") as f:
        f.write(f"EPICS_BASE = {EPICS_BASE}\nASYN = {site}\n")
    make("-j4", cwd=app)
    return app


def test_registration_takes_what_the_site_asyn_declares(application):
    path = os.path.join(application, "ketraDaqApp", "src", "O." + ARCH, "ketraDaqApp_registerRecordDeviceDriver.cpp")
    with open(path) as f:
        source = f.read()
    for name in ('"lsi"', '"int64out"', '"siteLsi"', '"sitePrintf"', "pvar_jlif_lnkSiteIf",
                 "pvar_jlif_lnkCalcIf", "pvar_func_register_func_siteFunction();"):
        assert name in source


@pytest.mark.parametrize("program", TESTS)
def test_unit_tests_pass(application, program):
    directory = os.path.join(application, "ketraDaqApp", "test", "O." + ARCH)
    done = subprocess.run([os.path.join(directory, program)], cwd=directory, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0 and "\nnot ok" not in done.stdout, done.stdout[-4000:] + done.stderr[-4000:]


def test_channel_access_tests_pass(application):
    tests = os.path.join(application, "ketraDaqApp", "test")
    done = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider", "-rs", tests],
                          cwd=application, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stdout[-6000:] + done.stderr[-2000:]
    assert "failed" not in done.stdout
