#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the Bluetooth daemon (BlueZ 5) on a private system bus.

It offers what Qt Bluetooth's D-Bus back-end uses to find and talk to a
low-energy device, and nothing more: one powered adapter (/org/bluez/hci0),
one device that advertises the meter's name, and on it the meter's service
(0xFFE0) with its data characteristic (0xFFE1) and that characteristic's client
configuration descriptor (0x2902). Frames come from the simulated meter
(`rlc-meter simulate` on a pseudo-terminal); a value written to the
characteristic goes to that meter, so a settings command changes what is
reported.

How Qt 6.4 on Linux reaches the radio (seen against this stand-in):
- The back-end is picked once per process from the daemon's version: the
  environment variable BLUETOOTH_FORCE_DBUS_LE_VERSION wins; otherwise the
  executable of the process that owns "org.bluez" is run with --version, and
  without an answer Qt falls back to raw HCI sockets (version 4) or no LE at
  all. 5.42 or later selects the D-Bus central, so the tests set the variable.
  The system bus is DBUS_SYSTEM_BUS_ADDRESS, read once on first use.
- The discovery agent: ObjectManager.GetManagedObjects on "/" (also the check
  that BlueZ 5 runs at all), the adapter's Powered property,
  Adapter1.SetDiscoveryFilter and StartDiscovery, GetManagedObjects again for
  devices already known, then InterfacesAdded. The name it reports is the
  Device1 Alias at that moment; a later Name/Alias change is not passed on
  (only RSSI, ManufacturerData and ServiceData changes are). stop() is
  Adapter1.StopDiscovery.
- The controller: GetManagedObjects to find the device's object by address,
  Device1.Connect, and "connected" only once ServicesResolved turns true; a
  failed Connect, Connected turning false or the Device1 interface being
  removed ends the link. Services are the GattService1 objects below the
  device path (GetManagedObjects once more).
- A service's details: its GattCharacteristic1 and GattDescriptor1 objects,
  ReadValue on the readable characteristics and on every descriptor; writing
  0100/0200 to the client configuration descriptor is StartNotify (0000 is
  StopNotify), and notifications are PropertiesChanged of the
  characteristic's Value. WriteValue carries {"type": "command"} for a write
  without response and {"type": "request"} for one with.
- Disconnecting is Device1.Disconnect.

Run:  bluez_stand_in.py RLC_METER [--private-bus DIR]
With --private-bus it starts a bus of its own (socket and configuration in DIR)
and prints "bus ADDRESS" first; otherwise it joins DBUS_SYSTEM_BUS_ADDRESS.
"ready" follows once org.bluez can be called; "skip: WHY" and status 77 when
dbus-daemon or the Python D-Bus modules are missing. SIGTERM ends it and its
bus. The test drives it through the interface rlc.StandIn1 on /rlc (see the
methods of Control below).
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIPPED = 77  # the exit status that tells the caller to skip, not fail
try:
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
except ImportError as e:
    print("skip: python3-dbus and python3-gi are needed (%s); scripts/deps.sh installs them" % e,
          flush=True)
    sys.exit(SKIPPED)

BUS_NAME = "org.bluez"
OM = "org.freedesktop.DBus.ObjectManager"
PROPS = "org.freedesktop.DBus.Properties"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"
SERVICE = "org.bluez.GattService1"
CHAR = "org.bluez.GattCharacteristic1"
DESC = "org.bluez.GattDescriptor1"
CONTROL = "rlc.StandIn1"

METER_SERVICE = "0000ffe0-0000-1000-8000-00805f9b34fb"
METER_CHAR = "0000ffe1-0000-1000-8000-00805f9b34fb"
OTHER_CHAR = "0000ffe2-0000-1000-8000-00805f9b34fb"
CCC = "00002902-0000-1000-8000-00805f9b34fb"

FRAME_SIZE = 18
BLE_COMMAND_SIZE = 8
ADAPTER_COMMAND_SIZE = 6

