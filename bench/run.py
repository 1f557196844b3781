"""Measures tsw against the bare relay, in turn, and prints medians. Started by scripts/bench."""

import argparse
import collections
import contextlib
import os
import pathlib
import statistics
import subprocess
import time

TOP = pathlib.Path(__file__).resolve().parent.parent
BUILD = TOP / "build/release"
CORES = sorted(os.sched_getaffinity(0))
LOAD_CORES, OTHER_CORES = CORES[:2], CORES[2:] or CORES

IN_FLIGHT = 256
BURST = 1000
NONE, TRACE = 0, 6
UNTRANSLATED, TRANSLATED = "10.0.0.2", "198.51.100.1"

figures = collections.defaultdict(list)
faults = collections.Counter()


def start(cores, program, *arguments, **streams):
    return subprocess.Popen(["taskset", "-c", ",".join(map(str, cores)), BUILD / program,
                             *map(str, arguments)], text=True, **streams)


def output_of(process):
    output, _ = process.communicate()
    if process.returncode != 0:
        raise SystemExit(f"{process.args[3]} failed")
    return [float(word) for word in output.split()]


def tables(*arguments):
    return output_of(start(OTHER_CORES, "bench/tables", *arguments, stdout=subprocess.PIPE))


def start_load(seconds, in_flight=IN_FLIGHT, source=TRANSLATED):
    return start(LOAD_CORES, "bench/load", "veth3", "veth5", source, in_flight, seconds,
                 stdout=subprocess.PIPE)


def finish_load(process, subject="tsw"):
    rate, delay, lost, reordered = output_of(process)
    faults[subject] += int(lost + reordered)
    return rate, delay


@contextlib.contextmanager
def running(program, *arguments):
    process = start(OTHER_CORES, program, *arguments, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    try:
        yield process
    finally:
        process.kill()
        process.wait()


@contextlib.contextmanager
def switch(*arguments):
    with running("tsw", *arguments) as process:
        while subprocess.run([BUILD / "examples/controller", "fill"],
                             stderr=subprocess.DEVNULL).returncode != 0:
            if process.poll() is not None:
                raise SystemExit("tsw did not start")
        tables("level", NONE)
        yield process


def one_round(seconds):
    def rate():
        return finish_load(start_load(seconds))[0]

    with running("bench/relay", "veth2", "veth4"):
        figures["relay rate"].append(
            finish_load(start_load(seconds, IN_FLIGHT, UNTRANSLATED), "relay")[0])
        figures["relay delay"].append(
            finish_load(start_load(seconds, 1, UNTRANSLATED), "relay")[1])

    with switch("--no-pcap"):
        figures["rate"].append(rate())
        figures["delay"].append(finish_load(start_load(seconds, 1))[1])
        finish_load(start_load(0, BURST))
        figures["fill idle"] += tables("time")
        load = start_load(max(seconds, 1))
        time.sleep(0.2)  # For the load to get going.
        figures["fill loaded"] += tables("time")
        finish_load(load)
        tables("level", TRACE)
        figures["rate at TRACE"].append(rate())
        tables("level", NONE)
        tables("full")
        figures["rate full"].append(rate())

    with switch():
        figures["rate captured"].append(rate())


def memory_mib(process, field):
    for line in open(f"/proc/{process.pid}/status"):
        if line.startswith(field):
            return int(line.split()[1]) / 1024


def processor_seconds(process):
    """By thread name."""
    seconds = collections.Counter()
    for task in pathlib.Path(f"/proc/{process.pid}/task").iterdir():
        with contextlib.suppress(OSError):  # The thread of a closed connection may just have ended.
            name = (task / "comm").read_text().strip()
            seconds[name] += int((task / "schedstat").read_text().split()[0]) / 1e9
    return seconds


def soak(seconds):
    """Rows for memory over a long load, and for the idle switch afterwards."""
    with switch("--no-pcap") as process:
        tables("full")
        finish_load(start_load(seconds / 10))
        before = memory_mib(process, "VmRSS")
        finish_load(start_load(seconds))
        growth = memory_mib(process, "VmRSS") - before
        peak = memory_mib(process, "VmHWM")

        idle = seconds / 10
        at_start = processor_seconds(process)
        time.sleep(idle)
        used = processor_seconds(process) - at_start
    monitor = used.pop("port-monitor", 0)
    return [
        ("peak memory, eight ports and full tables", f"{peak:.1f} MiB", ""),
        (f"growth over {seconds:g} s of load", f"{growth:.2f} MiB", ""),
        ("idle, the port monitor", f"{monitor / idle:.1%} of a core", ""),
        ("idle, all other threads", f"{sum(used.values()) / idle:.2%} of a core", ""),
    ]


def row(label, figure, form, yardstick=None):
    """The ratio is the median of each round's own."""
    ratio = ""
    if yardstick:
        ratios = [ours / theirs for ours, theirs in zip(figures[figure], figures[yardstick])]
        ratio = f"{statistics.median(ratios):.2f} ({min(ratios):.2f} to {max(ratios):.2f})"
    return label, form.format(statistics.median(figures[figure])), ratio


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=2, help="of each measurement")
    parser.add_argument("--soak", type=float, default=60, help="seconds of load for the memory rows")
    options = parser.parse_args()

    subprocess.run([TOP / "scripts/veth"], check=True)
    for _ in range(options.rounds):
        one_round(options.seconds)
    soaked = soak(options.soak)

    rate, delay, fill = "{:,.0f} frames/s", "{:.1f} µs", "{:.0f} ms"
    rows = [
        ("figure", "median", "× the relay (range)"),
        ("---", "---", "---"),
        row("the relay's rate", "relay rate", rate),
        row("rate, no capture files", "rate", rate, "relay rate"),
        row("the same with every table full", "rate full", rate, "relay rate"),
        row("rate with capture files", "rate captured", rate, "relay rate"),
        row("rate at TRACE", "rate at TRACE", rate, "relay rate"),
        row("the relay's delay, one frame in flight", "relay delay", delay),
        row("delay, one frame in flight", "delay", delay, "relay delay"),
        (f"lost or reordered, also in bursts of {BURST:,}", f"{faults['tsw']} frames", ""),
        ("the same for the relay, without bursts", f"{faults['relay']} frames", ""),
        row("filling ipv4_lpm over RPC, idle", "fill idle", fill),
        row("the same under load", "fill loaded", fill),
        *soaked,
    ]
    for label, value, ratio in rows:
        print(f"| {label:<42} | {value:<18} | {ratio:<19} |")


main()
