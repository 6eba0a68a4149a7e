#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""rlc-meter log --mqtt against a real broker.

A mosquitto of its own on free local ports, one plain listener and one TLS
listener, both asking for a password; certificates made here with openssl. A
subscriber with a lasting session reads everything under the prefix. Checked:
rows arrive once, in order, equal to the jsonl lines with the bench added; the
broker stopped for 5 s mid-run loses nothing; a wrong password, an untrusted
certificate and a bad address give their one line and exit status while the
recording goes on; the last will marks the bench offline when the process is
killed.

Skipped (status 77) when mosquitto is not installed (scripts/deps.sh).

usage: mqtt_publish_test.py RLC_METER WORK_DIR
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

SKIP = 77
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def make_certificates(work):
    """A CA, a broker certificate it signs for 127.0.0.1, and a CA that signed nothing."""
    def req(name, subject, *extra):
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", subject, "-keyout", f"{work}/{name}.key", "-out", f"{work}/{name}.pem",
             *extra])
    req("ca", "/CN=rlc test CA")
    req("other-ca", "/CN=someone else")
    run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
         "-keyout", f"{work}/broker.key", "-out", f"{work}/broker.csr"])
    with open(f"{work}/san.ext", "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run(["openssl", "x509", "-req", "-in", f"{work}/broker.csr", "-CA", f"{work}/ca.pem",
         "-CAkey", f"{work}/ca.key", "-CAcreateserial", "-days", "2",
         "-extfile", f"{work}/san.ext", "-out", f"{work}/broker.pem"])


class Broker:
    def __init__(self, work):
        self.work = work
        self.port = free_port()
        self.tls_port = free_port()
        run(["mosquitto_passwd", "-b", "-c", f"{work}/passwords", "bench", "s3cret"])
        self.conf = f"{work}/mosquitto.conf"
        with open(self.conf, "w") as f:
            # Run as root, mosquitto would switch to its own user, who cannot
            # read our files.
            f.write(f"""per_listener_settings false
user {"root" if os.getuid() == 0 else os.environ.get("USER", "nobody")}
allow_anonymous false
password_file {work}/passwords
persistence true
persistence_location {work}/
log_dest file {work}/broker.log
listener {self.port} 127.0.0.1
listener {self.tls_port} 127.0.0.1
cafile {work}/ca.pem
certfile {work}/broker.pem
keyfile {work}/broker.key
""")
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(["mosquitto", "-c", self.conf],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                return True
            except OSError:
                return False
        if not wait_for(listening, 10):
            raise RuntimeError("mosquitto did not start")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class Subscriber:
    """mosquitto_sub with a lasting session: what arrives while it reconnects waits for it."""

    def __init__(self, broker, work):
        self.path = f"{work}/received.txt"
        self.out = open(self.path, "w")
        self.proc = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "bench",
             "-P", "s3cret", "-q", "1", "-c", "-i", "rlc-test-subscriber", "-t", "lab/#",
             "-F", "%t %r %p"], stdout=self.out, stderr=subprocess.DEVNULL)
        # Subscribed once a message of our own comes back.
        probe = ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "bench",
                 "-P", "s3cret", "-q", "1", "-t", "lab/probe", "-m", "probe"]
        if not wait_for(lambda: subprocess.run(probe).returncode == 0 and
                        any(m[0] == "lab/probe" for m in self.messages()), 10):
            raise RuntimeError("the subscriber did not subscribe")

    def messages(self):
        """(topic, retained, payload) in the order received."""
        self.out.flush()
        out = []
        with open(self.path, encoding="utf-8") as f:
            for line in f:
                topic, retained, payload = line.rstrip("\n").split(" ", 2)
                out.append((topic, retained == "1", payload))
        return out

    def rows(self, bench):
        return [p for t, _, p in self.messages() if t == f"lab/{bench}/row"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def retained_status(broker, bench):
    r = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "bench",
                        "-P", "s3cret", "-t", f"lab/{bench}/status", "-C", "1", "-W", "3"],
                       capture_output=True, text=True)
    return r.stdout.strip()


def log_args(tool, broker, bench, *extra, tls=False):
    url = (f"mqtts://127.0.0.1:{broker.tls_port}/lab" if tls
           else f"mqtt://127.0.0.1:{broker.port}/lab")
    return [tool, "log", "--demo", "--format", "jsonl", "--mqtt", url, "--bench", bench,
            "--mqtt-user", "bench", *extra]


def env_with(password):
    return dict(os.environ, RLC_MQTT_PASSWORD=password)


def same_rows(lines, payloads, bench, what):
    """Every line arrived once, in order, as its object with the bench first."""
    check(len(payloads) == len(lines),
          f"{what}: {len(lines)} lines written, {len(payloads)} rows received")
    for line, payload in zip(lines, payloads):
        expected = {"bench": bench, **json.loads(line)}
        got = json.loads(payload)
        if got != expected or list(got)[0] != "bench":
            check(False, f"{what}: row differs from its line:\n  {payload}\n  {line}")
            return


