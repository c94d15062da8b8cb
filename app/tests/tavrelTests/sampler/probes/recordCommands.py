#!/usr/bin/env python3
# A runtime's connection relayed through this script, what the profiler sends it appended to a record:
#   recordCommands.py PROFILER_PORT RECORD RUNTIME [ARGUMENT...]: starts RUNTIME with the relay's own port first, then
#   the arguments; relays its one connection to the profiler both ways until either side ends it.
import selectors
import socket
import subprocess
import sys


def main():
    port, record, runtime = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(60)
    child = subprocess.Popen([runtime[0], str(listener.getsockname()[1])] + runtime[1:])
    try:
        near, _ = listener.accept()
        far = socket.create_connection(("127.0.0.1", port), timeout=60)
        with near, far:
            relay(near, far, record)
    finally:
        child.wait()


def relay(near, far, record):
    peers = {near: far, far: near}
    selector = selectors.DefaultSelector()
    for side in peers:
        side.setblocking(True)
        selector.register(side, selectors.EVENT_READ)
    with open(record, "ab", buffering=0) as out:
        while True:
            for key, _ in selector.select():
                data = key.fileobj.recv(65536)
                if not data:
                    return
                if key.fileobj is far:
                    out.write(data)
                peers[key.fileobj].sendall(data)


if __name__ == "__main__":
    main()
