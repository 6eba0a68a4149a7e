#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""rlc-meter log --ble against the Bluetooth daemon's stand-in.

The stand-in (tests/bluez/bluez_stand_in.py) runs on a private bus that the
tool takes for its system bus, with Qt's D-Bus back-end forced; its device
serves the frames of the tool's own simulated meter. Skipped (status 77) when
dbus-daemon or the Python D-Bus modules are missing.

usage: log_ble_test.py RLC_METER STAND_IN WORK_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import time

SKIPPED = 77
tool, stand_in_script, work = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
stand_in = subprocess.Popen([sys.executable, stand_in_script, tool, "--private-bus",
                             os.path.join(work, "bus")], stdout=subprocess.PIPE, text=True)
bus = None
for line in stand_in.stdout:
    line = line.strip()
    if line.startswith("skip: "):
        print(line)
        sys.exit(SKIPPED)
    if line.startswith("bus "):
        bus = line[4:]
    if line == "ready":
        break
if bus is None:
    sys.exit("the stand-in did not start")

import dbus  # noqa: E402 (the stand-in said the module is there)

control = dbus.Interface(dbus.bus.BusConnection(bus).get_object("org.bluez", "/rlc"),
                         "rlc.StandIn1")
env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus, BLUETOOTH_FORCE_DBUS_LE_VERSION="5.66",
           QT_LOGGING_RULES="qt.bluetooth*=false")


def start_log(*args):
    return subprocess.Popen([tool, "log", "--ble", "--format", "jsonl", "--lang", "en"] +
                            list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)


def run_log(*args, timeout=60):
    p = start_log(*args)
    out, err = p.communicate(timeout=timeout)
    return p.returncode, out.splitlines(), err


def calls():
    return [str(c) for c in control.Calls()]


def writes():
    return [(bytes(v).hex(), str(k)) for v, k in control.Writes()]


try:
    # Recording over the direct link: the lines, then the link dropped.
    control.Reset()
    status, lines, err = run_log("--count", "3")
    check(status == 0, "--count 3: status %d, %s" % (status, err))
    check(len(lines) == 3, "--count 3 gives 3 lines, not %d" % len(lines))
    check(all(json.loads(l)["display"] == "rlcd" for l in lines), "lines are frames")
    check("connected over Bluetooth LE" in err, "says it is connected: " + err)
    time.sleep(0.5)
    check("Device1.Disconnect" in calls(), "the link is dropped at the end: %s" % calls())
    # Woken a second after connecting, as over the adapter, in the radio's 8 bytes.
    check(any(v.startswith(("80", "c0")) and len(v) == 16 and k == "command"
              for v, k in writes()), "the meter is woken: %s" % writes())

    # Settings go out as the radio's command, without a response, and the
    # meter reports with them.
    control.Reset()
    status, lines, err = run_log("--set", "freq=1k", "--count", "2")
    check(status == 0, "--set: status %d, %s" % (status, err))
    settings = [v for v, k in writes() if k == "command" and not v.startswith(("80", "c0"))]
    check(len(settings) == 1 and len(settings[0]) == 16 and settings[0].endswith("0000"),
          "one settings command, in the radio's 8 bytes: %s" % writes())
    check(all(json.loads(l)["frequency_hz"] == 1000 for l in lines),
          "the meter obeys --set freq=1k: %s" % [json.loads(l)["frequency_hz"] for l in lines])

    # --ble-name picks the device of that name; an absent name is not found.
    control.Reset()
    control.SetName("LAB-METER")
    status, lines, err = run_log("--ble-name", "LAB-METER", "--count", "1")
    check(status == 0 and len(lines) == 1, "--ble-name LAB-METER: %d %s" % (status, err))
    control.Reset()
    status, lines, err = run_log("--ble-name", "OTHER", "--no-reconnect")
    check(status == 7, "an absent name ends with 7 under --no-reconnect, not %d" % status)
    check('no Bluetooth LE device named "OTHER" found' in err, err)

    # The meter goes out of reach mid-run: the link comes back by itself and
    # recording goes on; with --no-reconnect the run ends with 7.
    control.Reset()
    p = start_log("--count", "4")
    first = p.stdout.readline()
    control.Vanish()
    time.sleep(1.5)
    control.ComeBack()
    out, err = p.communicate(timeout=60)
    check(p.returncode == 0, "reconnect: status %d, %s" % (p.returncode, err))
    check(first and len(out.splitlines()) == 3, "4 lines across the outage")
    check("link lost; searching for the meter again" in err, err)
    check(calls().count("Device1.Connect") == 2, "connected twice: %s" % calls())

    control.Reset()
    p = start_log("--no-reconnect")
    p.stdout.readline()
    control.Vanish()
    out, err = p.communicate(timeout=60)
    check(p.returncode == 7, "--no-reconnect: status %d" % p.returncode)
    check("the link to the meter was lost" in err, err)

    # A device that carries no meter data is let go and searched for again.
    control.Reset()
    control.SetFault("notify-refused", True)
    status, lines, err = run_log("--no-reconnect")
    check(status == 7 and "the meter refused notifications" in err,
          "notifications refused: %d %s" % (status, err))

    # Wrong usage.
    for args in (["--port", "/dev/null"], ["--demo"]):
        status, _, err = run_log(*args)
        check(status == 2 and "--ble excludes --demo and --port" in err, "%s: %s" % (args, err))
    p = subprocess.run([tool, "log", "--ble-name", "X"], capture_output=True, text=True, env=env)
    check(p.returncode == 2 and "--ble-name needs --ble" in p.stderr, p.stderr)
finally:
    stand_in.terminate()
    stand_in.wait()

# No Bluetooth service at all: status 3, said in words.
no_bus = dict(env, DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(work, "nothing"))
p = subprocess.run([tool, "log", "--ble"], capture_output=True, text=True, env=no_bus, timeout=60)
check(p.returncode == 3, "no radio: status %d" % p.returncode)
check("no Bluetooth LE radio, or the Bluetooth service is not running" in p.stderr, p.stderr)

if failures:
    sys.exit("%d failed" % len(failures))
print("log --ble: all passed")
