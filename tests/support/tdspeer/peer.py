"""A scripted TDS 7.x server for tests: enough of the protocol for FreeTDS's ODBC driver.

Usage: peer.py SCRIPT LOG.  Listens on 127.0.0.1 at a free port and prints "port N";
writes one JSON line per request to LOG; ends when its standard input closes.
"""
import json
import os
import socket
import struct
import sys
import threading

import framing
import login
import script as scripts
import tokens


class Session:
    def __init__(self, sock, script, log):
        self.sock = sock
        self.script = script
        self.log = log
        self.version = tokens.TDS73
        self.packet_size = 4096
        self.database = "master"

    def send(self, data):
        framing.write_message(self.sock, framing.REPLY, data, self.packet_size)

    def run(self):
        try:
            self.handshake()
            while True:
                kind, payload = framing.read_message(self.sock)
                if not self.answer(kind, payload):
                    break
        except (framing.ConnectionClosed, ConnectionError):
            pass
        finally:
            self.sock.close()

    def handshake(self):
        kind, payload = framing.read_message(self.sock)
        if kind == framing.PRELOGIN:
            self.send(login.prelogin_reply())
            kind, payload = framing.read_message(self.sock)
        if kind != framing.LOGIN7:
            raise framing.ConnectionClosed()
        request = login.Login(payload)
        self.version = min(request.tds_version, self.script.max_version)
        accepted = self.script.password in (None, request.password)
        self.log.write(event="login", user=request.user, database=request.database,
                       client_version="%08x" % request.tds_version, accepted=accepted)
        if not accepted:
            self.send(login.refuse(request, self.version))
            raise framing.ConnectionClosed()
        self.database = request.database or "master"
        data, self.packet_size = login.accept(request, self.version, self.database,
                                              self.script.server_version)
        self.send(data)

    def answer(self, kind, payload):
        if kind == framing.ATTENTION:
            self.log.write(event="attention")
            self.send(tokens.done(tokens.DONE_ATTN, version=self.version))
            return True
        if kind == framing.TRANSACTION_MANAGER:
            return self.transaction(self.strip_headers(payload))
        if kind != framing.SQL_BATCH:
            self.log.write(event="unknown", kind=kind)
            return False
        batch = self.strip_headers(payload).decode("utf-16-le")
        self.log.write(event="batch", text=batch, database=self.database)
        reply = self.script.reply(batch, self.database, self.version)
        if reply.data:
            self.send(reply.data)
        if reply.database:
            self.database = reply.database
        return not reply.drop

    def strip_headers(self, payload):
        if self.version >= tokens.TDS72:
            return payload[struct.unpack_from("<I", payload)[0]:]
        return payload

    def transaction(self, body):
        request = struct.unpack_from("<H", body)[0]
        names = {5: "begin", 7: "commit", 8: "rollback"}
        self.log.write(event="transaction", request=names.get(request, str(request)))
        descriptor = struct.pack("<Q", 1)
        if request == 5:
            change = tokens.envchange_bytes(8, descriptor, b"")
        elif request in (7, 8):
            change = tokens.envchange_bytes(2 + request, b"", descriptor)
        else:
            change = b""
        self.send(change + tokens.done(version=self.version))
        return True


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")
        self.lock = threading.Lock()

    def write(self, **event):
        with self.lock:
            self.file.write(json.dumps(event, ensure_ascii=False) + "\n")
            self.file.flush()


def main():
    script = scripts.Script(sys.argv[1])
    log = Log(sys.argv[2])
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print("port %d" % server.getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    while True:
        sock, _ = server.accept()
        session = Session(sock, script, log)
        threading.Thread(target=session.run, daemon=True).start()


if __name__ == "__main__":
    main()
