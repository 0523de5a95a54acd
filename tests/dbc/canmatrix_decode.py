#!/usr/bin/python3
"""Decodes frames with canmatrix, an outside DBC reader, for tst_dbc to compare with.

Usage: canmatrix_decode.py FILE.dbc [--list]
  --list   prints each message: "msg NAME ID EXTENDED J1939 SIGNALS"
  else     reads "NAME HEXDATA" lines on stdin and prints, for each, "frame NAME" and then
           "sig NAME RAW PHYS" for each signal canmatrix decodes (or "error TEXT").
"""
import logging
import re
import sys

logging.disable(logging.CRITICAL)
import canmatrix.formats  # noqa: E402


def short_names(path):
    """The BO_ and SG_ names as the file writes them: canmatrix replaces them by the long names
    of SystemSignalLongSymbol attributes, which the other side does not read."""
    messages = []
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            m = re.match(r"\s*BO_\s+\d+\s+(\w+)\s*:", line)
            if m:
                messages.append((m.group(1), []))
                continue
            m = re.match(r"\s*SG_\s+(\w+)", line)
            if m and messages:
                messages[-1][1].append(m.group(1))
    return messages


def main():
    db = canmatrix.formats.loadp_flat(sys.argv[1])
    if db is None:
        print("error cannot load")
        return 1
    written = short_names(sys.argv[1])
    same_order = len(written) == len(db.frames)
    if "--list" in sys.argv[2:]:
        for i, f in enumerate(db.frames):
            print("msg %s %d %d %d %d" % (written[i][0] if same_order else f.name, f.arbitration_id.id, int(f.arbitration_id.extended),
                                          int(bool(f.is_j1939)), len(f.signals)))
        return 0
    frames = {}
    signal_names = {}
    for i, f in enumerate(db.frames):
        name = written[i][0] if same_order else f.name
        frames[name] = f
        # Signals by position when canmatrix kept every SG_ line, else by its own names.
        if same_order and len(written[i][1]) == len(f.signals):
            signal_names[name] = {id(s): n for s, n in zip(f.signals, written[i][1])}
        else:
            signal_names[name] = {id(s): s.name for s in f.signals}
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        name = parts[0]
        data = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
        print("frame %s" % name)
        try:
            for d in frames[name].decode(data).values():
                raw = d.raw_value
                print("sig %s %r %r" % (signal_names[name][id(d.signal)],
                                         float(raw) if not isinstance(raw, int) else raw,
                                         float(d.phys_value)))
        except Exception as e:  # canmatrix's own refusal is a result to compare too
            print("error %s" % str(e).replace("\n", " "))
    return 0


if __name__ == "__main__":
    sys.exit(main())
