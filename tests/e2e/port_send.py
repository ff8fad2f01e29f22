#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sends raw packets to a message-port socket, as any local program could.

  port_send.py SOCKET ID TEXT        one message: a signed 32-bit id, then TEXT as UTF-8
  port_send.py SOCKET --big          one packet longer than any message
  port_send.py SOCKET --flood N      N connections with malformed or unknown messages

Each connection is closed for writing after its packets; the last one then waits (up to 10 s)
for the receiver to close it, which it does once it has handled what it read, so the caller
can look at the result at once. Exit status 0 when sent, 1 when the connection was refused,
3 when the receiver closed it before the packets went out.
"""
import os
import socket
import struct
import sys
import uuid


def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    s.connect(path)
    return s


def finish(s):
    s.shutdown(socket.SHUT_WR)
    s.settimeout(10)
    try:
        while s.recv(1):
            pass
    except (ConnectionResetError, socket.timeout):
        pass
    s.close()


def main():
    path = sys.argv[1]
    try:
        connect(path).close()
    except OSError as error:
        print(error, file=sys.stderr)
        return 1
    try:
        if sys.argv[2] == "--big":
            s = connect(path)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
            s.send(struct.pack("=i", 1) + uuid.uuid4().hex.encode() * 4000)
            finish(s)
        elif sys.argv[2] == "--flood":
            count = int(sys.argv[3])
            for i in range(count):
                s = connect(path)
                kind = i % 4
                if kind == 0:
                    data = str(uuid.uuid4()).upper().encode()      # names no capture
                elif kind == 1:
                    data = os.urandom(36)                          # not a UUID
                elif kind == 2:
                    data = str(uuid.uuid4()).encode()[:35]         # wrong size
                else:
                    data = b""
                s.send(struct.pack("=i", i) + data)
                if i == count - 1:
                    finish(s)
                else:
                    s.close()
        else:
            s = connect(path)
            s.send(struct.pack("=i", int(sys.argv[2])) + sys.argv[3].encode())
            finish(s)
    except OSError as error:
        print(error, file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
