#!/usr/bin/env python3
"""Loopback proxy in front of a MySQL or MariaDB server that breaks one reply.

Every connection is passed on to the server as it is, except a statement whose text holds the
marker. Sent as text (COM_QUERY), it never reaches the server and is answered with an OK
packet cut short, which the client library reports as a malformed packet (client error 2027).
Sent to be prepared and run at once (COM_STMT_PREPARE, then COM_STMT_EXECUTE of "the statement
just prepared", as the MariaDB ODBC driver runs every statement), the server prepares it, and
the execution never reaches it: once the server's reply to the prepare has gone to the client,
the proxy answers the execution so. The marked statement must give no columns and take no
parameters (`do 'marker'`), so that reply is one packet. Prints "PORT n" once it listens, and
"CONNECTION n" for each connection it accepts; ends when its stdin closes.
"""
import argparse
import socket
import sys
import threading

COM_QUERY = 0x03
COM_STMT_PREPARE = 0x16
COM_STMT_EXECUTE = 0x17
# The id a client names the statement it has just asked to prepare by, before it has read the
# reply.
LAST_PREPARED = b"\xff\xff\xff\xff"
# An OK packet of one byte: its counts and status run past its end.
CUT_SHORT_OK = b"\x00"


def recv_exact(sock, n):
    out = bytearray()
    while len(out) < n:
        chunk = sock.recv(n - len(out))
        if not chunk:
            return None
        out += chunk
    return bytes(out)


def close_both(a, b):
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Link:
    def __init__(self, client, server, marker):
        self.client, self.server, self.marker = client, server, marker
        self.lock = threading.Lock()
        # Set once the server's reply to the marked prepare has gone to the client.
        self.prepared = None

    def from_server(self):
        try:
            while True:
                data = self.server.recv(65536)
                if not data:
                    break
                with self.lock:
                    self.client.sendall(data)
                    if self.prepared is not None:
                        self.prepared.set()
        except OSError:
            pass
        close_both(self.server, self.client)

    def reply(self, head, payload):
        with self.lock:
            self.client.sendall(len(payload).to_bytes(3, "little") + bytes([(head[3] + 1) & 0xFF]) + payload)

    def from_client(self):
        try:
            while True:
                head = recv_exact(self.client, 4)
                if head is None:
                    break
                body = recv_exact(self.client, int.from_bytes(head[:3], "little"))
                if body is None:
                    break
                command = body[:1]
                if command == bytes([COM_QUERY]) and self.marker in body:
                    self.reply(head, CUT_SHORT_OK)
                    continue
                if command == bytes([COM_STMT_PREPARE]) and self.marker in body:
                    self.prepared = threading.Event()
                elif command == bytes([COM_STMT_EXECUTE]) and self.prepared is not None and \
                        body[1:5] == LAST_PREPARED:
                    self.prepared.wait(10)
                    self.prepared = None
                    self.reply(head, CUT_SHORT_OK)
                    continue
                self.server.sendall(head + body)
        except OSError:
            pass
        close_both(self.client, self.server)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server-port", type=int, required=True)
    ap.add_argument("--marker", required=True)
    args = ap.parse_args()
    marker = args.marker.encode("utf-8")
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def accept():
        count = 0
        while True:
            client, _ = listener.accept()
            count += 1
            print("CONNECTION %d" % count, flush=True)
            link = Link(client, socket.create_connection(("127.0.0.1", args.server_port)), marker)
            threading.Thread(target=link.from_server, daemon=True).start()
            threading.Thread(target=link.from_client, daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