def mqtt_lines(stderr):
    return [l for l in stderr.splitlines() if ": mqtt: " in l]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    missing = [t for t in ("mosquitto", "mosquitto_sub", "mosquitto_pub", "mosquitto_passwd",
                           "openssl") if not shutil.which(t) and
               not os.path.exists(f"/usr/sbin/{t}")]
    if missing:
        print("SKIP: not installed (scripts/deps.sh installs them):", " ".join(missing))
        return SKIP
    os.environ["PATH"] += ":/usr/sbin"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make_certificates(work)
    broker = Broker(work)
    broker.start()
    subscriber = Subscriber(broker, work)
    try:
        # Rows once, in order, equal to the jsonl lines.
        r = subprocess.run(log_args(tool, broker, "b1", "--count", "10"), capture_output=True,
                           text=True, env=env_with("s3cret"), timeout=60)
        check(r.returncode == 0, f"plain run: status {r.returncode}: {r.stderr}")
        lines = r.stdout.splitlines()
        check(len(lines) == 10, f"plain run: {len(lines)} lines")
        check(wait_for(lambda: len(subscriber.rows("b1")) >= 10, 10), "plain run: rows arrive")
        same_rows(lines, subscriber.rows("b1"), "b1", "plain run")
        statuses = [p for t, _, p in subscriber.messages() if t == "lab/b1/status"]
        check(statuses[:1] == ["online"] and statuses[-1:] == ["offline"],
              f"plain run: status online, then offline at the end: {statuses}")
        check(retained_status(broker, "b1") == "offline", "plain run: offline is retained")
        check("s3cret" not in r.stderr, "the password is never shown")

        # The broker stopped for 5 s mid-run: nothing lost, order kept.
        p = subprocess.Popen(log_args(tool, broker, "b2", "--count", "14"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=env_with("s3cret"))
        check(wait_for(lambda: len(subscriber.rows("b2")) >= 3, 20), "restart: first rows")
        broker.stop()
        time.sleep(5)
        broker.start()
        out, err = p.communicate(timeout=60)
        check(p.returncode == 0, f"restart: status {p.returncode}: {err}")
        check(any("lost the broker" in l for l in mqtt_lines(err)), f"restart: loss said: {err}")
        lines = out.splitlines()
        check(len(lines) == 14, f"restart: {len(lines)} lines")
        check(wait_for(lambda: len(subscriber.rows("b2")) >= 14, 15), "restart: rows arrive")
        same_rows(lines, subscriber.rows("b2"), "b2", "restart")

        # Refusals: one line, the recording goes on, the status says which.
        cases = [
            ("wrong password", log_args(tool, broker, "b3", "--count", "3"), "wrong",
             9, "refused the login of user bench"),
            ("untrusted certificate",
             log_args(tool, broker, "b4", "--count", "3", "--mqtt-ca", f"{work}/other-ca.pem",
                      tls=True), "s3cret", 10, "certificate verify failed"),
            ("bad address", [tool, "log", "--demo", "--format", "jsonl", "--count", "2",
                             "--mqtt", "mqtt://no-such-host.invalid/lab"], "", 8,
             "cannot reach the broker at no-such-host.invalid:1883"),
            ("nothing listening", [tool, "log", "--demo", "--format", "jsonl", "--count", "2",
                                   "--mqtt", f"mqtt://127.0.0.1:{free_port()}/lab"], "", 8,
             "cannot reach the broker at 127.0.0.1:"),
        ]
        for name, args, password, status, says in cases:
            r = subprocess.run(args, capture_output=True, text=True, env=env_with(password),
                               timeout=60)
            check(r.returncode == status, f"{name}: status {r.returncode}, not {status}: {r.stderr}")
            check(len(r.stdout.splitlines()) == int(args[args.index("--count") + 1]),
                  f"{name}: the recording goes on: {r.stdout!r}")
            said = [l for l in mqtt_lines(r.stderr) if says in l]
            check(len(said) == 1, f"{name}: one line saying {says!r}: {r.stderr}")
            check(password in ("", "s3cret") or password not in r.stderr,
                  f"{name}: the password is never shown")

        # A trusted certificate: the rows arrive over TLS.
        r = subprocess.run(log_args(tool, broker, "b5", "--count", "2", "--mqtt-ca",
                                    f"{work}/ca.pem", tls=True),
                           capture_output=True, text=True, env=env_with("s3cret"), timeout=60)
        check(r.returncode == 0, f"tls: status {r.returncode}: {r.stderr}")
        check(wait_for(lambda: len(subscriber.rows("b5")) >= 2, 10), "tls: rows arrive")

        # Killed: the broker says offline for it (the last will).
        p = subprocess.Popen(log_args(tool, broker, "b6", "--duration", "60"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=env_with("s3cret"))
        check(wait_for(lambda: len(subscriber.rows("b6")) >= 1, 20), "kill: a row first")
        check(retained_status(broker, "b6") == "online", "kill: online while running")
        p.send_signal(signal.SIGKILL)
        p.wait(10)
        check(wait_for(lambda: retained_status(broker, "b6") == "offline", 10),
              "kill: the last will marks the bench offline")
    finally:
        subscriber.stop()
        broker.stop()
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
