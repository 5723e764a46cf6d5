"""The registration generator: tables in the definition's order, read from the definition's sources."""
import os
import re
import shutil
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
GENERATOR = os.path.join(TOP, "ketraDaqApp", "src", "dbdToRegistration.pl")
FIXTURES = os.path.join(HERE, "fixtures", "dbd")


def epics_base(*path):
    from conftest import EPICS_BASE
    return os.path.join(EPICS_BASE, *path)


def epics_base_dbd():
    return epics_base("dbd")


def generate(tmp_path, *dbd, top="/built/top"):
    out = tmp_path / "reg.cpp"
    done = subprocess.run(["perl", GENERATOR, "-I", FIXTURES, "-I", epics_base_dbd(), "-o", str(out),
                           "fixture_registerRecordDeviceDriver", top, *dbd],
                          capture_output=True, text=True)
    return done, out.read_text() if out.exists() else ""


def table(source, name):
    body = re.search(r"\b%s\[\d*\] = \{(.*?)\};" % name, source, re.S)
    return re.findall(r'"([^"]+)"', body.group(1)) if body else []


def calls(source):
    return re.findall(r"pvar_func_(\w+)\(\);", source)


def test_tables_keep_the_definition_order(tmp_path):
    done, source = generate(tmp_path, "order.dbd")
    assert done.returncode == 0, done.stderr
    assert table(source, "recordTypeNames") == ["bo", "ai"]
    # grouped by record type, in record-type order; within a group in declaration order
    assert table(source, "deviceSupportNames") == ["devBoSoftRaw", "devBoSoft", "devAiSoft", "devAiSoftRaw"]
    assert table(source, "driverSupportNames") == ["drvZ", "drvA"]
    assert calls(source) == ["regLast", "regMiddle", "regFirst"]
    variables = re.findall(r'\{"(\w+)", (iocshArg\w+),', source)
    assert variables[-3:] == [("zeta", "iocshArgInt"), ("alpha", "iocshArgInt"), ("mu", "iocshArgDouble")]


def test_link_types_functions_and_record_type_declarations(tmp_path):
    # what a site's support module may declare besides base's record types
    site = tmp_path / "site.dbd"
    site.write_text('include "order.dbd"\n'
                    'recordtype(lsi) {\n}\n'
                    'device(lsi,INST_IO,devLsiSite,"site")\n'
                    'link(calc, lnkCalcIf)\nlink(const, lnkConstIf)\nlink(calc, lnkCalcIf)\n'
                    'function(siteFunction)\nregistrar(regSite)\n')
    done, source = generate(tmp_path, str(site))
    assert done.returncode == 0, done.stderr
    # a record type without fields is a declaration: its device supports only are registered
    assert table(source, "recordTypeNames") == ["bo", "ai"]
    assert table(source, "deviceSupportNames")[-1] == "devLsiSite"
    assert re.search(r"jlifsl\[2\] = \{\s*pvar_jlif_lnkCalcIf,\s*pvar_jlif_lnkConstIf\s*\};", source)
    assert "epicsShareExtern jlif *pvar_jlif_lnkCalcIf;" in source
    assert "epicsShareExtern reg_func pvar_func_register_func_siteFunction;" in source
    # links after the drivers, functions after the registrars
    assert source.index("registerDrivers(") < source.index("registerJLinks(pbase, 2, jlifsl);") < \
        source.index("pvar_func_regLast();")
    assert calls(source) == ["regLast", "regMiddle", "regFirst", "regSite", "register_func_siteFunction"]


def test_built_top_and_messages(tmp_path):
    done, source = generate(tmp_path, "order.dbd", top='/odd "top"\\dir')
    assert done.returncode == 0, done.stderr
    assert 'builtTop[] = "/odd \\"top\\"\\\\dir";' in source
    assert '"Warning: IOC is booting with TOP = \\"%s\\"\\n"\n               "          but was built with TOP = \\"%s\\"\\n"' in source
    assert 'printf("pdbbase is NULL; you must load a DBD file first.\\n");\n        return -1;' in source


@pytest.mark.parametrize("text, message", [
    ('include "absent.dbd"\n', "can't find 'absent.dbd'"),
    ('device(nosuch,CONSTANT,devX,"X")\n', "device support for undeclared record type 'nosuch'"),
    ('variable(s,string)\n', "only int and double are supported"),
    ('recordtype(x) {\n', "unbalanced braces"),
])
def test_bad_definitions_are_refused(tmp_path, text, message):
    bad = tmp_path / "bad.dbd"
    bad.write_text(text)
    done, source = generate(tmp_path, str(bad))
    assert done.returncode != 0 and message in done.stderr
    assert source == "", "no partial output"


SHARE_MACROS = re.compile(r"\bepicsShare(Extern|Def|Class|Func|API)\b")
SHARE_INCLUDE = re.compile(r'#(\s*)include\s*[<"]shareLib\.h[>"]')


def headers_without_share_lib(dest):
    """Base's headers as bases from 7.0.6 on have them: none includes shareLib.h, each library's
    headers use macros of their own (renamed here), and shareLib.h is there for those who include it."""
    shutil.copytree(epics_base("include"), dest)
    for folder, _, names in os.walk(dest):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, errors="surrogateescape") as f:
                text = f.read()
            if name != "shareLib.h" and (SHARE_INCLUDE.search(text) or SHARE_MACROS.search(text)):
                text = SHARE_INCLUDE.sub(r'#\1include "baseShareLib.h"', text)
                with open(path, "w", errors="surrogateescape") as f:
                    f.write(SHARE_MACROS.sub(r"base_\g<0>", text))
    with open(os.path.join(dest, "shareLib.h")) as f:
        own = SHARE_MACROS.sub(r"base_\g<0>", f.read())
    with open(os.path.join(dest, "baseShareLib.h"), "w") as f:
        f.write(own)
    return ["-I" + os.path.join(dest, *sub) for sub in ((), ("os", "Linux"), ("compiler", "gcc"))]


def test_generated_source_includes_what_it_uses(tmp_path):
    done, source = generate(tmp_path, "order.dbd")
    assert done.returncode == 0, done.stderr
    includes = headers_without_share_lib(str(tmp_path / "include"))

    def syntax_check(path):
        return subprocess.run(["g++", "-fsyntax-only", *includes, str(path)], capture_output=True, text=True)

    built = syntax_check(tmp_path / "reg.cpp")
    assert built.returncode == 0, built.stderr
    # the check itself: without its own include the source fails on these headers
    without = tmp_path / "without.cpp"
    without.write_text(source.replace('#include "shareLib.h"', ""))
    built = syntax_check(without)
    assert built.returncode != 0 and re.search(r"epicsShareExtern\W+does not name a type", built.stderr)
