"""Checks a signal table written by trellmon-convert against canmatrix: reads the DBC with
canmatrix and the log with python-can, decodes every frame, and compares the table row by row
(same frames, same signals, raw and physical values within 1e-9 relative, units and labels).
Usage: decode_canmatrix.py DBC LOG CSV. Prints what differs; exit status 1 when anything does."""
import csv
import math
import sys

import can
import canmatrix
import canmatrix.formats

dbc_path, log_path, csv_path = sys.argv[1:4]
db = canmatrix.formats.loadp_flat(dbc_path, dbcImportEncoding="utf8")


def find(msg):
    """The frame definition: exact identifier first, then J1939 parameter group."""
    for f in db.frames:
        if f.arbitration_id.id == msg.arbitration_id and bool(f.arbitration_id.extended) == msg.is_extended_id:
            return f
    if msg.is_extended_id:
        pgn = canmatrix.ArbitrationId(msg.arbitration_id, extended=True).pgn
        for f in db.frames:
            if f.is_j1939 and f.arbitration_id.pgn == pgn:
                return f
    return None


def decoded(frame, data):
    """Signals the frame's bytes hold whole: decoded once with the missing bytes zero and once
    with them all ones; a signal that reaches past the data differs between the two."""
    size = max(frame.size, 8)
    low = frame.decode(bytes(data) + bytes(size - len(data)))
    high = frame.decode(bytes(data) + b"\xff" * (size - len(data)))
    out = {}
    for name, d in low.items():
        h = high.get(name)
        if h is None or not same(d.raw_value, h.raw_value):
            continue
        out[name] = d
    # A multiplexed signal needs its multiplexer.
    muxers = [s.name for s in frame.signals if s.is_multiplexer]
    for s in frame.signals:
        if s.name in out and s.multiplex not in (None, "Multiplexor") and not all(m in out for m in muxers):
            del out[s.name]
    return out


def same(a, b):
    a, b = float(a), float(b)
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-300)


expected = []  # (time_us, channel, id, {signal: DecodedSignal}, frame)
for msg in can.LogReader(log_path):
    if msg.is_error_frame or getattr(msg, "is_fd", False):
        continue
    frame = find(msg)
    if frame is None or msg.is_remote_frame:
        continue
    channel = msg.channel
    if isinstance(channel, str) and channel.startswith("can"):
        channel = int(channel[3:])
    expected.append((round(msg.timestamp * 1e6), int(channel), msg.arbitration_id, decoded(frame, msg.data), frame))

with open(csv_path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
problems = []
if rows[0] != ["time", "channel", "id", "message", "signal", "raw", "value", "unit", "text"]:
    problems.append("header %r" % rows[0])
rows = rows[1:]


def key(row):
    sec, frac = row[0].split(".")
    us = int(sec) * 1000000 + (-int(frac) if sec.startswith("-") else int(frac))
    return (us, int(row[1]), int(row[2], 16))


checked = 0
pos = 0
for time_us, channel, ident, signals, frame in expected:
    group = []
    while pos < len(rows) and key(rows[pos]) == (time_us, channel, ident):
        group.append(rows[pos])
        pos += 1
    where = "frame at %d us id 0x%x" % (time_us, ident)
    got = {r[4]: r for r in group}
    if set(got) != set(signals):
        problems.append("%s: signals %s, canmatrix %s" % (where, sorted(got), sorted(signals)))
        continue
    for name, d in signals.items():
        r = got[name]
        if r[3] != frame.name:
            problems.append("%s: row %r" % (where, r))
        s = d.signal
        raw = d.raw_value
        if s.is_float:
            ok_raw = same(float(r[5]), raw)
        else:
            ok_raw = int(r[5]) == int(raw)
        if not ok_raw:
            problems.append("%s %s: raw %s, canmatrix %s" % (where, name, r[5], raw))
        if not same(float(r[6]), d.phys_value):
            problems.append("%s %s: value %s, canmatrix %s" % (where, name, r[6], d.phys_value))
        label = "" if s.is_float else s.values.get(int(raw), "")
        if r[7] != s.unit or r[8] != label:
            problems.append("%s %s: unit %r text %r, canmatrix %r %r" % (where, name, r[7], r[8], s.unit, label))
        checked += 1
if pos != len(rows):
    problems.append("%d rows from row %d on match no frame canmatrix decodes: %r" % (len(rows) - pos, pos + 2, rows[pos]))

for p in problems[:30]:
    print(p)
print("frames %d, rows checked %d, problems %d" % (len(expected), checked, len(problems)))
sys.exit(1 if problems else 0)
