"""Prints every frame of a log file as python-can reads it, one line per frame:
time channel id extended remote dlc data direction. Used by the tests as the outside reader."""
import sys

import can

path = sys.argv[1]
kwargs = {}
if path.lower().endswith(".asc"):
    kwargs["relative_timestamp"] = False  # absolute times, from the header's date
for m in can.LogReader(path, **kwargs):
    channel = m.channel
    if isinstance(channel, str) and channel.startswith("can"):
        channel = int(channel[3:])
    print(repr(m.timestamp), channel, m.arbitration_id, int(m.is_extended_id),
          int(m.is_remote_frame), m.dlc, bytes(m.data).hex() or "-", "rx" if m.is_rx else "tx")
