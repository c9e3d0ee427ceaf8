#!/usr/bin/env python3
"""Verifications per second per core, the heaviest design's processor time, and the verifier under bursts.

    verify_bench.py SERVER LEVELS_DIR SOURCE_DIR

Starts the score server (SQLite, in a temporary folder) once with one verifier, sends every shipped reference
design one after another under fresh player names and reports designs verified per second of one core, per
level too; runs the heaviest design we know (it neither wins nor loses for the level's whole minute) as the
verifier's child does and reports its processor time; then, behind a pretend balancer so that each sender has an
address of its own, fires a burst of 200 designs from 200 addresses at once (how many were verified, told to
come back, how long it took), and a burst of heavy designs from one address while another address sends a
reference design (how long that honest player waited).
"""
import hashlib
import concurrent.futures
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

server, levels, source = sys.argv[1:4]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(folder, *args):
    port = free_port()
    secret = os.path.join(folder, "secret")
    with open(secret, "w") as f:
        f.write("5b0c1d2e3f\n")
    log = open(os.path.join(folder, "log"), "w")
    process = subprocess.Popen([server, "--secret-file", secret, "--listen", f"127.0.0.1:{port}",
                                "--db", "sqlite:" + os.path.join(folder, "scores.db"), "--levels", levels,
                                "--submissions-per-minute", "0", "--behind-proxy", *args], stderr=log)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return process, port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("the server did not start")


def post(port, body, address="192.0.2.1"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    connection.request("POST", "/api/designs", json.dumps(body),
                       {"Content-Type": "application/json", "X-Forwarded-For": address})
    answer = connection.getresponse()
    answer.read()
    return answer.status


def name(number):
    """A player name in the table's alphabet (letters only) for a number."""
    letters = ""
    while True:
        letters = chr(ord("a") + number % 26) + letters
        number //= 26
        if number == 0:
            return "Bench " + letters


def design(level, player, path=None, building_time=100.0):
    with open(path or os.path.join(source, "assets", "levels", f"level{level:02d}.solution")) as f:
        text = f.read()
    key = hashlib.md5(player.encode()).hexdigest()
    return {"level": level, "player": player, "buildingTime": building_time, "design": text, "playerKey": key}


HEAVY = os.path.join(source, "tests", "server", "designs", "level07.heavy")


def child_cpu_seconds(level_file, level, path):
    """Processor seconds of one verifying child, started as the server starts it."""
    with open(path, "rb") as f:
        text = f.read()
    before = os.times()
    subprocess.run([server, "--verify-design", level_file, str(level), "100", str(os.getpid()), "3600", "4096"],
                   input=text, stdout=subprocess.DEVNULL, check=True)
    after = os.times()
    return (after.children_user - before.children_user) + (after.children_system - before.children_system)


with tempfile.TemporaryDirectory() as folder:
    process, port = start(folder, "--verify-workers", "1", "--designs-per-address", "0")
    try:
        per_level = {}
        rounds = 3
        started = time.monotonic()
        for r in range(rounds):
            for level in range(1, 12):
                t = time.monotonic()
                status = post(port, design(level, name(r)))
                assert status == 200, status
                per_level.setdefault(level, []).append(time.monotonic() - t)
        took = time.monotonic() - started
    finally:
        process.terminate()
        process.wait()
    count = rounds * 11
    print(f"one verifier: {count} designs in {took:.2f} s = {count / took:.1f} verifications per second per core")
    for level, times in sorted(per_level.items()):
        print(f"  level {level:2d}: {min(times) * 1000:7.1f} ms per verification (best of {rounds})")

heavy = min(child_cpu_seconds(os.path.join(levels, "level07.lvl"), 7, HEAVY) for _ in range(3))
reference = min(child_cpu_seconds(os.path.join(levels, "level07.lvl"), 7,
                                  os.path.join(source, "assets", "levels", "level07.solution")) for _ in range(3))
print(f"heaviest design (level 7, 2400 steps): {heavy:.2f} s of processor time; level 7's reference {reference:.2f} s")

with tempfile.TemporaryDirectory() as folder:
    workers = os.cpu_count() or 2
    process, port = start(folder, "--verify-queue", "64")
    try:
        burst = [design(1 + i % 11, name(1000 + i)) for i in range(200)]
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(200) as pool:
            statuses = list(pool.map(lambda i: post(port, burst[i], f"198.18.{i // 250}.{i % 250 + 1}"),
                                     range(len(burst))))
        took = time.monotonic() - started
    finally:
        process.terminate()
        process.wait()
    verified = statuses.count(200)
    busy = statuses.count(503)
    print(f"burst of 200 designs from 200 addresses at once, {workers} verifiers, queue 64: {verified} verified, "
          f"{busy} told to come back (503 + Retry-After), others {len(statuses) - verified - busy}; "
          f"drained in {took:.2f} s")

with tempfile.TemporaryDirectory() as folder:
    process, port = start(folder, "--designs-per-address", "0")
    try:
        heavies = [design(7, "Burst", HEAVY, 100.0 + i) for i in range(30)]
        with concurrent.futures.ThreadPoolExecutor(31) as pool:
            futures = [pool.submit(post, port, body, "203.0.113.7") for body in heavies]
            time.sleep(0.5)
            started = time.monotonic()
            status = post(port, design(1, "Honest"), "198.51.100.2")
            waited = time.monotonic() - started
            statuses = [f.result() for f in futures]
    finally:
        process.terminate()
        process.wait()
    print(f"30 heavy designs at once from one address: {statuses.count(422)} run, {statuses.count(429)} told to "
          f"come back (429); another address's reference design answered {status} after {waited:.2f} s")
