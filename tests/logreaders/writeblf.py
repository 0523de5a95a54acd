"""Writes a BLF file with python-can's BLFWriter: count classic frames (the same pseudo-random
sequence each run) on channels 0..2, plus an error frame, an FD frame and a marker, which a
classic-frame reader steps over; those two frames go on channel 7.
Usage: writeblf.py PATH COUNT MAX_CONTAINER_SIZE COMPRESSION_LEVEL"""
import sys

import can

path, count, container, level = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
w = can.BLFWriter(path, compression_level=level, max_container_size=container)
t = 1765800000.123456
x = 12345
for i in range(count):
    x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    ext = bool(x & 0x100)
    rtr = (x & 0x3F) == 0x3F
    dlc = (x >> 9) % 9
    t += ((x >> 20) % 300 + 1) / 1e6
    arb = ((x ^ i) & 0x1FFFFFFF) if ext else i & 0x7FF
    data = b"" if rtr else bytes((i * 7 + k) & 0xFF for k in range(dlc))
    w.on_message_received(can.Message(timestamp=t, arbitration_id=arb, is_extended_id=ext,
                                      is_remote_frame=rtr, dlc=dlc, data=data, channel=i % 3,
                                      is_rx=not x & 0x400))
    if i == 3:
        w.on_message_received(can.Message(timestamp=t, is_error_frame=True, channel=7,
                                          arbitration_id=0x123, dlc=2, data=b"\x01\x02"))
        w.on_message_received(can.Message(timestamp=t, is_fd=True, channel=7, arbitration_id=0x456,
                                          data=bytes(range(12))))
        w.log_event("odd-sized marker", t)
w.stop()
