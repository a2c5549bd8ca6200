"""TDS packet framing: an 8-byte header before each piece of a message."""
import struct

# Packet types
SQL_BATCH = 0x01
REPLY = 0x04
ATTENTION = 0x06
TRANSACTION_MANAGER = 0x0E
LOGIN7 = 0x10
PRELOGIN = 0x12

STATUS_EOM = 0x01
HEADER = struct.Struct(">BBHHBB")


class ConnectionClosed(Exception):
    pass


def read_exactly(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionClosed()
        data += chunk
    return bytes(data)


def read_packet(sock):
    """One packet: (type, status, payload)."""
    kind, status, length, _spid, _number, _window = HEADER.unpack(read_exactly(sock, HEADER.size))
    if length < HEADER.size:
        raise ConnectionClosed()
    return kind, status, read_exactly(sock, length - HEADER.size)


def read_message(sock):
    """A whole message: (type, payload), its packets joined."""
    kind, status, payload = read_packet(sock)
    while not status & STATUS_EOM:
        _kind, status, more = read_packet(sock)
        payload += more
    return kind, payload


def write_message(sock, kind, payload, packet_size=4096):
    body = packet_size - HEADER.size
    pieces = [payload[i:i + body] for i in range(0, len(payload), body)] or [b""]
    out = bytearray()
    for number, piece in enumerate(pieces, start=1):
        status = STATUS_EOM if number == len(pieces) else 0
        out += HEADER.pack(kind, status, HEADER.size + len(piece), 0, number % 256, 0) + piece
    sock.sendall(bytes(out))
