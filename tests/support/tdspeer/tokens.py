"""Writers of the TDS 7.x tokens a server sends in its replies."""
import datetime
import decimal
import struct

TDS71, TDS72, TDS73, TDS74 = 0x71000001, 0x72090002, 0x730B0003, 0x74000004

COLMETADATA, ROW, DONE, INFO, ERROR, ENVCHANGE, LOGINACK = 0x81, 0xD1, 0xFD, 0xAB, 0xAA, 0xE3, 0xAD
DONE_MORE, DONE_ERROR, DONE_INXACT, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x04, 0x10, 0x20

INTN, BITN, FLTN, DATETIMN, DECIMALN, MONEYN = 0x26, 0x68, 0x6D, 0x6F, 0x6A, 0x6E
BIGVARCHR, BIGCHAR, NVARCHAR, NUMERICN = 0xA7, 0xAF, 0xE7, 0x6C


def collation(lcid, sort_id=0, flags=0x19):
    """Five bytes: LCID and comparison flags (CI, kana and width insensitive), sort id."""
    return struct.pack("<IB", lcid | (flags << 20), sort_id)


# Chinese_PRC_CI_AS: code page 936.  SQL_Latin1_General_CP1_CI_AS: code page 1252.
CHINESE_PRC_CI_AS = collation(0x0804)
LATIN1_GENERAL_CP1_CI_AS = collation(0x0409, 52)


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    return bytes([len(text)]) + ucs2(text)


def us_varchar(text):
    return struct.pack("<H", len(text)) + ucs2(text)


def with_length(kind, body):
    return bytes([kind]) + struct.pack("<H", len(body)) + body


class Column:
    """A column of a result set: its name, SQL type and how its values go on the wire."""

    def __init__(self, name, sql_type, encoding=None):
        self.name = name
        self.sql_type = sql_type
        self.encoding = encoding or "gbk"

    def type_info(self):
        t = self.sql_type
        if t == "int":
            return bytes([INTN, 4])
        if t == "bigint":
            return bytes([INTN, 8])
        if t == "bit":
            return bytes([BITN, 1])
        if t == "float":
            return bytes([FLTN, 8])
        if t == "datetime":
            return bytes([DATETIMN, 8])
        if t == "money":
            return bytes([MONEYN, 8])
        if t.startswith("decimal") or t.startswith("numeric"):
            precision, scale = self.decimal_shape()
            kind = DECIMALN if t.startswith("decimal") else NUMERICN
            return bytes([kind, 17, precision, scale])
        if t.startswith("nvarchar"):
            return bytes([NVARCHAR]) + struct.pack("<H", 2 * self.width()) + CHINESE_PRC_CI_AS
        if t.startswith("varchar") or t.startswith("char"):
            kind = BIGVARCHR if t.startswith("varchar") else BIGCHAR
            return bytes([kind]) + struct.pack("<H", self.width()) + self.varchar_collation()
        raise ValueError("type not covered: " + t)

    def width(self):
        return int(self.sql_type.split("(")[1].rstrip(")"))

    def decimal_shape(self):
        precision, scale = self.sql_type.split("(")[1].rstrip(")").split(",")
        return int(precision), int(scale)

    def varchar_collation(self):
        return CHINESE_PRC_CI_AS if self.encoding == "gbk" else LATIN1_GENERAL_CP1_CI_AS

    def value(self, v):
        t = self.sql_type
        if t in ("int", "bigint", "bit", "float", "datetime", "money") or t.startswith(("decimal", "numeric")):
            if v is None:
                return b"\x00"
        elif v is None:
            return b"\xff\xff"
        if t == "int":
            return b"\x04" + struct.pack("<i", v)
        if t == "bigint":
            return b"\x08" + struct.pack("<q", v)
        if t == "bit":
            return b"\x01" + bytes([1 if v else 0])
        if t == "float":
            return b"\x08" + struct.pack("<d", v)
        if t == "datetime":
            moment = datetime.datetime.fromisoformat(v)
            days = (moment.date() - datetime.date(1900, 1, 1)).days
            since_midnight = moment - moment.replace(hour=0, minute=0, second=0, microsecond=0)
            ticks = round(since_midnight.total_seconds() * 300)
            return b"\x08" + struct.pack("<iI", days, ticks)
        if t == "money":
            cents = int(decimal.Decimal(v) * 10000)
            return b"\x08" + struct.pack("<iI", cents >> 32, cents & 0xFFFFFFFF)
        if t.startswith(("decimal", "numeric")):
            _precision, scale = self.decimal_shape()
            d = decimal.Decimal(v)
            whole = abs(int(d.scaleb(scale)))
            return b"\x11" + bytes([0 if d < 0 else 1]) + whole.to_bytes(16, "little")
        if t.startswith("char"):
            v = v.ljust(self.width())
        data = ucs2(v) if t.startswith("nvarchar") else v.encode(self.encoding)
        return struct.pack("<H", len(data)) + data


def colmetadata(columns, version):
    out = bytearray([COLMETADATA]) + struct.pack("<H", len(columns))
    for c in columns:
        out += struct.pack("<I" if version >= TDS72 else "<H", 0)  # user type
        out += struct.pack("<H", 0x0001 | 0x0008)  # nullable, updateable unknown
        out += c.type_info()
        out += b_varchar(c.name)
    return bytes(out)


def row(columns, values):
    return bytes([ROW]) + b"".join(c.value(v) for c, v in zip(columns, values))


def done(status=0, count=None, version=TDS73, current=0xC1):
    if count is not None:
        status |= DONE_COUNT
    size = "<HHQ" if version >= TDS72 else "<HHI"
    return bytes([DONE]) + struct.pack(size, status, current, count or 0)


def message(kind, number, state, severity, text, version, server="TDSPEER", line=1):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(text)
    body += b_varchar(server) + b_varchar("")
    body += struct.pack("<i" if version >= TDS72 else "<H", line)
    return with_length(kind, body)


def info(number, state, severity, text, version):
    return message(INFO, number, state, severity, text, version)


def error(number, state, severity, text, version):
    return message(ERROR, number, state, severity, text, version)


def envchange_text(kind, new, old):
    return with_length(ENVCHANGE, bytes([kind]) + b_varchar(new) + b_varchar(old))


def envchange_bytes(kind, new, old):
    return with_length(ENVCHANGE, bytes([kind, len(new)]) + new + bytes([len(old)]) + old)


def use_database(new, old, version):
    return (envchange_text(1, new, old)
            + info(5701, 2, 0, "Changed database context to '%s'." % new, version))


def loginack(version, program="Microsoft SQL Server", server_version=(15, 0, 4073)):
    major, minor, build = server_version
    body = bytes([1]) + struct.pack(">I", version) + b_varchar(program)
    body += bytes([major, minor, build >> 8, build & 0xFF])
    return with_length(LOGINACK, body)
