#!/usr/bin/env python3
"""Scripted TDS 7.x test server for exercising the SQL Server path through FreeTDS.

It speaks enough of the wire protocol (pre-login, login, SQL batches, RPC,
attention, transaction-manager requests) for the FreeTDS ODBC driver and tsql,
and answers every request from a JSON scenario file written by the test.
Python 3.11 standard library only. See README.md next to this file.
"""

from __future__ import annotations

import argparse
import datetime as dt
import decimal
import json
import os
import queue
import re
import socket
import struct
import sys
import threading
import time
import uuid

# Packet types.
PKT_SQL_BATCH = 0x01
PKT_RPC = 0x03
PKT_REPLY = 0x04
PKT_ATTENTION = 0x06
PKT_BULK = 0x07
PKT_TM = 0x0E
PKT_LOGIN7 = 0x10
PKT_PRELOGIN = 0x12
KNOWN_PACKET_TYPES = {PKT_SQL_BATCH, PKT_RPC, PKT_ATTENTION, PKT_BULK, PKT_TM, PKT_LOGIN7, PKT_PRELOGIN}

STATUS_EOM = 0x01

# Tokens.
TOK_RETURNSTATUS = 0x79
TOK_COLMETADATA = 0x81
TOK_TABNAME = 0xA4
TOK_COLINFO = 0xA5
TOK_ERROR = 0xAA
TOK_INFO = 0xAB
TOK_RETURNVALUE = 0xAC
TOK_LOGINACK = 0xAD
TOK_FEATUREEXTACK = 0xAE
TOK_ROW = 0xD1
TOK_ENVCHANGE = 0xE3
TOK_DONE = 0xFD
TOK_DONEPROC = 0xFE
TOK_DONEINPROC = 0xFF

DONE_FINAL = 0x00
DONE_MORE = 0x01
DONE_ERROR = 0x02
DONE_COUNT = 0x10
DONE_ATTN = 0x20

# COLINFO status bits.
COLINFO_EXPRESSION = 0x04
COLINFO_KEY = 0x08
COLINFO_DIFFERENT_NAME = 0x20

CMD_SELECT = 0xC1
CMD_INSERT = 0xC3
CMD_DELETE = 0xC4
CMD_UPDATE = 0xC5

ENV_DATABASE = 1
ENV_LANGUAGE = 2
ENV_PACKETSIZE = 4
ENV_COLLATION = 7
ENV_BEGIN_TRAN = 8
ENV_COMMIT_TRAN = 9
ENV_ROLLBACK_TRAN = 10

# SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, CI/AI flags, sort id 52 (code page 1252).
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
VARCHAR_CODEC = "cp1252"

MAX_PACKET = 32767
MAX_MESSAGE = 64 * 1024 * 1024

# Well-known procedure ids used by clients instead of a name.
PROC_IDS = {
    1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
    5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch", 8: "sp_cursoroption",
    9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute",
    13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare",
}

# Statements that would start a procedure call when unknown (used to pick the error text).
SQL_KEYWORDS = {
    "select", "insert", "update", "delete", "merge", "with", "create", "alter", "drop",
    "truncate", "declare", "set", "if", "begin", "commit", "rollback", "exec", "execute",
    "grant", "revoke", "deny", "print", "raiserror", "throw", "while", "return", "use",
    "save", "waitfor", "dbcc", "bulk", "backup", "restore", "go",
}


def _sysname(name):
    return {"name": name, "type": "NVARCHAR(128)"}


def _cols(*defs):
    out = []
    for d in defs:
        if isinstance(d, str):
            out.append(_sysname(d))
        else:
            out.append({"name": d[0], "type": d[1]})
    return out


# Column layouts of the catalogue procedures, used when a scenario gives rows only
# or nothing at all (then an empty result set is returned).
CATALOG_COLUMNS = {
    "sp_tables": _cols("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", ("TABLE_TYPE", "VARCHAR(32)"),
                       ("REMARKS", "VARCHAR(254)")),
    "sp_columns": _cols("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME",
                        ("DATA_TYPE", "SMALLINT"), "TYPE_NAME", ("PRECISION", "INT"), ("LENGTH", "INT"),
                        ("SCALE", "SMALLINT"), ("RADIX", "SMALLINT"), ("NULLABLE", "SMALLINT"),
                        ("REMARKS", "VARCHAR(254)"), ("COLUMN_DEF", "NVARCHAR(4000)"),
                        ("SQL_DATA_TYPE", "SMALLINT"), ("SQL_DATETIME_SUB", "SMALLINT"),
                        ("CHAR_OCTET_LENGTH", "INT"), ("ORDINAL_POSITION", "INT"),
                        ("IS_NULLABLE", "VARCHAR(254)"), ("SS_DATA_TYPE", "TINYINT")),
    "sp_statistics": _cols("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", ("NON_UNIQUE", "SMALLINT"),
                           "INDEX_QUALIFIER", "INDEX_NAME", ("TYPE", "SMALLINT"), ("SEQ_IN_INDEX", "SMALLINT"),
                           "COLUMN_NAME", ("COLLATION", "CHAR(1)"), ("CARDINALITY", "INT"), ("PAGES", "INT"),
                           ("FILTER_CONDITION", "VARCHAR(128)")),
    "sp_pkeys": _cols("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", ("KEY_SEQ", "SMALLINT"),
                      "PK_NAME"),
    "sp_fkeys": _cols("PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME",
                      "FKTABLE_QUALIFIER", "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME",
                      ("KEY_SEQ", "SMALLINT"), ("UPDATE_RULE", "SMALLINT"), ("DELETE_RULE", "SMALLINT"),
                      "FK_NAME", "PK_NAME", ("DEFERRABILITY", "SMALLINT")),
    "sp_special_columns": _cols(("SCOPE", "SMALLINT"), "COLUMN_NAME", ("DATA_TYPE", "SMALLINT"), "TYPE_NAME",
                                ("PRECISION", "INT"), ("LENGTH", "INT"), ("SCALE", "SMALLINT"),
                                ("PSEUDO_COLUMN", "SMALLINT")),
    "sp_stored_procedures": _cols("PROCEDURE_QUALIFIER", "PROCEDURE_OWNER", ("PROCEDURE_NAME", "NVARCHAR(134)"),
                                  ("NUM_INPUT_PARAMS", "INT"), ("NUM_OUTPUT_PARAMS", "INT"),
                                  ("NUM_RESULT_SETS", "INT"), ("REMARKS", "VARCHAR(254)"),
                                  ("PROCEDURE_TYPE", "SMALLINT")),
    "sp_sproc_columns": _cols("PROCEDURE_QUALIFIER", "PROCEDURE_OWNER", ("PROCEDURE_NAME", "NVARCHAR(134)"),
                              "COLUMN_NAME", ("COLUMN_TYPE", "SMALLINT"), ("DATA_TYPE", "SMALLINT"), "TYPE_NAME",
                              ("PRECISION", "INT"), ("LENGTH", "INT"), ("SCALE", "SMALLINT"),
                              ("RADIX", "SMALLINT"), ("NULLABLE", "SMALLINT"), ("REMARKS", "VARCHAR(254)"),
                              ("COLUMN_DEF", "NVARCHAR(4000)"), ("SQL_DATA_TYPE", "SMALLINT"),
                              ("SQL_DATETIME_SUB", "SMALLINT"), ("CHAR_OCTET_LENGTH", "INT"),
                              ("ORDINAL_POSITION", "INT"), ("IS_NULLABLE", "VARCHAR(254)"),
                              ("SS_DATA_TYPE", "TINYINT")),
    "sp_server_info": _cols(("attribute_id", "INT"), ("attribute_name", "VARCHAR(60)"),
                            ("attribute_value", "VARCHAR(255)")),
    "sp_datatype_info": _cols("TYPE_NAME", ("DATA_TYPE", "SMALLINT"), ("PRECISION", "INT"),
                              ("LITERAL_PREFIX", "VARCHAR(32)"), ("LITERAL_SUFFIX", "VARCHAR(32)"),
                              ("CREATE_PARAMS", "VARCHAR(32)"), ("NULLABLE", "SMALLINT"),
                              ("CASE_SENSITIVE", "SMALLINT"), ("SEARCHABLE", "SMALLINT"),
                              ("UNSIGNED_ATTRIBUTE", "SMALLINT"), ("MONEY", "SMALLINT"),
                              ("AUTO_INCREMENT", "SMALLINT"), "LOCAL_TYPE_NAME", ("MINIMUM_SCALE", "SMALLINT"),
                              ("MAXIMUM_SCALE", "SMALLINT"), ("SQL_DATA_TYPE", "SMALLINT"),
                              ("SQL_DATETIME_SUB", "SMALLINT"), ("NUM_PREC_RADIX", "INT"),
                              ("INTERVAL_PRECISION", "SMALLINT"), ("USERTYPE", "SMALLINT")),
}
CATALOG_COLUMNS["sp_datatype_info_100"] = CATALOG_COLUMNS["sp_datatype_info"]
CATALOG_COLUMNS["sp_columns_100"] = CATALOG_COLUMNS["sp_columns"]