ADAPTER_PATH = "/org/bluez/hci0"
ADAPTER_ADDRESS = "00:1A:7D:DA:71:13"
DEVICE_ADDRESS = "C8:FD:19:4A:20:5B"
DEVICE_PATH = ADAPTER_PATH + "/dev_" + DEVICE_ADDRESS.replace(":", "_")

# Faults the test can switch on (Control.SetFault).
FAULTS = {
    "refuse-connect",    # Device1.Connect fails
    "silent-connect",    # Device1.Connect succeeds, services never resolve
    "no-characteristic",  # the meter's service without its data characteristic
    "notify-refused",    # StartNotify fails
    "write-error",       # WriteValue fails
    "late-name",         # found without a name, the name follows a moment later
    "write-request-only",  # the characteristic takes writes with a response only
}

trace = []  # the calls the client made, in order ("Interface.Method")


def log(text):
    sys.stderr.write("bluez-stand-in: %s\n" % text)
    sys.stderr.flush()


def called(name):
    trace.append(name)
    if os.environ.get("RLC_STAND_IN_TRACE"):
        log(name)


def bluez_error(name, text):
    return dbus.exceptions.DBusException(text, name="org.bluez.Error." + name)


class Meter:
    """The simulated meter on its pseudo-terminal, linked up at once."""

    def __init__(self, tool, on_frame, on_power):
        self.on_frame = on_frame
        self.on_power = on_power  # told True when the link to the meter is up, False when lost
        self.proc = subprocess.Popen([tool, "simulate", "--noise", "0"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        path = self.proc.stdout.readline().strip()
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.buffer = b""
        self.up = False
        GLib.io_add_watch(self.fd, GLib.IO_IN, self._readable)
        self._send(b"AT+CONNL")

    def _send(self, data):
        os.write(self.fd, data)

    def control(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def write_command(self, value):
        # The radio's command is the adapter's one with two zero bytes added.
        if self.up:
            self._send(bytes(value[:ADAPTER_COMMAND_SIZE]))

    def _readable(self, fd, condition):
        try:
            self.buffer += os.read(fd, 4096)
        except BlockingIOError:
            return True
        while self.buffer:
            if self.buffer.startswith(b"OK"):
                end = self.buffer.find(b"\r\n")
                line = self.buffer if end < 0 else self.buffer[:end]
                self.buffer = b"" if end < 0 else self.buffer[end + 2:]
                line = line.decode(errors="replace")
                if line == "OK+CONN":
                    self.up = True
                    self.on_power(True)
                elif line in ("OK+LOST", "OK+CONNF"):
                    # Switched off (or not yet back on): asked again until it answers.
                    if self.up:
                        self.on_power(False)
                    self.up = False
                    GLib.timeout_add(500, lambda: self._send(b"AT+CONNL") and False)
                continue
            if len(self.buffer) < FRAME_SIZE:
                break
            frame, self.buffer = self.buffer[:FRAME_SIZE], self.buffer[FRAME_SIZE:]
            self.on_frame(frame)
        return True

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Object(dbus.service.Object):
    """An object with properties on one interface and their change signals."""

    def __init__(self, bus, path, interface, props):
        super().__init__(bus, path)
        self.path = path
        self.interface = interface
        self.props = props

    def managed(self):
        return {self.interface: self.props}

    def set(self, **changes):
        self.props.update(changes)
        self.PropertiesChanged(self.interface, changes, [])

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != self.interface or name not in self.props:
            raise dbus.exceptions.DBusException("no property " + name,
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props if interface == self.interface else {}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        self.set(**{name: value})

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, bus, objects):
        super().__init__(bus, "/")
        self.objects = objects  # path -> Object, in the order they appeared

    @dbus.service.method(OM, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        called("ObjectManager.GetManagedObjects")
        return {path: obj.managed() for path, obj in self.objects.items()}

    @dbus.service.signal(OM, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OM, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass

    def add(self, obj):
        self.objects[obj.path] = obj
        self.InterfacesAdded(obj.path, obj.managed())

    def remove(self, obj):
        if self.objects.pop(obj.path, None) is None:
            return
        obj.remove_from_connection()
        self.InterfacesRemoved(obj.path, [obj.interface])


class Adapter(Object):
    def __init__(self, bus, world):
        super().__init__(bus, ADAPTER_PATH, ADAPTER, {
            "Address": ADAPTER_ADDRESS, "AddressType": "public", "Name": "stand-in",
            "Alias": "stand-in", "Class": dbus.UInt32(0), "Powered": True,
            "Discoverable": False, "Pairable": True, "Discovering": False,
            "UUIDs": dbus.Array([], signature="s"), "Modalias": "usb:v1D6Bp0246d0542"})
        self.world = world

    @dbus.service.method(ADAPTER)
    def StartDiscovery(self):
        called("Adapter1.StartDiscovery")
        if not self.props["Powered"]:
            raise bluez_error("NotReady", "Resource Not Ready")
        self.set(Discovering=True)
        self.world.discovery_started()

    @dbus.service.method(ADAPTER)
    def StopDiscovery(self):
        called("Adapter1.StopDiscovery")
        self.set(Discovering=False)

    @dbus.service.method(ADAPTER, in_signature="a{sv}")
    def SetDiscoveryFilter(self, _filter):
        called("Adapter1.SetDiscoveryFilter")

    @dbus.service.method(ADAPTER, out_signature="as")
    def GetDiscoveryFilters(self):
        return ["UUIDs", "RSSI", "Pathloss", "Transport", "DuplicateData"]

    @dbus.service.method(ADAPTER, in_signature="o")
    def RemoveDevice(self, path):
        called("Adapter1.RemoveDevice")
        self.world.forget(str(path))


class Device(Object):
    def __init__(self, bus, world, name, late_name):
        props = {
            "Address": DEVICE_ADDRESS, "AddressType": "public",
            "Alias": DEVICE_ADDRESS.replace(":", "-") if late_name else name,
            "Adapter": dbus.ObjectPath(ADAPTER_PATH), "Paired": False, "Trusted": False,
            "Blocked": False, "LegacyPairing": False, "Connected": False,
            "ServicesResolved": False, "RSSI": dbus.Int16(-60),
            "UUIDs": dbus.Array([METER_SERVICE], signature="s")}
        if not late_name:
            props["Name"] = name
        super().__init__(bus, DEVICE_PATH, DEVICE, props)
        self.world = world

    @dbus.service.method(DEVICE, async_callbacks=("ok", "fail"))
    def Connect(self, ok, fail):
        called("Device1.Connect")
        world = self.world
        if "refuse-connect" in world.faults:
            GLib.timeout_add(100, lambda: fail(bluez_error("Failed", "le-connection-abort-by-local")))
            return
        # Connected first, the services a moment later, as BlueZ does.
        def resolve():
            if world.device is self and "silent-connect" not in world.faults:
                world.add_services()
                self.set(ServicesResolved=True)
            return False
        self.set(Connected=True)
        ok()
        GLib.timeout_add(150, resolve)

    @dbus.service.method(DEVICE)
    def Disconnect(self):
        called("Device1.Disconnect")
        self.world.link_down()


class Characteristic(Object):
    def __init__(self, bus, world, path, service_path, uuid, flags):
        super().__init__(bus, path, CHAR, {
            "UUID": uuid, "Service": dbus.ObjectPath(service_path),
            "Value": dbus.Array([], signature="y"), "Notifying": False,
            "Flags": dbus.Array(flags, signature="s")})
        self.world = world

    @dbus.service.method(CHAR, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, _options):
        called("GattCharacteristic1.ReadValue")
        return self.props["Value"]

    @dbus.service.method(CHAR, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        kind = str(options.get("type", ""))
        called("GattCharacteristic1.WriteValue")
        if "write-error" in self.world.faults:
            raise bluez_error("Failed", "Operation failed with ATT error: 0x0e")
        self.world.written(bytes(value), kind)

    @dbus.service.method(CHAR)
    def StartNotify(self):
        called("GattCharacteristic1.StartNotify")
        if "notify-refused" in self.world.faults:
            raise bluez_error("NotPermitted", "Notify not permitted")
        self.set(Notifying=True)

    @dbus.service.method(CHAR)
    def StopNotify(self):
        called("GattCharacteristic1.StopNotify")
        self.set(Notifying=False)

    def notify(self, value):
        if self.props["Notifying"]:
            self.set(Value=dbus.Array(value, signature="y"))


class Descriptor(Object):
    def __init__(self, bus, path, char_path):
        super().__init__(bus, path, DESC, {
            "UUID": CCC, "Characteristic": dbus.ObjectPath(char_path),
            "Value": dbus.Array([0, 0], signature="y"),
            "Flags": dbus.Array(["read", "write"], signature="s")})

    @dbus.service.method(DESC, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, _options):
        called("GattDescriptor1.ReadValue")
        return self.props["Value"]

    @dbus.service.method(DESC, in_signature="aya{sv}")
    def WriteValue(self, _value, _options):
        # BlueZ keeps the client configuration to itself: StartNotify is the way.
        called("GattDescriptor1.WriteValue")
        raise bluez_error("NotPermitted", "Write not permitted")


class Service(Object):
    def __init__(self, bus, path, uuid):
        super().__init__(bus, path, SERVICE, {
            "UUID": uuid, "Primary": True, "Device": dbus.ObjectPath(DEVICE_PATH),
            "Includes": dbus.Array([], signature="o")})


class World:
    """The adapter, the device in reach (or not) and the link to it."""

    def __init__(self, bus, tool):
        self.bus = bus
        self.objects = {}
        self.root = Root(bus, self.objects)
        self.adapter = Adapter(bus, self)
        self.objects[ADAPTER_PATH] = self.adapter
        self.faults = set()
        self.name = "RU15D"
        self.in_reach = True
        self.device = None
        self.gatt = []  # service, characteristics, descriptor objects
        self.char = None
        self.writes = []
        self.meter = Meter(tool, self.frame, self.powered)

    def discovery_started(self):
        if self.in_reach and self.device is None:
            GLib.timeout_add(200, self.advertise)

    def advertise(self):
        if not self.in_reach or self.device is not None or not self.adapter.props["Discovering"]:
            return False
        late = "late-name" in self.faults
        self.device = Device(self.bus, self, self.name, late)
        self.root.add(self.device)
        if late:
            def named(device=self.device):
                if device is self.device:
                    device.set(Name=self.name, Alias=self.name)
                return False
            GLib.timeout_add(400, named)
        return False

    def add_services(self):
        if self.gatt:
            return
        service_path = DEVICE_PATH + "/service000c"
        char_path = service_path + "/char000d"
        self.gatt.append(Service(self.bus, service_path, METER_SERVICE))
        uuid = OTHER_CHAR if "no-characteristic" in self.faults else METER_CHAR
        flags = ["read", "write", "notify"]
        if "write-request-only" not in self.faults:
            flags.insert(1, "write-without-response")
        self.char = Characteristic(self.bus, self, char_path, service_path, uuid, flags)
        self.gatt.append(self.char)
        self.gatt.append(Descriptor(self.bus, char_path + "/desc000f", char_path))
        for obj in self.gatt:
            self.root.add(obj)

    def remove_services(self):
        for obj in reversed(self.gatt):
            self.root.remove(obj)
        self.gatt = []
        self.char = None

    def link_down(self):
        device = self.device
        if device is None:
            return
        if device.props["ServicesResolved"]:
            device.set(ServicesResolved=False)
        if device.props["Connected"]:
            device.set(Connected=False)
        self.remove_services()

    def forget(self, path):
        if self.device is not None and self.device.path == path:
            self.link_down()
            self.root.remove(self.device)
            self.device = None
            # Still advertising: a running discovery finds it again.
            if self.in_reach and self.adapter.props["Discovering"]:
                GLib.timeout_add(200, self.advertise)

    def powered(self, on):
        """The meter switched off drops its link and stops advertising."""
        if on:
            self.in_reach = True
            if self.adapter.props["Discovering"]:
                self.discovery_started()
        else:
            self.in_reach = False
            self.link_down()

    def frame(self, value):
        if self.char is not None and self.device is not None and self.device.props["Connected"]:
            self.char.notify(value)

    def written(self, value, kind):
        self.writes.append((value, kind))
        if len(value) == BLE_COMMAND_SIZE:
            self.meter.write_command(value)


class Control(dbus.service.Object):
    """What the test switches: faults, reach, and what it reads back."""

    def __init__(self, bus, world):
        super().__init__(bus, "/rlc")
        self.world = world

    @dbus.service.method(CONTROL, in_signature="sb")
    def SetFault(self, name, on):
        if name not in FAULTS:
            raise dbus.exceptions.DBusException("no fault " + name, name="rlc.Error.Unknown")
        (self.world.faults.add if on else self.world.faults.discard)(str(name))

    @dbus.service.method(CONTROL, in_signature="b")
    def SetPowered(self, on):
        """The adapter (the computer's radio) switched on or off."""
        self.world.adapter.set(Powered=bool(on))

    @dbus.service.method(CONTROL, in_signature="s")
    def SetName(self, name):
        self.world.name = str(name)

    @dbus.service.method(CONTROL)
    def Vanish(self):
        """The device goes out of reach: the link drops and its object goes."""
        world = self.world
        world.in_reach = False
        world.forget(DEVICE_PATH)

    @dbus.service.method(CONTROL)
    def ComeBack(self):
        world = self.world
        world.in_reach = True
        if world.adapter.props["Discovering"]:
            world.discovery_started()

    @dbus.service.method(CONTROL)
    def Reset(self):
        """Back to the start: no faults, nothing found, nothing written."""
        world = self.world
        world.faults.clear()
        world.name = "RU15D"
        world.in_reach = True
        world.forget(DEVICE_PATH)
        world.writes = []
        world.adapter.set(Discovering=False, Powered=True)
        if not world.meter.up:
            world.meter.control("on")
        trace.clear()

    @dbus.service.method(CONTROL, out_signature="a(ays)")
    def Writes(self):
        return [(dbus.ByteArray(v), k) for v, k in self.world.writes]

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return trace

    @dbus.service.method(CONTROL, in_signature="s")
    def MeterControl(self, line):
        """A control line for the simulated meter (part R=10k, off, ...)."""
        self.world.meter.control(str(line))


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_private_bus(folder):
    """A bus daemon of our own, as the system bus of this process and its children."""
    daemon = shutil.which("dbus-daemon")
    if daemon is None:
        print("skip: dbus-daemon is not installed; scripts/deps.sh installs it", flush=True)
        sys.exit(SKIPPED)
    os.makedirs(folder, exist_ok=True)
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG % os.path.join(folder, "system_bus_socket"))
    proc = subprocess.Popen([daemon, "--config-file=" + config, "--nofork", "--nopidfile",
                             "--print-address=1"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    address = proc.stdout.readline().strip()
    os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = address
    print("bus " + address, flush=True)
    return proc


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", help="rlc-meter, for its simulated meter")
    parser.add_argument("--private-bus", metavar="DIR")
    args = parser.parse_args()
    bus_daemon = start_private_bus(args.private_bus) if args.private_bus else None
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    world = World(bus, args.tool)
    Control(bus, world)
    # The name last: once it is taken, everything is there to be found.
    name = dbus.service.BusName(BUS_NAME, bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    print("ready", flush=True)
    try:
        loop.run()
    finally:
        world.meter.stop()
        del name
        if bus_daemon is not None:
            bus_daemon.terminate()
            bus_daemon.wait()


if __name__ == "__main__":
    main()
