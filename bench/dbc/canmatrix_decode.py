#!/usr/bin/python3
"""Decodes the frames bench_dbc wrote through canmatrix and prints the time per signal.

Usage: canmatrix_decode.py FILE.dbc FRAMES   (FRAMES: "NAME HEXDATA" lines)
Prints: "frames N signals M ns_per_signal X"
"""
import logging
import sys
import time

logging.disable(logging.CRITICAL)
import canmatrix.formats  # noqa: E402


def main():
    db = canmatrix.formats.loadp_flat(sys.argv[1])
    by_name = {f.name: f for f in db.frames}
    frames = []
    with open(sys.argv[2]) as f:
        for line in f:
            name, data = line.split()
            frames.append((by_name[name], bytes.fromhex(data)))
    signals = 0
    start = time.process_time_ns()  # CPU time, as the other side measures
    for frame, data in frames:
        decoded = frame.decode(data)
        for d in decoded.values():
            d.phys_value  # the scaled value, as the other side computes it
        signals += len(decoded)
    elapsed = time.process_time_ns() - start
    print("frames %d signals %d ns_per_signal %.1f" % (len(frames), signals, elapsed / max(signals, 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