class ProtocolError(Exception):
    """The client sent something we cannot parse; the connection is dropped."""


class ScenarioError(Exception):
    """The scenario asks for something impossible; reported to the client as an error."""


class Attention(Exception):
    """The client cancelled the request in progress."""


class DropConnection(Exception):
    """The scenario wants the connection to vanish."""


def log(msg):
    sys.stderr.write("tds_server: %s\n" % msg)
    sys.stderr.flush()


# ---------------------------------------------------------------------------
# Byte helpers


def b_varchar(s):
    data = s.encode("utf-16-le")
    units = len(data) // 2
    if units > 255:
        data = data[:510]
        units = 255
    return bytes([units]) + data


def us_varchar(s):
    data = s.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def b_varbyte(b):
    return bytes([len(b)]) + b


class Reader:
    """Bounds-checked cursor over a request payload."""

    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ProtocolError("truncated payload (need %d bytes at %d of %d)" % (n, self.pos, len(self.data)))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def remaining(self):
        return len(self.data) - self.pos


# ---------------------------------------------------------------------------
# Value parsing for scenario data

_DT_RE = re.compile(
    r"^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$",
    re.I)
_TIME_RE = re.compile(r"^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?$")


def parse_datetime(value):
    """Returns (date, ticks_100ns_since_midnight, offset_minutes)."""
    m = _DT_RE.match(str(value).strip())
    if not m:
        raise ScenarioError("bad date/time value %r (want YYYY-MM-DD[ HH:MM:SS[.fffffff]][+HH:MM])" % (value,))
    y, mo, d, hh, mi, ss, frac, tz = m.groups()
    try:
        date = dt.date(int(y), int(mo), int(d))
    except ValueError as exc:
        raise ScenarioError("bad date %r: %s" % (value, exc))
    ticks = ((int(hh or 0) * 60 + int(mi or 0)) * 60 + int(ss or 0)) * 10_000_000
    if frac:
        ticks += int(frac.ljust(7, "0"))
    offset = 0
    if tz and tz.upper() != "Z":
        sign = -1 if tz[0] == "-" else 1
        digits = tz[1:].replace(":", "")
        offset = sign * (int(digits[:2]) * 60 + int(digits[2:]))
    return date, ticks, offset


def parse_time(value):
    m = _TIME_RE.match(str(value).strip())
    if not m:
        _date, ticks, _off = parse_datetime(value)
        return ticks
    hh, mi, ss, frac = m.groups()
    ticks = ((int(hh) * 60 + int(mi)) * 60 + int(ss or 0)) * 10_000_000
    if frac:
        ticks += int(frac.ljust(7, "0"))
    return ticks


# Wide enough for DECIMAL(38, s) and money arithmetic without silent rounding.
DEC_CTX = decimal.Context(prec=80)


def to_decimal(value):
    try:
        return DEC_CTX.create_decimal(str(value))
    except decimal.InvalidOperation:
        raise ScenarioError("not a number: %r" % (value,))


def to_int(value):
    if isinstance(value, bool):
        return int(value)
    try:
        return int(value)
    except (TypeError, ValueError):
        raise ScenarioError("not an integer: %r" % (value,))


def to_bytes(value):
    if isinstance(value, list):
        return bytes(value)
    s = str(value)
    if s[:2].lower() == "0x":
        s = s[2:]
    try:
        return bytes.fromhex(s)
    except ValueError:
        raise ScenarioError("binary values are hex strings, got %r" % (value,))


# ---------------------------------------------------------------------------
# Column types

_TYPE_RE = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_ ]*?)\s*(?:\(\s*([^)]*)\))?\s*$")

INT_SIZES = {"TINYINT": (1, "<B", 0x30), "SMALLINT": (2, "<h", 0x34), "INT": (4, "<i", 0x38),
             "BIGINT": (8, "<q", 0x7F)}
TYPE_ALIASES = {"INTEGER": "INT", "SYSNAME": "NVARCHAR", "DEC": "DECIMAL", "DOUBLE PRECISION": "FLOAT",
                "UUID": "UNIQUEIDENTIFIER", "GUID": "UNIQUEIDENTIFIER", "BOOLEAN": "BIT",
                "NATIONAL CHARACTER VARYING": "NVARCHAR"}


