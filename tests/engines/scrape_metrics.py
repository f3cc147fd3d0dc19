#!/usr/bin/env python3
"""Scrapes node_exporter back to back and checks every scrape: the textfile collector read the
folder without error, and each expected pelorin series is there, labelled with the probed
server, with a value that fits the server's state.

Usage: scrape_metrics.py URL SERVER PORT up|down WAIT_LIMIT HOLD_SECONDS
Waits up to WAIT_LIMIT seconds for a scrape that shows the server up (or down), lets every
watch write once more (SETTLE_SECONDS), then scrapes for HOLD_SECONDS, each scrape showing
the same. Prints the first and last of those scrapes' lines; exits 1 naming the scrape and the
reasons when a check fails or a bound is hit.
"""

import datetime
import operator
import re
import sys
import time
import urllib.request

# The series the metrics file holds: name, labels beside server and port, and what its value
# must be while the server answers ("up") and after it stopped ("down"). Add a series here.
EXPECTED_SERIES = [
    ("pelorin_probe_success", {}, "== 1", "== 0"),
    ("pelorin_probe_duration_seconds", {}, "> 0", ">= 0"),
    ("pelorin_probe_last_reply_code", {}, "== 221", "== 0"),
    ("pelorin_probe_consecutive_failures", {}, "== 0", ">= 1"),
    ("pelorin_probe_last_run_timestamp_seconds", {}, "> 0", "> 0"),
    ("pelorin_probes_total", {"result": "ok"}, ">= 1", ">= 1"),
    ("pelorin_probes_total", {"result": "fail"}, ">= 0", ">= 1"),
]

# A watch at its smallest interval writes again within this, probe included.
SETTLE_SECONDS = 1.5
# One scrape of a folder with one file answers well within this.
SCRAPE_LIMIT = 5
# Between scrapes: still several scrapes for each replacement of the file, without taking a
# core from the other tests.
SCRAPE_PAUSE = 0.02

COMPARISONS = {"==": operator.eq, ">=": operator.ge, ">": operator.gt, "<=": operator.le}

SAMPLE = re.compile(r"^([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{(.*)\})? (\S+)$")
LABEL = re.compile(r'([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"')


def samples(text):
    """(name, labels, value) of every sample line."""
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        match = SAMPLE.match(line)
        if not match:
            continue
        labels = dict(LABEL.findall(match.group(2) or ""))
        yield match.group(1), labels, float(match.group(3)), line


def shown(found):
    """The scrape's pelorin and textfile lines, indented for the test log."""
    return "\n".join(
        "    " + line
        for name, _, _, line in found
        if name.startswith("pelorin_") or name.startswith("node_textfile_")
    )


def textfile_problems(found):
    errors = [value for name, _, value, _ in found if name == "node_textfile_scrape_error"]
    if errors != [0.0]:
        return [f"node_textfile_scrape_error is {errors or 'missing'}, not [0]"]
    return []


def series_problems(found, server, port, phase):
    problems = []
    for name, extra, up, down in EXPECTED_SERIES:
        wanted = {"server": server, "port": port, **extra}
        values = [v for n, labels, v, _ in found if n == name and labels == wanted]
        if len(values) != 1:
            problems.append(f"{name}{wanted}: {len(values)} samples, expected 1")
            continue
        operator_text, bound = (up if phase == "up" else down).split()
        if not COMPARISONS[operator_text](values[0], float(bound)):
            problems.append(f"{name}{wanted} = {values[0]:g}, expected {operator_text} {bound}")
    return problems


def log(text):
    now = datetime.datetime.now().strftime("%H:%M:%S.%f")[:-3]
    print(f"[{now} node_exporter] {text}", flush=True)


def fail(count, found, problems):
    log(f"FAIL: scrape {count}:")
    print(shown(found))
    for problem in problems:
        print("    problem: " + problem)
    sys.exit(1)


def main():
    url, server, port, phase = sys.argv[1:5]
    wait_limit, hold_seconds = float(sys.argv[5]), float(sys.argv[6])
    count = 0

    def scrape():
        nonlocal count
        try:
            with urllib.request.urlopen(url, timeout=SCRAPE_LIMIT) as answer:
                text = answer.read().decode("utf-8")
        except OSError as error:
            log(f"FAIL: scrape {count + 1} got no answer within the {SCRAPE_LIMIT} s bound: {error}")
            sys.exit(1)
        count += 1
        time.sleep(SCRAPE_PAUSE)
        found = list(samples(text))
        # Whatever the phase, node_exporter never fails to read the file.
        problems = textfile_problems(found)
        if problems:
            fail(count, found, problems)
        return found

    deadline = time.monotonic() + wait_limit
    while True:
        found = scrape()
        problems = series_problems(found, server, port, phase)
        if not problems:
            break
        if time.monotonic() > deadline:
            log(f"no scrape showed the server {phase} within the {wait_limit:g} s bound")
            fail(count, found, problems)
    log(f"first scrape with the server {phase} (scrape {count}):")
    print(shown(found))

    settled = time.monotonic() + SETTLE_SECONDS
    while time.monotonic() < settled:
        scrape()
    first = count + 1
    held = time.monotonic() + hold_seconds
    while time.monotonic() < held:
        found = scrape()
        problems = series_problems(found, server, port, phase)
        if problems:
            fail(count, found, problems)
    log(f"last scrape with the server {phase} (scrape {count}):")
    print(shown(found))
    log(f"scrapes 1 to {count} with node_textfile_scrape_error 0, {first} to {count} "
        f"showing the server {phase}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
