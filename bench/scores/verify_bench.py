#!/usr/bin/env python3
"""Verifications per second per core, and the verification queue under a burst.

    verify_bench.py SERVER LEVELS_DIR SOURCE_DIR

Starts the score server (SQLite, in a temporary folder) once with one verifier, sends every shipped reference
design one after another under fresh player names and reports designs verified per second of one core, per
level too; then once with the default verifiers and a queue of 64, fires a burst of 200 designs at once and
reports how many were verified, how many were told to come back (503) and how long the burst took to drain.
"""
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
                                "--submissions-per-minute", "0", *args], stderr=log)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return process, port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("the server did not start")


def post(port, body):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    connection.request("POST", "/api/designs", json.dumps(body), {"Content-Type": "application/json"})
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


def design(level, player):
    with open(os.path.join(source, "assets", "levels", f"level{level:02d}.solution")) as f:
        text = f.read()
    return {"level": level, "player": player, "buildingTime": 100.0, "design": text}


with tempfile.TemporaryDirectory() as folder:
    process, port = start(folder, "--verify-workers", "1")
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

with tempfile.TemporaryDirectory() as folder:
    workers = os.cpu_count() or 2
    process, port = start(folder, "--verify-queue", "64")
    try:
        burst = [design(1 + i % 11, name(1000 + i)) for i in range(200)]
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(200) as pool:
            statuses = list(pool.map(lambda body: post(port, body), burst))
        took = time.monotonic() - started
    finally:
        process.terminate()
        process.wait()
    verified = statuses.count(200)
    busy = statuses.count(503)
    print(f"burst of 200 designs at once, {workers} verifiers, queue 64: {verified} verified, {busy} told to come "
          f"back (503 + Retry-After), others {len(statuses) - verified - busy}; drained in {took:.2f} s")