class SqlType:
    def __init__(self, type_name, nullable=True, length=None, precision=None, scale=None):
        m = _TYPE_RE.match(str(type_name))
        if not m:
            raise ScenarioError("bad column type %r" % (type_name,))
        name = re.sub(r"\s+", " ", m.group(1).upper())
        args = [a.strip() for a in m.group(2).split(",")] if m.group(2) else []
        if name == "SYSNAME" and not args:
            args = ["128"]
        name = TYPE_ALIASES.get(name, name)
        self.name = name
        self.nullable = bool(nullable)
        self.is_max = False
        self.length = None
        self.precision = None
        self.scale = None
        if name in ("NVARCHAR", "VARCHAR", "NCHAR", "CHAR", "VARBINARY", "BINARY"):
            raw = length if length is not None else (args[0] if args else None)
            if raw is not None and str(raw).lower() == "max":
                if name not in ("NVARCHAR", "VARCHAR", "VARBINARY"):
                    raise ScenarioError("%s(max) does not exist" % name)
                self.is_max = True
            elif raw is not None:
                self.length = to_int(raw)
            else:
                self.length = {"NVARCHAR": 4000, "VARCHAR": 8000, "VARBINARY": 8000}.get(name, 1)
            limit = 4000 if name in ("NVARCHAR", "NCHAR") else 8000
            if not self.is_max and not 1 <= self.length <= limit:
                raise ScenarioError("%s length must be 1..%d (or max)" % (name, limit))
        elif name in ("DECIMAL", "NUMERIC"):
            self.precision = to_int(precision if precision is not None else (args[0] if args else 18))
            self.scale = to_int(scale if scale is not None else (args[1] if len(args) > 1 else 0))
            if not (1 <= self.precision <= 38 and 0 <= self.scale <= self.precision):
                raise ScenarioError("bad DECIMAL(%s,%s)" % (self.precision, self.scale))
        elif name in ("TIME", "DATETIME2", "DATETIMEOFFSET"):
            self.scale = to_int(scale if scale is not None else (args[0] if args else 7))
            if not 0 <= self.scale <= 7:
                raise ScenarioError("bad %s scale %s" % (name, self.scale))
        elif name == "FLOAT":
            if args and to_int(args[0]) <= 24:
                self.name = "REAL"
        elif name not in INT_SIZES and name not in ("BIT", "REAL", "MONEY", "SMALLMONEY", "DATETIME",
                                                     "SMALLDATETIME", "DATE", "UNIQUEIDENTIFIER"):
            raise ScenarioError("unsupported column type %r" % (type_name,))

    # Dates and times only exist from TDS 7.3 on; older clients get them as text, as real servers do.
    def effective(self, tds):
        if tds < 0x73 and self.name in ("DATE", "TIME", "DATETIME2", "DATETIMEOFFSET"):
            return SqlType("NVARCHAR(34)", self.nullable)
        if tds < 0x72 and self.is_max:
            return SqlType("NVARCHAR(4000)" if self.name == "NVARCHAR" else self.name + "(8000)", self.nullable)
        return self

    def type_info(self, tds):
        n = self.name
        if n in INT_SIZES:
            size, _fmt, fixed = INT_SIZES[n]
            return bytes([0x26, size]) if self.nullable else bytes([fixed])
        if n == "BIT":
            return b"\x68\x01" if self.nullable else b"\x32"
        if n == "FLOAT":
            return b"\x6D\x08" if self.nullable else b"\x3E"
        if n == "REAL":
            return b"\x6D\x04" if self.nullable else b"\x3B"
        if n == "MONEY":
            return b"\x6E\x08" if self.nullable else b"\x3C"
        if n == "SMALLMONEY":
            return b"\x6E\x04" if self.nullable else b"\x7A"
        if n == "DATETIME":
            return b"\x6F\x08" if self.nullable else b"\x3D"
        if n == "SMALLDATETIME":
            return b"\x6F\x04" if self.nullable else b"\x3A"
        if n in ("DECIMAL", "NUMERIC"):
            return bytes([0x6A if n == "DECIMAL" else 0x6C, decimal_size(self.precision), self.precision, self.scale])
        if n == "DATE":
            return b"\x28"
        if n == "TIME":
            return bytes([0x29, self.scale])
        if n == "DATETIME2":
            return bytes([0x2A, self.scale])
        if n == "DATETIMEOFFSET":
            return bytes([0x2B, self.scale])
        if n == "UNIQUEIDENTIFIER":
            return b"\x24\x10"
        code = {"NVARCHAR": 0xE7, "NCHAR": 0xEF, "VARCHAR": 0xA7, "CHAR": 0xAF,
                "VARBINARY": 0xA5, "BINARY": 0xAD}[n]
        if self.is_max:
            maxlen = 0xFFFF
        else:
            maxlen = self.length * (2 if n in ("NVARCHAR", "NCHAR") else 1)
        out = bytes([code]) + struct.pack("<H", maxlen)
        if n in ("NVARCHAR", "NCHAR", "VARCHAR", "CHAR"):
            out += COLLATION
        return out

    def encode(self, v, tds):
        n = self.name
        if v is None and not self.nullable:
            raise ScenarioError("NULL in a NOT NULL %s column" % n)
        if n in INT_SIZES:
            size, fmt, _fixed = INT_SIZES[n]
            if v is None:
                return b"\x00"
            try:
                data = struct.pack(fmt, to_int(v))
            except struct.error:
                raise ScenarioError("%r out of range for %s" % (v, n))
            return (bytes([size]) if self.nullable else b"") + data
        if n == "BIT":
            if v is None:
                return b"\x00"
            if isinstance(v, str):
                bit = 0 if v.strip().lower() in ("0", "false", "") else 1
            else:
                bit = 1 if v else 0
            return (b"\x01" if self.nullable else b"") + bytes([bit])
        if n in ("FLOAT", "REAL"):
            if v is None:
                return b"\x00"
            fmt, size = ("<d", 8) if n == "FLOAT" else ("<f", 4)
            try:
                data = struct.pack(fmt, float(v))
            except (TypeError, ValueError, OverflowError):
                raise ScenarioError("not a float: %r" % (v,))
            return (bytes([size]) if self.nullable else b"") + data
        if n in ("MONEY", "SMALLMONEY"):
            if v is None:
                return b"\x00"
            units = int(DEC_CTX.multiply(to_decimal(v), 10000).to_integral_value(decimal.ROUND_HALF_UP))
            try:
                if n == "MONEY":
                    data = struct.pack("<iI", units >> 32, units & 0xFFFFFFFF)
                else:
                    data = struct.pack("<i", units)
            except struct.error:
                raise ScenarioError("%r out of range for %s" % (v, n))
            return (bytes([len(data)]) if self.nullable else b"") + data
        if n in ("DATETIME", "SMALLDATETIME"):
            if v is None:
                return b"\x00"
            date, ticks, _off = parse_datetime(v)
            days = (date - dt.date(1900, 1, 1)).days
            if n == "DATETIME":
                t300 = (ticks * 3 + 50_000) // 100_000  # 1/300 s units, rounded
                if t300 >= 300 * 86400:
                    days, t300 = days + 1, 0
                data = struct.pack("<iI", days, t300)
            else:
                minutes = (ticks + 300_000_000) // 600_000_000
                if minutes >= 1440:
                    days, minutes = days + 1, 0
                try:
                    data = struct.pack("<HH", days, minutes)
                except struct.error:
                    raise ScenarioError("%r out of range for SMALLDATETIME" % (v,))
            return (bytes([len(data)]) if self.nullable else b"") + data
        if n in ("DECIMAL", "NUMERIC"):
            if v is None:
                return b"\x00"
            d = to_decimal(v)
            scaled = int(d.scaleb(self.scale, DEC_CTX).to_integral_value(decimal.ROUND_HALF_UP))
            if abs(scaled) >= 10 ** self.precision:
                raise ScenarioError("%r does not fit %s(%d,%d)" % (v, n, self.precision, self.scale))
            size = decimal_size(self.precision)
            return bytes([size, 1 if scaled >= 0 else 0]) + abs(scaled).to_bytes(size - 1, "little")
        if n == "DATE":
            if v is None:
                return b"\x00"
            date, _t, _o = parse_datetime(v)
            return b"\x03" + (date.toordinal() - 1).to_bytes(3, "little")
        if n in ("TIME", "DATETIME2", "DATETIMEOFFSET"):
            if v is None:
                return b"\x00"
            tlen = time_size(self.scale)
            if n == "TIME":
                ticks = parse_time(v)
                return bytes([tlen]) + (ticks // 10 ** (7 - self.scale)).to_bytes(tlen, "little")
            date, ticks, offset = parse_datetime(v)
            if n == "DATETIMEOFFSET":
                # Stored as UTC plus the offset.
                stamp = dt.datetime(date.year, date.month, date.day) + dt.timedelta(microseconds=ticks // 10)
                stamp -= dt.timedelta(minutes=offset)
                sub = ticks % 10
                date = stamp.date()
                ticks = ((stamp.hour * 60 + stamp.minute) * 60 + stamp.second) * 10_000_000 \
                    + stamp.microsecond * 10 + sub
            body = (ticks // 10 ** (7 - self.scale)).to_bytes(tlen, "little") \
                + (date.toordinal() - 1).to_bytes(3, "little")
            if n == "DATETIMEOFFSET":
                body += struct.pack("<h", offset)
            return bytes([len(body)]) + body
        if n == "UNIQUEIDENTIFIER":
            if v is None:
                return b"\x00"
            try:
                return b"\x10" + uuid.UUID(str(v)).bytes_le
            except ValueError:
                raise ScenarioError("bad uniqueidentifier %r" % (v,))
        # Character and binary types.
        if v is None:
            return b"\xFF" * 8 if self.is_max else b"\xFF\xFF"
        if n in ("NVARCHAR", "NCHAR"):
            s = v if isinstance(v, str) else json_text(v)
            limit = None if self.is_max else self.length * 2
            data = s.encode("utf-16-le")
            if n == "NCHAR" and len(data) < limit:
                data += " ".encode("utf-16-le") * ((limit - len(data)) // 2)
        elif n in ("VARCHAR", "CHAR"):
            s = v if isinstance(v, str) else json_text(v)
            data = s.encode(VARCHAR_CODEC, errors="replace")
            limit = None if self.is_max else self.length
            if n == "CHAR":
                data = data.ljust(limit, b" ")
        else:
            data = to_bytes(v)
            limit = None if self.is_max else self.length
            if n == "BINARY":
                data = data.ljust(limit, b"\x00")
        if limit is not None and len(data) > limit:
            raise ScenarioError("value %r longer than %s(%d)" % (v, n, self.length))
        if self.is_max:
            return plp(data)
        return struct.pack("<H", len(data)) + data


def json_text(v):
    if isinstance(v, bool):
        return "1" if v else "0"
    return str(v)


def decimal_size(precision):
    if precision <= 9:
        return 5
    if precision <= 19:
        return 9
    if precision <= 28:
        return 13
    return 17


def time_size(scale):
    return 3 if scale <= 2 else (4 if scale <= 4 else 5)


def plp(data):
    out = [struct.pack("<Q", len(data))]
    for i in range(0, len(data), 8000):
        chunk = data[i:i + 8000]
        out.append(struct.pack("<I", len(chunk)) + chunk)
    out.append(b"\x00\x00\x00\x00")
    return b"".join(out)


# ---------------------------------------------------------------------------
# Decoding client-sent values (RPC parameters)


def read_type_info(r):
    t = r.u8()
    ti = {"type": t}
    fixed = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3A: 4, 0x3B: 4, 0x3C: 8, 0x3D: 8,
             0x3E: 8, 0x7A: 4, 0x7F: 8}
    if t in fixed:
        ti["kind"] = "fixed"
        ti["size"] = fixed[t]
    elif t in (0x24, 0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x2F, 0x27, 0x2D, 0x25):
        ti["kind"] = "bytelen"
        ti["maxlen"] = r.u8()
    elif t in (0x6A, 0x6C, 0x37, 0x3F):
        ti["kind"] = "bytelen"
        ti["maxlen"] = r.u8()
        ti["precision"] = r.u8()
        ti["scale"] = r.u8()
    elif t == 0x28:
        ti["kind"] = "bytelen"
    elif t in (0x29, 0x2A, 0x2B):
        ti["kind"] = "bytelen"
        ti["scale"] = r.u8()
    elif t in (0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF):
        ti["maxlen"] = r.u16()
        if t in (0xA7, 0xAF, 0xE7, 0xEF):
            ti["collation"] = r.take(5)
        ti["kind"] = "plp" if ti["maxlen"] == 0xFFFF else "ushortlen"
    elif t in (0x22, 0x23, 0x63):
        ti["maxlen"] = r.u32()
        if t in (0x23, 0x63):
            ti["collation"] = r.take(5)
        ti["kind"] = "longlen"
    elif t == 0xF1:
        if r.u8():
            for _ in range(2):
                r.take(r.u8() * 2)
            r.take(r.u16() * 2)
        ti["kind"] = "plp"
    else:
        raise ProtocolError("unsupported parameter type 0x%02X" % t)
    return ti


def read_plp(r):
    total = r.u64()
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    parts = []
    size = 0
    while True:
        n = r.u32()
        if n == 0:
            break
        parts.append(r.take(n))
        size += n
        if size > MAX_MESSAGE:
            raise ProtocolError("PLP value too large")
    return b"".join(parts)


def read_value(r, ti):
    kind = ti["kind"]
    t = ti["type"]
    if kind == "fixed":
        raw = r.take(ti["size"])
        if t == 0x1F:
            return None
    elif kind == "bytelen":
        n = r.u8()
        if n == 0:
            return None
        raw = r.take(n)
    elif kind == "ushortlen":
        n = r.u16()
        if n == 0xFFFF:
            return None
        raw = r.take(n)
    elif kind == "longlen":
        n = r.u32()
        if n == 0xFFFFFFFF:
            return None
        raw = r.take(n)
    else:
        raw = read_plp(r)
        if raw is None:
            return None
    return decode_value(t, raw, ti)


def decode_value(t, raw, ti):
    if t in (0x30, 0x34, 0x38, 0x7F, 0x26):
        return int.from_bytes(raw, "little", signed=len(raw) != 1)
    if t in (0x32, 0x68):
        return bool(raw[0])
    if t in (0x3B, 0x3E, 0x6D):
        return struct.unpack("<f" if len(raw) == 4 else "<d", raw)[0]
    if t in (0x3C, 0x7A, 0x6E):
        if len(raw) == 8:
            hi, lo = struct.unpack("<iI", raw)
            units = (hi << 32) | lo
        else:
            units = struct.unpack("<i", raw)[0]
        return str(decimal.Decimal(units).scaleb(-4, DEC_CTX))
    if t in (0x6A, 0x6C, 0x37, 0x3F):
        mag = int.from_bytes(raw[1:], "little")
        d = decimal.Decimal(mag if raw[0] else -mag).scaleb(-ti.get("scale", 0), DEC_CTX)
        return str(d)
    if t in (0x3D, 0x3A, 0x6F):
        if len(raw) == 8:
            days, t300 = struct.unpack("<iI", raw)
            stamp = dt.datetime(1900, 1, 1) + dt.timedelta(days=days, milliseconds=round(t300 * 10 / 3))
        else:
            days, minutes = struct.unpack("<HH", raw)
            stamp = dt.datetime(1900, 1, 1) + dt.timedelta(days=days, minutes=minutes)
        return stamp.isoformat(sep=" ", timespec="milliseconds")
    if t == 0x28:
        return dt.date.fromordinal(int.from_bytes(raw, "little") + 1).isoformat()
    if t in (0x29, 0x2A, 0x2B):
        scale = ti.get("scale", 7)
        tl = time_size(scale)
        ticks = int.from_bytes(raw[:tl], "little") * 10 ** (7 - scale)
        secs, frac = divmod(ticks, 10_000_000)
        clock = "%02d:%02d:%02d.%07d" % (secs // 3600, secs // 60 % 60, secs % 60, frac)
        if t == 0x29:
            return clock
        date = dt.date.fromordinal(int.from_bytes(raw[tl:tl + 3], "little") + 1).isoformat()
        return date + " " + clock
    if t == 0x24:
        return str(uuid.UUID(bytes_le=bytes(raw)))
    if t in (0xE7, 0xEF, 0x63, 0xF1):
        return raw.decode("utf-16-le", errors="replace")
    if t in (0xA7, 0xAF, 0x23, 0x2F, 0x27):
        return raw.decode(VARCHAR_CODEC, errors="replace")
    return "0x" + raw.hex().upper()


# ---------------------------------------------------------------------------
# Scenario


def norm_sql(s):
    s = re.sub(r"\s+", " ", s.strip())
    while s.endswith(";"):
        s = s[:-1].rstrip()
    return s.lower()


def norm_proc(name):
    name = name.strip()
    part = name.split(".")[-1]
    return part.strip("[]\"").lower()


def norm_param(name):
    return str(name).strip().lstrip("@").lower()


class Scenario:
    def __init__(self, data, source="<none>"):
        if not isinstance(data, dict):
            raise ScenarioError("scenario must be a JSON object")
        self.source = source
        users = data.get("users")
        self.users = None if users is None else {str(k).lower(): str(v) for k, v in users.items()}
        dbs = data.get("databases")
        self.databases = None if dbs is None else [str(d) for d in dbs]
        self.database = str(data.get("database", "master"))
        self.server_name = str(data.get("server_name", "TDSTEST"))
        self.version = str(data.get("version", "16.0.1000.6"))
        self.statements = []  # (kind, key, response)
        stm = data.get("statements", [])
        if isinstance(stm, dict):
            stm = [{"regex": k[3:], "response": v} if k.startswith("re:") else {"sql": k, "response": v}
                   for k, v in stm.items()]
        for rule in stm:
            resp = rule.get("response")
            if resp is None:
                raise ScenarioError("statement rule without response: %r" % (rule,))
            resp = resp if isinstance(resp, list) else [resp]
            if "sql" in rule:
                self.statements.append(("sql", norm_sql(rule["sql"]), resp))
            elif "regex" in rule:
                try:
                    rx = re.compile(rule["regex"], re.I | re.S)
                except re.error as exc:
                    raise ScenarioError("bad regex %r: %s" % (rule["regex"], exc))
                self.statements.append(("regex", rx, resp))
            else:
                raise ScenarioError("statement rule needs 'sql' or 'regex': %r" % (rule,))
        self.procedures = []  # (name, params-or-None, response)
        procs = data.get("procedures", [])
        if isinstance(procs, dict):
            procs = [{"name": k, "response": v} for k, v in procs.items()]
        for rule in procs:
            resp = rule.get("response")
            resp = [] if resp is None else (resp if isinstance(resp, list) else [resp])
            params = rule.get("params")
            if params is not None:
                params = {norm_param(k): v for k, v in params.items()}
            self.procedures.append((norm_proc(rule["name"]), params, resp))

    def match_statement(self, sql):
        key = norm_sql(sql)
        trimmed = sql.strip()
        for kind, pattern, resp in self.statements:
            if kind == "sql" and pattern == key:
                return resp
            if kind == "regex" and (pattern.fullmatch(trimmed) or pattern.fullmatch(key)):
                return resp
        return None

    def match_procedure(self, name, params):
        pmap = {}
        for i, (pname, value) in enumerate(params):
            if pname:
                pmap[norm_param(pname)] = value
            pmap["#%d" % (i + 1)] = value
        for pname, want, resp in self.procedures:
            if pname != name:
                continue
            if want and not all(_param_equal(pmap.get(k, _MISSING), v) for k, v in want.items()):
                continue
            return resp
        return None


_MISSING = object()


def _param_equal(got, want):
    if got is _MISSING:
        return False
    if got is None or want is None:
        return got is None and want is None
    return str(got).strip().lower() == str(want).strip().lower()


class ScenarioStore:
    """Holds the current scenario; re-reads the file whenever it changes on disk."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.path = path
        self.stamp = None
        self.current = Scenario({})
        self.error = None
        if path:
            self.reload(force=True)

    def _stat(self):
        try:
            st = os.stat(self.path)
            return (st.st_mtime_ns, st.st_size, st.st_ino)
        except OSError:
            return None

    def reload(self, force=False, path=None):
        with self.lock:
            if path is not None:
                self.path = path
                force = True
            if not self.path:
                return
            stamp = self._stat()
            if not force and stamp == self.stamp:
                return
            self.stamp = stamp
            try:
                with open(self.path, encoding="utf-8") as fh:
                    self.current = Scenario(json.load(fh), self.path)
                self.error = None
                log("scenario loaded from %s" % self.path)
            except (OSError, ValueError, ScenarioError, KeyError, TypeError, AttributeError) as exc:
                self.error = "scenario %s: %s" % (self.path, exc)
                log(self.error)

    def get(self):
        self.reload()
        with self.lock:
            return self.current, self.error


# ---------------------------------------------------------------------------
# Output


class Sink:
    """Collects reply tokens and cuts them into packets of the negotiated size."""

    def __init__(self, conn):
        self.conn = conn
        self.buf = bytearray()

    def write(self, data):
        self.buf += data
        size = self.conn.packet_size - 8
        while len(self.buf) > size:
            self.conn.send_packet(PKT_REPLY, bytes(self.buf[:size]), eom=False)
            del self.buf[:size]

    def flush_partial(self):
        if self.buf:
            self.conn.send_packet(PKT_REPLY, bytes(self.buf), eom=False)
            self.buf.clear()

    def finish(self):
        self.conn.send_packet(PKT_REPLY, bytes(self.buf), eom=True)
        self.buf.clear()


class Server:
    def __init__(self, args):
        self.args = args
        self.store = ScenarioStore(args.scenario)
        self.kill_rx = re.compile(args.kill_after_statement, re.I | re.S) if args.kill_after_statement else None
        self.stop = threading.Event()
        self.next_spid = 51
        self.spid_lock = threading.Lock()
        self.log_lock = threading.Lock()
        self.log_file = open(args.log_file, "a", encoding="utf-8") if args.log_file else None

    def alloc_spid(self):
        with self.spid_lock:
            spid = self.next_spid
            self.next_spid += 1
            return spid

    def record(self, **entry):
        if self.args.verbose:
            log(" ".join("%s=%r" % kv for kv in entry.items()))
        if self.log_file:
            with self.log_lock:
                self.log_file.write(json.dumps(entry, ensure_ascii=False, default=str) + "\n")
                self.log_file.flush()


class Connection:
    def __init__(self, server, sock, addr):
        self.server = server
        self.sock = sock
        self.addr = addr
        self.spid = server.alloc_spid()
        self.packet_size = 4096
        self.packet_id = 1
        self.tds = 0x74
        self.user = ""
        self.database = "master"
        self.logged_in = False
        self.inbox = queue.Queue()
        self.attn = threading.Event()
        self.closed = threading.Event()
        self.tran = None  # 8-byte descriptor while a transaction is open
        self.tran_counter = 0
        self.prepared = {}
        self.next_handle = 1

    # -- transport ----------------------------------------------------------

    def recv_exact(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                return None
            out += chunk
        return bytes(out)

    def reader(self):
        """Reads whole messages; an attention is flagged immediately so a running reply can stop."""
        msg_type = None
        payload = bytearray()
        try:
            while True:
                head = self.recv_exact(8)
                if head is None:
                    break
                ptype, status, length = head[0], head[1], struct.unpack(">H", head[2:4])[0]
                if ptype not in KNOWN_PACKET_TYPES:
                    raise ProtocolError("unknown packet type 0x%02X" % ptype)
                if length < 8 or length > MAX_PACKET + 1:
                    raise ProtocolError("bad packet length %d" % length)
                body = self.recv_exact(length - 8)
                if body is None:
                    break
                if ptype == PKT_ATTENTION:
                    self.attn.set()
                    self.inbox.put(("attn", None))
                    continue
                if msg_type is not None and ptype != msg_type:
                    raise ProtocolError("packet type 0x%02X inside a 0x%02X message" % (ptype, msg_type))
                msg_type = ptype
                payload += body
                if len(payload) > MAX_MESSAGE:
                    raise ProtocolError("message too large")
                if status & STATUS_EOM:
                    self.inbox.put((msg_type, bytes(payload)))
                    msg_type = None
                    payload = bytearray()
        except ProtocolError as exc:
            log("conn %d: malformed packet from client: %s; closing" % (self.spid, exc))
        except OSError as exc:
            if not self.closed.is_set():
                log("conn %d: read failed: %s" % (self.spid, exc))
        finally:
            self.closed.set()
            self.attn.set()  # wakes a sleeping reply
            self.inbox.put(None)

    def send_packet(self, ptype, payload, eom=True):
        if self.closed.is_set():
            raise DropConnection()
        head = struct.pack(">BBHHBB", ptype, STATUS_EOM if eom else 0, len(payload) + 8, self.spid & 0xFFFF,
                           self.packet_id, 0)
        self.packet_id = (self.packet_id + 1) & 0xFF
        try:
            self.sock.sendall(head + payload)
        except OSError:
            raise DropConnection()

    def close(self):
        self.closed.set()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass

    # -- main loop ----------------------------------------------------------

    def run(self):
        log("conn %d: open from %s:%d" % (self.spid, self.addr[0], self.addr[1]))
        idle = self.server.args.idle_timeout
        self.sock.settimeout(idle if idle and idle > 0 else None)
        threading.Thread(target=self.reader, name="tds-read-%d" % self.spid, daemon=True).start()
        try:
            while not self.server.stop.is_set():
                try:
                    item = self.inbox.get(timeout=0.5)
                except queue.Empty:
                    continue
                if item is None:
                    break
                kind, payload = item
                if kind == "attn":
                    # Cancel arriving when nothing runs still wants its acknowledgement.
                    if self.attn.is_set() and not self.closed.is_set():
                        self.attn.clear()
                        self.server.record(conn=self.spid, kind="attention")
                        sink = Sink(self)
                        sink.write(self.done(TOK_DONE, DONE_ATTN))
                        sink.finish()
                    continue
                if not self.dispatch(kind, payload):
                    break
        except DropConnection:
            log("conn %d: dropped" % self.spid)
        except ProtocolError as exc:
            log("conn %d: malformed request: %s; closing" % (self.spid, exc))
        except Exception as exc:  # never let one client take the server down
            log("conn %d: internal error %s: %s; closing" % (self.spid, type(exc).__name__, exc))
        finally:
            self.close()
            log("conn %d: closed" % self.spid)

    def dispatch(self, kind, payload):
        if kind == PKT_PRELOGIN and not self.logged_in:
            self.prelogin(payload)
            return True
        if kind == PKT_LOGIN7 and not self.logged_in:
            return self.login(payload)
        if not self.logged_in:
            raise ProtocolError("request type 0x%02X before login" % kind)
        scenario, error = self.server.store.get()
        self.scenario = scenario
        self.batch_sql = None
        sink = Sink(self)
        try:
            try:
                if error:
                    raise ScenarioError(error)
                if kind == PKT_SQL_BATCH:
                    self.sql_batch(payload, sink)
                elif kind == PKT_RPC:
                    self.rpc(payload, sink)
                elif kind == PKT_TM:
                    self.transaction_request(payload, sink)
                else:
                    raise ScenarioError("request type 0x%02X is not supported by this test server" % kind)
            except ScenarioError as exc:
                log("conn %d: %s" % (self.spid, exc))
                sink.write(self.message(TOK_ERROR, 50000, 16, 1, "tds_server: %s" % exc))
                sink.write(self.done(TOK_DONE, DONE_ERROR))
            sink.finish()
            if self.batch_sql is not None:
                # The whole reply is out: what the batch did stands, whatever comes after.
                self.server.record(conn=self.spid, kind="complete", batch=self.batch_sql)
        except Attention:
            self.attn.clear()
            # The batch that the attention stopped before its reply was complete.
            self.server.record(conn=self.spid, kind="attention", batch=self.batch_sql)
            sink.write(self.done(TOK_DONE, DONE_ATTN))
            sink.finish()
        except DropConnection:
            try:
                sink.flush_partial()
            except DropConnection:
                pass
            log("conn %d: dropping connection as scripted" % self.spid)
            return False
        return True

    # -- login --------------------------------------------------------------

    def prelogin(self, payload):
        r = Reader(payload)
        options = {}
        for _ in range(64):
            token = r.u8()
            if token == 0xFF:
                break
            off, ln = struct.unpack(">HH", r.take(4))
            if off + ln > len(payload):
                raise ProtocolError("pre-login option outside the packet")
            options[token] = payload[off:off + ln]
        else:
            raise ProtocolError("pre-login option list not terminated")
        enc = options.get(1, b"\x00")
        if enc and enc[0] == 3:
            log("conn %d: client requires encryption; not supported here" % self.spid)
        major, minor, build = (int(x) for x in (self.server.store.get()[0].version.split(".") + ["0", "0"])[:3])
        values = [
            (0x00, struct.pack(">BBHH", major & 0xFF, minor & 0xFF, build & 0xFFFF, 0)),
            (0x01, b"\x02"),  # ENCRYPT_NOT_SUP: plain-text session
            (0x02, b"\x00"),
            (0x03, b""),
            (0x04, b"\x00"),
        ]
        head = bytearray()
        data = bytearray()
        base = len(values) * 5 + 1
        for token, value in values:
            head += struct.pack(">BHH", token, base + len(data), len(value))
            data += value
        head += b"\xFF"
        self.send_packet(PKT_REPLY, bytes(head + data))

    def login(self, payload):
        r = Reader(payload)
        length = r.u32()
        if length > len(payload) or length < 94:
            raise ProtocolError("LOGIN7 length %d does not fit the packet (%d)" % (length, len(payload)))
        version = r.u32()
        packet_size = r.u32()
        r.take(12)  # client prog version, pid, connection id
        _flags1, _flags2, _type_flags, flags3 = r.take(4)
        r.take(8)  # time zone, LCID

        def field():
            off, ln = r.u16(), r.u16()
            if off + ln * 2 > len(payload):
                raise ProtocolError("LOGIN7 field outside the packet")
            return payload[off:off + ln * 2]

        host = field().decode("utf-16-le", "replace")
        user = field().decode("utf-16-le", "replace")
        pwd_raw = field()
        app = field().decode("utf-16-le", "replace")
        _servername = field()
        _extension = field()
        lib = field().decode("utf-16-le", "replace")
        _language = field()
        database = field().decode("utf-16-le", "replace")
        password = bytes(((((b ^ 0xA5) & 0x0F) << 4) | (((b ^ 0xA5) & 0xF0) >> 4)) for b in pwd_raw) \
            .decode("utf-16-le", "replace")

        level = version >> 24
        if level >= 0x74:
            self.tds, ack_version = 0x74, 0x74000004
        elif level == 0x73:
            self.tds, ack_version = 0x73, 0x730B0003
        elif level == 0x72:
            self.tds, ack_version = 0x72, 0x72090002
        else:
            self.tds, ack_version = 0x71, 0x71000001
        self.user = user
        scenario, _err = self.server.store.get()
        self.scenario = scenario
        self.server.record(conn=self.spid, kind="login", user=user, database=database, app=app, host=host,
                           library=lib, tds_version="%08X" % version, packet_size=packet_size)
        sink = Sink(self)
        if scenario.users is not None and scenario.users.get(user.lower()) != password:
            log("conn %d: login failed for %r" % (self.spid, user))
            sink.write(self.message(TOK_ERROR, 18456, 14, 1, "Login failed for user '%s'." % user))
            sink.write(self.done(TOK_DONE, DONE_ERROR))
            sink.finish()
            return False
        db = database or scenario.database
        if scenario.databases is not None and db.lower() not in (d.lower() for d in scenario.databases):
            sink.write(self.message(TOK_ERROR, 4060, 11, 1,
                                    'Cannot open database "%s" requested by the login. The login failed.' % db))
            sink.write(self.message(TOK_ERROR, 18456, 14, 1, "Login failed for user '%s'." % user))
            sink.write(self.done(TOK_DONE, DONE_ERROR))
            sink.finish()
            return False
        self.database = db
        if 512 <= packet_size <= MAX_PACKET:
            negotiated = packet_size
        elif packet_size == 0:
            negotiated = 4096
        else:
            negotiated = max(512, min(packet_size, MAX_PACKET))
        sink.write(self.envchange_str(ENV_DATABASE, db, "master"))
        sink.write(self.message(TOK_INFO, 5701, 0, 2, "Changed database context to '%s'." % db))
        sink.write(self.envchange_bin(ENV_COLLATION, COLLATION, b""))
        sink.write(self.envchange_str(ENV_LANGUAGE, "us_english", ""))
        sink.write(self.message(TOK_INFO, 5703, 0, 1, "Changed language setting to us_english."))
        ver = (scenario.version.split(".") + ["0", "0", "0"])[:3]
        major, minor, build = int(ver[0]), int(ver[1]), int(ver[2])
        body = bytes([1]) + struct.pack(">I", ack_version) + b_varchar("Microsoft SQL Server") \
            + struct.pack(">BBH", major & 0xFF, minor & 0xFF, build & 0xFFFF)
        sink.write(bytes([TOK_LOGINACK]) + struct.pack("<H", len(body)) + body)
        if self.tds >= 0x74 and flags3 & 0x10:
            sink.write(bytes([TOK_FEATUREEXTACK, 0xFF]))  # no optional features acknowledged
        sink.write(self.envchange_str(ENV_PACKETSIZE, str(negotiated), str(self.packet_size)))
        sink.write(self.done(TOK_DONE, DONE_FINAL))
        sink.finish()
        self.packet_size = negotiated
        self.logged_in = True
        log("conn %d: login ok user=%r db=%r app=%r tds=%08X" % (self.spid, user, db, app, version))
        return True

    # -- token builders -----------------------------------------------------

    def done(self, token, status, count=0, cmd=0):
        if self.tds >= 0x72:
            return struct.pack("<BHHQ", token, status, cmd, count)
        return struct.pack("<BHHI", token, status, cmd, count & 0xFFFFFFFF)

    def message(self, token, number, severity, state, text, proc="", line=1):
        body = struct.pack("<iBB", number, state & 0xFF, severity & 0xFF) + us_varchar(text) \
            + b_varchar(self.scenario.server_name if hasattr(self, "scenario") else "TDSTEST") \
            + b_varchar(proc) + (struct.pack("<i", line) if self.tds >= 0x72 else struct.pack("<H", line))
        return bytes([token]) + struct.pack("<H", len(body)) + body

    @staticmethod
    def envchange_str(kind, new, old):
        body = bytes([kind]) + b_varchar(new) + b_varchar(old)
        return bytes([TOK_ENVCHANGE]) + struct.pack("<H", len(body)) + body

    @staticmethod
    def envchange_bin(kind, new, old):
        body = bytes([kind]) + b_varbyte(new) + b_varbyte(old)
        return bytes([TOK_ENVCHANGE]) + struct.pack("<H", len(body)) + body

    def colmetadata(self, columns):
        out = bytearray([TOK_COLMETADATA]) + struct.pack("<H", len(columns))
        for name, typ in columns:
            flags = (0x01 if typ.nullable else 0) | 0x08  # updatability unknown
            out += struct.pack("<I", 0) if self.tds >= 0x72 else struct.pack("<H", 0)
            out += struct.pack("<H", flags) + typ.type_info(self.tds) + b_varchar(name)
        return bytes(out)

    def browse_info(self, tables, layout):
        """TABNAME and COLINFO, the browse information a server sends after COLMETADATA."""
        names = bytearray()
        for t in tables:
            parts = t if isinstance(t, list) else str(t).split(".")
            if not parts or len(parts) > 4:
                raise ScenarioError("a table name has 1 to 4 parts, got %r" % (t,))
            # Names in parts from TDS 7.2 on; 7.1 as acknowledged here (revision 1) has one text.
            if self.tds >= 0x72:
                names += bytes([len(parts)]) + b"".join(us_varchar(str(part)) for part in parts)
            else:
                names += us_varchar(".".join(str(part) for part in parts))
        info = bytearray()
        for number, c in enumerate(layout, start=1):
            c = c if isinstance(c, dict) else {"name": c}
            expression = bool(c.get("expression"))
            table = 0 if expression else to_int(c.get("table", 1))
            if table < 0 or table > len(tables):
                raise ScenarioError("column %r names table %d of %d" % (c.get("name"), table, len(tables)))
            status = (COLINFO_EXPRESSION if expression else 0) | (COLINFO_KEY if c.get("key") else 0)
            base = c.get("base")
            if base is not None and base != c.get("name"):
                status |= COLINFO_DIFFERENT_NAME
            info += bytes([number, table, status])
            if status & COLINFO_DIFFERENT_NAME:
                info += b_varchar(str(base))
        return (bytes([TOK_TABNAME]) + struct.pack("<H", len(names)) + bytes(names)
                + bytes([TOK_COLINFO]) + struct.pack("<H", len(info)) + bytes(info))

    # -- requests -----------------------------------------------------------

    def skip_all_headers(self, r):
        if self.tds < 0x72:
            return
        total = r.u32()
        if total < 4 or total > r.remaining() + 4:
            raise ProtocolError("bad ALL_HEADERS length %d" % total)
        r.take(total - 4)

    def sql_batch(self, payload, sink):
        r = Reader(payload)
        self.skip_all_headers(r)
        raw = r.take(r.remaining())
        if len(raw) % 2:
            raise ProtocolError("odd-length UTF-16 batch text")
        sql = raw.decode("utf-16-le", errors="replace")
        self.server.record(conn=self.spid, kind="batch", sql=sql, database=self.database)
        self.batch_sql = sql
        self.check_attention()
        self.run_statement(sql, sink, in_proc=False, final=True)

    def check_attention(self):
        if self.attn.is_set():
            if self.closed.is_set():
                raise DropConnection()
            raise Attention()

    def run_statement(self, sql, sink, in_proc, final):
        """Answers one SQL text; returns True when an error was reported."""
        if self.server.kill_rx and self.server.kill_rx.search(sql):
            log("conn %d: --kill-after-statement matched" % self.spid)
            raise DropConnection()
        resp = self.scenario.match_statement(sql)
        if resp is not None:
            return self.run_items(resp, sink, in_proc, final)
        fmtonly = re.fullmatch(r"\s*set\s+fmtonly\s+on\s*;?\s*(.*?)\s*;?\s*set\s+fmtonly\s+off\s*;?\s*", sql, re.I | re.S)
        if fmtonly:
            inner = self.scenario.match_statement(fmtonly.group(1))
            if inner is not None:
                shapes = [dict(it, rows=[]) for it in inner if isinstance(it, dict) and "columns" in it]
                return self.run_items(shapes, sink, in_proc, final)
        return self.run_items(self.builtin(sql), sink, in_proc, final)

    def builtin(self, sql):
        """Default answers for what drivers and tools send on their own."""
        s = norm_sql(sql)
        # A bracketed name doubles its "]".
        m = re.fullmatch(r"use\s+(?:\[((?:[^\]]|\]\])+)\]|\"([^\"]+)\"|(\S+))", s, re.I)
        if m:
            orig = re.fullmatch(r"\s*use\s+(?:\[((?:[^\]]|\]\])+)\]|\"([^\"]+)\"|([^\s;]+))\s*;?\s*", sql,
                                re.I | re.S)
            if orig:
                bracketed, quoted, bare = orig.groups()
                name = bracketed.replace("]]", "]") if bracketed else quoted or bare
                return [{"use": name}]
        if re.match(r"set\s", s):
            return [{"rowcount": None}]
        if re.fullmatch(r"(if\s+@@trancount\s*>\s*0\s+)?commit(\s+(tran|transaction|work))?", s):
            return [{"tran": "commit"}]
        if re.fullmatch(r"(if\s+@@trancount\s*>\s*0\s+)?rollback(\s+(tran|transaction|work))?", s):
            return [{"tran": "rollback"}]
        if re.fullmatch(r"begin\s+(tran|transaction)", s):
            return [{"tran": "begin"}]
        simple = {
            "select @@spid": ("SMALLINT", self.spid),
            "select @@version": ("NVARCHAR(300)", "Microsoft SQL Server 2022 (TDS test server) %s"
                                 % self.scenario.version),
            "select db_name()": ("NVARCHAR(128)", self.database),
            "select @@trancount": ("INT", 1 if self.tran else 0),
            "select @@servername": ("NVARCHAR(128)", self.scenario.server_name),
            "select user_name()": ("NVARCHAR(128)", "dbo"),
            "select suser_name()": ("NVARCHAR(128)", self.user),
            "select system_user": ("NVARCHAR(128)", self.user),
            "select 1": ("INT", 1),
        }
        if s in simple:
            typ, val = simple[s]
            return [{"columns": [{"name": "", "type": typ}], "rows": [[val]]}]
        m = re.fullmatch(r"\s*(?:exec|execute)\s+([\w.\[\]#@$]+)\s*(.*?)\s*;?\s*", sql, re.I | re.S)
        if m:
            return [{"call": m.group(1), "args": parse_exec_args(m.group(2))}]
        words = re.findall(r"[\w@#$\[\]]+|\S", sql)
        first = words[0] if words else ""
        if first and first.lower() not in SQL_KEYWORDS and re.fullmatch(r"[\w\[\].]+", first):
            return [{"call": first, "args": parse_exec_args(sql.strip()[len(first):])}]
        log("conn %d: no scenario entry for: %s" % (self.spid, sql.strip()[:200]))
        near = first if first.lower() not in ("", "select") else (words[1] if len(words) > 1 else first)
        return [{"error": {"number": 102, "severity": 15, "state": 1,
                           "message": "Incorrect syntax near '%s'." % near}}]

    def run_items(self, items, sink, in_proc, final, catalog=None):
        """Writes the tokens for a response; returns True when an error was reported."""
        done_tok = TOK_DONEINPROC if in_proc else TOK_DONE
        pending = None  # (status, count, cmd) of the DONE not yet written
        had_error = False

        def flush_pending(more):
            nonlocal pending
            if pending is not None:
                status, count, cmd = pending
                sink.write(self.done(done_tok, status | (DONE_MORE if more else 0), count, cmd))
                pending = None

        if not isinstance(items, list):
            items = [items]
        for item in items:
            self.check_attention()
            if not isinstance(item, dict):
                raise ScenarioError("response items are objects, got %r" % (item,))
            if "columns" in item or (catalog and "rows" in item):
                flush_pending(True)
                pending = (DONE_COUNT, self.result_set(item, sink, catalog), CMD_SELECT)
            elif "rowcount" in item:
                flush_pending(True)
                n = item["rowcount"]
                pending = (0, 0, 0) if n is None else (DONE_COUNT, to_int(n), CMD_UPDATE)
            elif "error" in item:
                e = item["error"]
                flush_pending(True)
                sink.write(self.message(TOK_ERROR, to_int(e.get("number", 50000)), to_int(e.get("severity", 16)),
                                        to_int(e.get("state", 1)), str(e.get("message", "")),
                                        str(e.get("procedure", "")), to_int(e.get("line", 1))))
                pending = (DONE_ERROR, 0, 0)
                had_error = True
            elif "info" in item:
                i = item["info"]
                if isinstance(i, str):
                    i = {"message": i}
                flush_pending(True)
                sink.write(self.message(TOK_INFO, to_int(i.get("number", 0)), to_int(i.get("severity", 0)),
                                        to_int(i.get("state", 1)), str(i.get("message", "")),
                                        str(i.get("procedure", "")), to_int(i.get("line", 1))))
            elif "sleep" in item:
                sink.flush_partial()
                self.sleep(float(item["sleep"]))
            elif item.get("drop_connection"):
                raise DropConnection()
            elif "use" in item:
                flush_pending(True)
                had_error |= self.use_database(str(item["use"]), sink)
                pending = (DONE_ERROR, 0, 0) if had_error else (0, 0, 0)
            elif "tran" in item:
                flush_pending(True)
                self.transaction(item["tran"], sink, source="batch")
                pending = (0, 0, 0)
            elif "call" in item:
                flush_pending(True)
                # An EXEC in a batch runs the procedure and then ends like any statement.
                name = norm_proc(item["call"])
                self.server.record(conn=self.spid, kind="exec", proc=name, params=item.get("args", []))
                err, found = self.run_procedure(name, item.get("args", []), sink, rpc=False)
                if found:
                    sink.write(self.done(TOK_DONEPROC, DONE_MORE | (DONE_ERROR if err else 0)))
                had_error |= err
                pending = (DONE_ERROR if err else 0, 0, 0)
            elif "raw_hex" in item:
                flush_pending(True)
                sink.write(to_bytes(item["raw_hex"]))
            elif "return_status" in item:
                pass  # used by procedure responses, see run_procedure
            else:
                raise ScenarioError("unknown response item %r" % (item,))
        if final or pending is not None:
            if pending is None:
                pending = (0, 0, 0)
            flush_pending(not final)
        return had_error

    def result_set(self, item, sink, catalog=None):
        layout = item.get("columns")
        if layout is None:
            layout = CATALOG_COLUMNS.get(catalog, [])
        columns = []
        for c in layout:
            if isinstance(c, str):
                c = {"name": c, "type": "NVARCHAR(4000)"}
            typ = SqlType(c.get("type", "NVARCHAR(4000)"), c.get("nullable", True), c.get("length"),
                          c.get("precision"), c.get("scale")).effective(self.tds)
            columns.append((str(c.get("name", "")), typ))
        if not columns:
            raise ScenarioError("a result set needs at least one column")
        sink.write(self.colmetadata(columns))
        tables = item.get("tables", [item["table"]] if "table" in item else [])
        if tables:
            sink.write(self.browse_info(tables, layout))
        rows = item.get("rows", [])
        for row in rows:
            self.check_attention()
            if not isinstance(row, list) or len(row) != len(columns):
                raise ScenarioError("row %r does not match %d columns" % (row, len(columns)))
            out = bytearray([TOK_ROW])
            for (_name, typ), v in zip(columns, row):
                out += typ.encode(v, self.tds)
            sink.write(bytes(out))
        return len(rows)

    def sleep(self, seconds):
        deadline = time.monotonic() + max(0.0, min(seconds, 3600.0))
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            if self.attn.wait(min(left, 0.25)):
                self.check_attention()

    def use_database(self, name, sink):
        if self.scenario.databases is not None and name.lower() not in (d.lower() for d in self.scenario.databases):
            sink.write(self.message(TOK_ERROR, 911, 16, 1,
                                    "Database '%s' does not exist. Make sure that the name is entered correctly."
                                    % name))
            return True
        old, self.database = self.database, name
        sink.write(self.envchange_str(ENV_DATABASE, name, old))
        sink.write(self.message(TOK_INFO, 5701, 0, 1, "Changed database context to '%s'." % name))
        self.server.record(conn=self.spid, kind="use", database=name)
        return False

    def transaction(self, what, sink, source):
        self.server.record(conn=self.spid, kind="transaction", action=what, via=source)
        if what == "begin":
            if self.tran is None:
                self.tran_counter += 1
                self.tran = struct.pack("<Q", (self.spid << 32) | self.tran_counter)
                sink.write(self.envchange_bin(ENV_BEGIN_TRAN, self.tran, b""))
        elif what in ("commit", "rollback"):
            if self.tran is not None:
                kind = ENV_COMMIT_TRAN if what == "commit" else ENV_ROLLBACK_TRAN
                sink.write(self.envchange_bin(kind, b"", self.tran))
                self.tran = None

    def transaction_request(self, payload, sink):
        r = Reader(payload)
        self.skip_all_headers(r)
        req = r.u16()
        names = {5: "begin", 7: "commit", 8: "rollback", 9: "save"}
        if req not in names:
            raise ScenarioError("transaction manager request %d is not supported" % req)
        what = names[req]
        if what in ("commit", "rollback") and r.remaining() >= 2:
            # A follow-up begin can ride along (commit-and-begin in one round trip).
            r.take(r.u8() * 2)
            if r.remaining() >= 1 and r.u8() & 0x01:
                self.transaction(what, sink, source="tm")
                what = "begin"
        self.transaction(what, sink, source="tm")
        sink.write(self.done(TOK_DONE, DONE_FINAL))

    # -- RPC ----------------------------------------------------------------

    def rpc(self, payload, sink):
        r = Reader(payload)
        self.skip_all_headers(r)
        calls = []
        for _ in range(1000):
            n = r.u16()
            if n == 0xFFFF:
                pid = r.u16()
                name = PROC_IDS.get(pid, "proc#%d" % pid)
            else:
                name = r.take(n * 2).decode("utf-16-le", "replace")
            r.u16()  # option flags
            params = []
            while r.remaining():
                peek = r.data[r.pos]
                if peek in (0x80, 0xFE, 0xFF):  # batch separator before the next call
                    r.u8()
                    break
                pname = r.take(r.u8() * 2).decode("utf-16-le", "replace")
                pstatus = r.u8()
                ti = read_type_info(r)
                value = read_value(r, ti)
                params.append((pname, value, pstatus, ti))
            calls.append((name, params))
            if not r.remaining():
                break
        for i, (name, params) in enumerate(calls):
            self.server.record(conn=self.spid, kind="rpc", proc=norm_proc(name),
                               params=[[p[0], p[1]] for p in params], database=self.database)
            self.check_attention()
            self.run_rpc(norm_proc(name), params, sink, last=(i == len(calls) - 1))

    def run_rpc(self, name, params, sink, last):
        plain = [(p[0], p[1]) for p in params]
        outputs = []
        if name in ("sp_executesql", "sp_prepexec", "sp_prepare", "sp_execute", "sp_unprepare") \
                and self.scenario.match_procedure(name, plain) is None:
            err = False
            if name == "sp_executesql":
                sql = str(plain[0][1]) if plain else ""
                self.server.record(conn=self.spid, kind="statement", sql=sql, params=plain[2:],
                                       database=self.database)
                err = self.run_statement(sql, sink, in_proc=True, final=False)
            elif name in ("sp_prepexec", "sp_prepare"):
                if len(plain) < 3:
                    raise ScenarioError("%s needs handle, params and statement" % name)
                handle = self.next_handle
                self.next_handle += 1
                sql = str(plain[2][1])
                self.prepared[handle] = sql
                if name == "sp_prepexec":
                    self.server.record(conn=self.spid, kind="statement", sql=sql, params=plain[3:],
                                       database=self.database)
                    err = self.run_statement(sql, sink, in_proc=True, final=False)
                outputs.append((params[0][0] or "@handle", 0, SqlType("INT"), handle))
            elif name == "sp_execute":
                handle = plain[0][1] if plain else None
                if handle not in self.prepared:
                    sink.write(self.message(TOK_ERROR, 8179, 16, 2,
                                            "Could not find prepared statement with handle %s." % handle))
                    err = True
                else:
                    sql = self.prepared[handle]
                    self.server.record(conn=self.spid, kind="statement", sql=sql, params=plain[1:],
                                       database=self.database)
                    err = self.run_statement(sql, sink, in_proc=True, final=False)
            else:
                self.prepared.pop(plain[0][1] if plain else None, None)
            sink.write(struct.pack("<Bi", TOK_RETURNSTATUS, 1 if err else 0))
            for pname, ordinal, typ, value in outputs:
                sink.write(bytes([TOK_RETURNVALUE]) + struct.pack("<H", ordinal) + b_varchar(pname)
                           + b"\x01" + (struct.pack("<I", 0) if self.tds >= 0x72 else struct.pack("<H", 0))
                           + struct.pack("<H", 0x01) + typ.type_info(self.tds) + typ.encode(value, self.tds))
            sink.write(self.done(TOK_DONEPROC, (DONE_ERROR if err else 0) | (0 if last else DONE_MORE)))
            return
        err, _found = self.run_procedure(name, plain, sink, rpc=True)
        sink.write(self.done(TOK_DONEPROC, (DONE_ERROR if err else 0) | (0 if last else DONE_MORE)))

    def run_procedure(self, name, params, sink, rpc):
        """Procedure body up to RETURNSTATUS; returns (error reported, procedure found)."""
        resp = self.scenario.match_procedure(name, params)
        if resp is None and name in ("sp_executesql", "sp_prepexec", "sp_execute") and not rpc:
            sql = str(params[0][1]) if params else ""
            if name == "sp_prepexec" and len(params) >= 3:
                sql = str(params[2][1])
            err = self.run_statement(sql, sink, in_proc=True, final=False)
            sink.write(struct.pack("<Bi", TOK_RETURNSTATUS, 1 if err else 0))
            return err, True
        catalog = name if name in CATALOG_COLUMNS else None
        if resp is None:
            if catalog:
                resp = [{"columns": CATALOG_COLUMNS[catalog], "rows": []}]
            else:
                sink.write(self.message(TOK_ERROR, 2812, 16, 62, "Could not find stored procedure '%s'." % name))
                return True, False
        err = self.run_items(resp, sink, in_proc=True, final=False, catalog=catalog)
        status = next((to_int(it["return_status"]) for it in resp
                       if isinstance(it, dict) and "return_status" in it), 1 if err else 0)
        sink.write(struct.pack("<Bi", TOK_RETURNSTATUS, status))
        return err, True


def parse_exec_args(text):
    """Parses '@a = N'x', 'y', 3, NULL' of an EXEC in a batch into [(name, value)]."""
    args = []
    rx = re.compile(r"\s*(?:(@\w+)\s*=\s*)?(N?'(?:[^']|'')*'|NULL\b|[-+]?[\w.]+)\s*(?:,|$)", re.I | re.S)
    pos = 0
    text = text.strip().rstrip(";")
    for _ in range(256):
        if pos >= len(text):
            break
        m = rx.match(text, pos)
        if not m:
            break
        name, raw = m.group(1) or "", m.group(2)
        if raw.upper() == "NULL":
            value = None
        elif raw.endswith("'"):
            value = raw[raw.index("'") + 1:-1].replace("''", "'")
        else:
            value = raw
        args.append((name, value))
        pos = m.end()
    return args


# ---------------------------------------------------------------------------
# Process


def watch_stdin(server):
    """Control channel: the server lives as long as its parent keeps stdin open."""
    for _ in iter(int, 1):
        line = sys.stdin.readline()
        if not line:
            break
        cmd = line.strip()
        if not cmd:
            continue
        word, _, rest = cmd.partition(" ")
        word = word.lower()
        if word in ("quit", "stop", "exit"):
            break
        if word == "reload":
            server.store.reload(force=True)
            reply = "OK reload" if not server.store.error else "ERROR %s" % server.store.error
        elif word == "scenario" and rest:
            server.store.reload(path=rest.strip())
            reply = "OK scenario" if not server.store.error else "ERROR %s" % server.store.error
        else:
            reply = "ERROR unknown command %r" % cmd
        sys.stdout.write(reply + "\n")
        sys.stdout.flush()
    server.stop.set()


def main(argv=None):
    ap = argparse.ArgumentParser(description="Scripted TDS 7.x server for FreeTDS-based tests (loopback only).")
    ap.add_argument("--port", type=int, default=0, help="TCP port on 127.0.0.1; 0 picks a free one")
    ap.add_argument("--scenario", help="JSON scenario file (re-read when it changes)")
    ap.add_argument("--kill-after-statement", metavar="REGEX",
                    help="drop the connection, without answering, when a statement matches REGEX")
    ap.add_argument("--max-seconds", type=float, default=600.0,
                    help="exit after this many seconds (default 600; 0 = no limit)")
    ap.add_argument("--idle-timeout", type=float, default=300.0,
                    help="close a connection after this many idle seconds")
    ap.add_argument("--no-stdin", action="store_true",
                    help="do not watch stdin (by default the server exits when stdin closes)")
    ap.add_argument("--log-file", help="append one JSON line per request (login, batch, rpc, ...)")
    ap.add_argument("--verbose", action="store_true", help="log every request on stderr")
    args = ap.parse_args(argv)

    server = Server(args)
    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind(("127.0.0.1", args.port))
    lsock.listen(32)
    lsock.settimeout(0.25)
    port = lsock.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    log("listening on 127.0.0.1:%d" % port)

    if not args.no_stdin:
        threading.Thread(target=watch_stdin, args=(server,), name="tds-stdin", daemon=True).start()
    deadline = time.monotonic() + args.max_seconds if args.max_seconds > 0 else None
    while not server.stop.is_set():
        if deadline is not None and time.monotonic() >= deadline:
            log("--max-seconds reached")
            break
        try:
            sock, addr = lsock.accept()
        except socket.timeout:
            continue
        except OSError as exc:
            log("accept failed: %s" % exc)
            time.sleep(0.1)
            continue
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn = Connection(server, sock, addr)
        threading.Thread(target=conn.run, name="tds-conn-%d" % conn.spid, daemon=True).start()
    server.stop.set()
    lsock.close()
    log("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
