"""Writes a log file with python-can's can.Logger (format from the suffix) and prints the
classic frames written, one line per frame as readlog.py prints them. Error frames and CAN FD
frames go into the file too but are not printed: our readers pass over them.
Usage: writelog.py PATH COUNT"""
import sys

import can

path, count = sys.argv[1], int(sys.argv[2])
candump = path.lower().endswith(".log")
t0 = 1765800000.123456
with can.Logger(path) as log:
    x = 12345
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        ext = bool(x & 0x100)
        rtr = (x & 0x3F) == 0x3F
        dlc = (x >> 9) % 9
        data = bytes((i * 7 + k) & 0xFF for k in range(dlc))
        msg = can.Message(timestamp=t0 + i * 0.0013 + (x >> 20) % 7 * 1e-6,
                          arbitration_id=(x ^ i) & 0x1FFFFFFF if ext else i & 0x7FF,
                          is_extended_id=ext, is_remote_frame=rtr, dlc=dlc,
                          data=None if rtr else data, is_rx=not (x & 0x400), channel=i % 2)
        log.on_message_received(msg)
        # python-can's candump log gives no length for a remote frame.
        shown = 0 if rtr and candump else dlc
        print(repr(msg.timestamp), msg.channel, msg.arbitration_id, int(ext), int(rtr), shown,
              "-" if rtr or not data else data.hex(), "rx" if msg.is_rx else "tx")
        if i % 50 == 25:
            log.on_message_received(can.Message(timestamp=msg.timestamp, is_error_frame=True,
                                                channel=i % 2))
        if i % 50 == 40:
            log.on_message_received(can.Message(timestamp=msg.timestamp, is_fd=True,
                                                arbitration_id=0x55, data=bytes(range(12)),
                                                channel=i % 2))
