"""Pre-login and Login7: what the peer reads from a client and what it answers."""
import struct

import tokens

ENCRYPT_NOT_SUP = 2


def prelogin_reply():
    """Version, no encryption, no instance, no MARS: the client goes on in clear."""
    options = [(0, struct.pack(">IH", 0x0F000FE9, 0)), (1, bytes([ENCRYPT_NOT_SUP])),
               (2, b"\x00"), (4, b"\x00")]
    offset = 5 * len(options) + 1
    head, data = bytearray(), bytearray()
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return bytes(head) + b"\xff" + bytes(data)


def prelogin_asks_encryption(payload):
    """The client's ENCRYPTION option (2: it offers none)."""
    at = 0
    while at < len(payload) and payload[at] != 0xFF:
        token, offset, length = struct.unpack_from(">BHH", payload, at)
        if token == 1 and length:
            return payload[offset]
        at += 5
    return None


def unscramble(data):
    return bytes((((b ^ 0xA5) << 4) & 0xF0) | (((b ^ 0xA5) >> 4) & 0x0F) for b in data)


class Login:
    """The fields of a Login7 message the peer looks at."""

    def __init__(self, payload):
        self.tds_version, self.packet_size = struct.unpack_from("<II", payload, 4)

        def field(at, password=False):
            offset, count = struct.unpack_from("<HH", payload, at)
            raw = payload[offset:offset + 2 * count]
            return (unscramble(raw) if password else raw).decode("utf-16-le")

        self.host = field(36)
        self.user = field(40)
        self.password = field(44, password=True)
        self.application = field(48)
        self.language = field(64)
        self.database = field(68)


def accept(login, version, database, server_version):
    packet = 4096 if not login.packet_size else min(login.packet_size, 32767)
    return (tokens.use_database(database, "master", version)
            + tokens.envchange_bytes(7, tokens.LATIN1_GENERAL_CP1_CI_AS, b"")
            + tokens.envchange_text(2, "us_english", "")
            + tokens.info(5703, 1, 0, "Changed language setting to us_english.", version)
            + tokens.loginack(version, server_version=server_version)
            + tokens.envchange_text(4, str(packet), "4096")
            + tokens.done(version=version, current=0)), packet


def refuse(login, version):
    text = "Login failed for user '%s'." % login.user
    return (tokens.error(18456, 1, 14, text, version)
            + tokens.done(tokens.DONE_ERROR, version=version, current=0))
