"""Checks tds_server.py with the real FreeTDS stack: tsql, unixODBC isql and the
FreeTDS ODBC driver (through a small ctypes client).

Run from the repository root:  python3 -m unittest tests/tds/test_tds_server.py
"""

from __future__ import annotations

import ctypes
import ctypes.util
import json
import os
import queue
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "tds_server.py")

# The driver reads these when it connects, so the ctypes client in this process sees them too.
os.environ["FREETDSCONF"] = os.path.join(HERE, "freetds.conf")
os.environ["TDSVER"] = "7.4"
os.environ.setdefault("LC_ALL", "C.UTF-8")
os.environ.pop("TDSDUMP", None)
CLIENT_ENV = dict(os.environ)


# ---------------------------------------------------------------------------
# Minimal ODBC client over ctypes (unixODBC libodbc.so.2): just what these tests need.

SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT = 1, 2, 3
SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_ERROR, SQL_INVALID_HANDLE = 0, 1, 100, -1, -2
SQL_NTS = -3
SQL_NULL_DATA = -1
SQL_NO_TOTAL = -4
SQL_ATTR_ODBC_VERSION = 200
SQL_ATTR_QUERY_TIMEOUT = 0
SQL_ATTR_AUTOCOMMIT = 102
SQL_ATTR_LOGIN_TIMEOUT = 103
SQL_ATTR_CONNECTION_TIMEOUT = 113
SQL_C_WCHAR = -8
SQL_C_SLONG = -16
SQL_INTEGER = 4
SQL_WVARCHAR = -9
SQL_PARAM_INPUT = 1
SQL_COMMIT, SQL_ROLLBACK = 0, 1
DEFAULT_TIMEOUT = 20  # seconds, per statement

_lib = None


def lib():
    global _lib
    if _lib is None:
        _lib = ctypes.CDLL(ctypes.util.find_library("odbc") or "libodbc.so.2")
        L = _lib
        vp, sh, i, l = ctypes.c_void_p, ctypes.c_short, ctypes.c_int, ctypes.c_long
        L.SQLAllocHandle.argtypes = [sh, vp, ctypes.POINTER(vp)]
        L.SQLFreeHandle.argtypes = [sh, vp]
        L.SQLSetEnvAttr.argtypes = [vp, i, vp, i]
        L.SQLSetConnectAttrW.argtypes = [vp, i, vp, i]
        L.SQLSetStmtAttrW.argtypes = [vp, i, vp, i]
        L.SQLDriverConnectW.argtypes = [vp, vp, ctypes.c_char_p, sh, ctypes.c_char_p, sh,
                                        ctypes.POINTER(sh), ctypes.c_ushort]
        L.SQLExecDirectW.argtypes = [vp, ctypes.c_char_p, i]
        L.SQLPrepareW.argtypes = [vp, ctypes.c_char_p, i]
        L.SQLExecute.argtypes = [vp]
        L.SQLBindParameter.argtypes = [vp, ctypes.c_ushort, sh, sh, sh, ctypes.c_ulong, sh, vp, l,
                                       ctypes.POINTER(l)]
        L.SQLNumResultCols.argtypes = [vp, ctypes.POINTER(sh)]
        L.SQLDescribeColW.argtypes = [vp, ctypes.c_ushort, ctypes.c_char_p, sh, ctypes.POINTER(sh),
                                      ctypes.POINTER(sh), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(sh),
                                      ctypes.POINTER(sh)]
        L.SQLFetch.argtypes = [vp]
        L.SQLGetData.argtypes = [vp, ctypes.c_ushort, sh, vp, l, ctypes.POINTER(l)]
        L.SQLColAttributeW.argtypes = [vp, ctypes.c_ushort, ctypes.c_ushort, vp, sh, ctypes.POINTER(sh),
                                       ctypes.POINTER(l)]
        L.SQLMoreResults.argtypes = [vp]
        L.SQLRowCount.argtypes = [vp, ctypes.POINTER(l)]
        L.SQLGetDiagRecW.argtypes = [sh, vp, sh, ctypes.c_char_p, ctypes.POINTER(i), ctypes.c_char_p, sh,
                                     ctypes.POINTER(sh)]
        L.SQLCancel.argtypes = [vp]
        L.SQLCloseCursor.argtypes = [vp]
        L.SQLEndTran.argtypes = [sh, vp, sh]
        L.SQLDisconnect.argtypes = [vp]
        L.SQLTablesW.argtypes = [vp, ctypes.c_char_p, sh, ctypes.c_char_p, sh, ctypes.c_char_p, sh,
                                 ctypes.c_char_p, sh]
        L.SQLColumnsW.argtypes = [vp, ctypes.c_char_p, sh, ctypes.c_char_p, sh, ctypes.c_char_p, sh,
                                  ctypes.c_char_p, sh]
    return _lib


def wstr(s):
    return None if s is None else (s + "\0").encode("utf-16-le")


def wlen(s):
    return 0 if s is None else SQL_NTS


def diagnostics(handle_type, handle):
    """[(sqlstate, native, message)] of a handle."""
    out = []
    state = ctypes.create_string_buffer(6 * 2 + 2)
    msg = ctypes.create_string_buffer(4096)
    native = ctypes.c_int()
    mlen = ctypes.c_short()
    for rec in range(1, 50):
        rc = lib().SQLGetDiagRecW(handle_type, handle, rec, state, ctypes.byref(native), msg, 2000,
                                  ctypes.byref(mlen))
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            break
        out.append((state.raw[:10].decode("utf-16-le"), native.value,
                    msg.raw[:mlen.value * 2].decode("utf-16-le", "replace")))
    return out


class OdbcError(Exception):
    def __init__(self, where, rc, diags):
        self.where = where
        self.rc = rc
        self.diags = diags
        super().__init__("%s failed (rc=%d): %s" % (where, rc, diags))

    @property
    def states(self):
        return [d[0] for d in self.diags]

    @property
    def messages(self):
        return [d[2] for d in self.diags]


class Result:
    def __init__(self):
        self.sets = []        # [{"columns": [...], "rows": [[str|None]]}]
        self.rowcounts = []   # SQLRowCount after each result
        self.infos = []       # diagnostics from SQL_SUCCESS_WITH_INFO

    @property
    def rows(self):
        return self.sets[0]["rows"] if self.sets else []


class OdbcConnection:
    def __init__(self, conn_str, login_timeout=10):
        L = lib()
        self.env = ctypes.c_void_p()
        self.dbc = ctypes.c_void_p()
        self._check(L.SQLAllocHandle(SQL_HANDLE_ENV, None, ctypes.byref(self.env)), "SQLAllocHandle(env)")
        L.SQLSetEnvAttr(self.env, SQL_ATTR_ODBC_VERSION, ctypes.c_void_p(3), 0)
        self._check(L.SQLAllocHandle(SQL_HANDLE_DBC, self.env, ctypes.byref(self.dbc)), "SQLAllocHandle(dbc)")
        L.SQLSetConnectAttrW(self.dbc, SQL_ATTR_LOGIN_TIMEOUT, ctypes.c_void_p(login_timeout), 0)
        out = ctypes.create_string_buffer(4096)
        olen = ctypes.c_short()
        rc = L.SQLDriverConnectW(self.dbc, None, wstr(conn_str), SQL_NTS, out, 1000, ctypes.byref(olen), 0)
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            diags = diagnostics(SQL_HANDLE_DBC, self.dbc)
            L.SQLFreeHandle(SQL_HANDLE_DBC, self.dbc)
            L.SQLFreeHandle(SQL_HANDLE_ENV, self.env)
            self.dbc = self.env = None
            raise OdbcError("SQLDriverConnect", rc, diags)
        self.connect_infos = diagnostics(SQL_HANDLE_DBC, self.dbc) if rc == SQL_SUCCESS_WITH_INFO else []

    @staticmethod
    def _check(rc, where, handle_type=None, handle=None):
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            diags = diagnostics(handle_type, handle) if handle is not None else []
            raise OdbcError(where, rc, diags)
        return rc

    def close(self):
        L = lib()
        if self.dbc:
            L.SQLDisconnect(self.dbc)
            L.SQLFreeHandle(SQL_HANDLE_DBC, self.dbc)
            self.dbc = None
        if self.env:
            L.SQLFreeHandle(SQL_HANDLE_ENV, self.env)
            self.env = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def cursor(self):
        return OdbcStatement(self)

    def execute(self, sql, timeout=None):
        timeout = DEFAULT_TIMEOUT if timeout is None else timeout
        with self.cursor() as st:
            return st.execute(sql, timeout=timeout)

    def set_autocommit(self, on):
        self._check(lib().SQLSetConnectAttrW(self.dbc, SQL_ATTR_AUTOCOMMIT, ctypes.c_void_p(1 if on else 0), -5),
                    "SQLSetConnectAttr(AUTOCOMMIT)", SQL_HANDLE_DBC, self.dbc)

    def end_tran(self, commit=True):
        self._check(lib().SQLEndTran(SQL_HANDLE_DBC, self.dbc, SQL_COMMIT if commit else SQL_ROLLBACK),
                    "SQLEndTran", SQL_HANDLE_DBC, self.dbc)


class OdbcStatement:
    def __init__(self, conn):
        self.conn = conn
        self.h = ctypes.c_void_p()
        OdbcConnection._check(lib().SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc, ctypes.byref(self.h)),
                          "SQLAllocHandle(stmt)", SQL_HANDLE_DBC, conn.dbc)
        self._keep = []
        # Always bounded: a server that never answers must fail the test, not hang it.
        self.set_timeout(DEFAULT_TIMEOUT)

    def close(self):
        if self.h:
            lib().SQLFreeHandle(SQL_HANDLE_STMT, self.h)
            self.h = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _call(self, rc, where, result=None):
        if rc == SQL_SUCCESS_WITH_INFO and result is not None:
            result.infos.extend(diagnostics(SQL_HANDLE_STMT, self.h))
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA):
            raise OdbcError(where, rc, diagnostics(SQL_HANDLE_STMT, self.h))
        return rc

    def set_timeout(self, seconds):
        self._call(lib().SQLSetStmtAttrW(self.h, SQL_ATTR_QUERY_TIMEOUT, ctypes.c_void_p(seconds), 0),
                   "SQLSetStmtAttr(QUERY_TIMEOUT)")

    def cancel(self):
        return lib().SQLCancel(self.h)

    def execute(self, sql, timeout=DEFAULT_TIMEOUT):
        self.set_timeout(timeout)
        result = Result()
        rc = self._call(lib().SQLExecDirectW(self.h, wstr(sql), SQL_NTS), "SQLExecDirect", result)
        return self._collect(rc, result)

    def execute_params(self, sql, params):
        """Prepared execution with ? markers bound to ints or strings."""
        L = lib()
        result = Result()
        self._call(L.SQLPrepareW(self.h, wstr(sql), SQL_NTS), "SQLPrepare", result)
        for i, value in enumerate(params, start=1):
            ind = ctypes.c_long()
            if isinstance(value, int):
                buf = ctypes.c_int(value)
                ind.value = 0
                rc = L.SQLBindParameter(self.h, i, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                        ctypes.cast(ctypes.byref(buf), ctypes.c_void_p), 0, ctypes.byref(ind))
            else:
                data = value.encode("utf-16-le")
                buf = ctypes.create_string_buffer(data + b"\0\0")
                ind.value = len(data)
                rc = L.SQLBindParameter(self.h, i, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                        max(1, len(value)), 0, ctypes.cast(buf, ctypes.c_void_p), len(data) + 2,
                                        ctypes.byref(ind))
            self._keep.append((buf, ind))
            self._call(rc, "SQLBindParameter")
        rc = self._call(L.SQLExecute(self.h), "SQLExecute", result)
        return self._collect(rc, result)

    def tables(self, catalog=None, schema=None, table=None, types=None):
        result = Result()
        rc = self._call(lib().SQLTablesW(self.h, wstr(catalog), wlen(catalog), wstr(schema), wlen(schema),
                                         wstr(table), wlen(table), wstr(types), wlen(types)), "SQLTables", result)
        return self._collect(rc, result)

    def columns(self, catalog=None, schema=None, table=None, column=None):
        result = Result()
        rc = self._call(lib().SQLColumnsW(self.h, wstr(catalog), wlen(catalog), wstr(schema), wlen(schema),
                                          wstr(table), wlen(table), wstr(column), wlen(column)), "SQLColumns",
                        result)
        return self._collect(rc, result)

    def describe(self):
        L = lib()
        n = ctypes.c_short()
        self._call(L.SQLNumResultCols(self.h, ctypes.byref(n)), "SQLNumResultCols")
        cols = []
        for i in range(1, n.value + 1):
            name = ctypes.create_string_buffer(1024)
            nlen, dtype, digits, nullable = ctypes.c_short(), ctypes.c_short(), ctypes.c_short(), ctypes.c_short()
            size = ctypes.c_ulong()
            self._call(L.SQLDescribeColW(self.h, i, name, 500, ctypes.byref(nlen), ctypes.byref(dtype),
                                         ctypes.byref(size), ctypes.byref(digits), ctypes.byref(nullable)),
                       "SQLDescribeCol")
            cols.append({"name": name.raw[:nlen.value * 2].decode("utf-16-le"), "sql_type": dtype.value,
                         "size": size.value, "digits": digits.value, "nullable": nullable.value})
        return cols

    def column_text(self, col, field):
        """A text attribute of a result column (SQLColAttribute)."""
        buf = ctypes.create_string_buffer(1024)
        length, number = ctypes.c_short(), ctypes.c_long()
        self._call(lib().SQLColAttributeW(self.h, col, field, ctypes.cast(buf, ctypes.c_void_p), len(buf),
                                          ctypes.byref(length), ctypes.byref(number)), "SQLColAttribute")
        return buf.raw[:length.value].decode("utf-16-le")

    def _get(self, col):
        L = lib()
        buf = ctypes.create_string_buffer(65536)
        ind = ctypes.c_long()
        parts = []
        for _ in range(10000):
            rc = L.SQLGetData(self.h, col, SQL_C_WCHAR, ctypes.cast(buf, ctypes.c_void_p), len(buf),
                              ctypes.byref(ind))
            if rc == SQL_NO_DATA:
                break
            self._call(rc, "SQLGetData")
            if ind.value == SQL_NULL_DATA:
                return None
            if rc == SQL_SUCCESS_WITH_INFO and (ind.value == SQL_NO_TOTAL or ind.value >= len(buf) - 1):
                parts.append(buf.raw[:len(buf) - 2])  # truncated chunk minus terminator
                continue
            parts.append(buf.raw[:ind.value])
            break
        return b"".join(parts).decode("utf-16-le", "replace")

    def _collect(self, rc, result):
        L = lib()
        for _ in range(1000):
            if rc == SQL_NO_DATA:
                break
            cols = self.describe()
            if cols:
                rows = []
                while self._call(L.SQLFetch(self.h), "SQLFetch", result) != SQL_NO_DATA:
                    rows.append([self._get(i) for i in range(1, len(cols) + 1)])
                result.sets.append({"columns": cols, "rows": rows})
            count = ctypes.c_long()
            if L.SQLRowCount(self.h, ctypes.byref(count)) == SQL_SUCCESS:
                result.rowcounts.append(count.value)
            rc = self._call(L.SQLMoreResults(self.h), "SQLMoreResults", result)
        return result


# ---------------------------------------------------------------------------
# Harness


class TdsServer:
    """Runs tds_server.py on a free loopback port for one test class."""

    def __init__(self, scenario, *extra_args):
        self.tmp = tempfile.TemporaryDirectory(prefix="tds-test-")
        self.scenario_path = os.path.join(self.tmp.name, "scenario.json")
        self.log_path = os.path.join(self.tmp.name, "requests.jsonl")
        self.err_path = os.path.join(self.tmp.name, "server.err")
        self.write_scenario(scenario)
        self.err = open(self.err_path, "w")
        self.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--scenario", self.scenario_path, "--log-file", self.log_path,
             "--max-seconds", "300", *extra_args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err, text=True, encoding="utf-8")
        self.lines = queue.Queue()
        self.pump = threading.Thread(target=self._pump, daemon=True)
        self.pump.start()
        first = self.next_line(10)
        if not first.startswith("PORT "):
            self.stop()
            raise RuntimeError("server did not report its port: %r\n%s" % (first, self.stderr()))
        self.port = int(first.split()[1])

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return ""
        return line or ""

    def command(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        return self.next_line(10)

    def write_scenario(self, data):
        tmp = self.scenario_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as fh:
            json.dump(data, fh, ensure_ascii=False)
        os.replace(tmp, self.scenario_path)

    def requests(self, kind=None):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as fh:
            entries = [json.loads(line) for line in fh if line.strip()]
        return [e for e in entries if kind is None or e["kind"] == kind]

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as fh:
            return fh.read()

    def alive(self):
        return self.proc.poll() is None

    def conn_str(self, user="sa", password="secret", **extra):
        parts = {"DRIVER": "{FreeTDS}", "SERVER": "127.0.0.1", "PORT": str(self.port), "TDS_Version": "7.4",
                 "UID": user, "PWD": password, "ClientCharset": "UTF-8", "Encryption": "off"}
        parts.update(extra)
        return ";".join("%s=%s" % kv for kv in parts.items())

    def odbc(self, user="sa", password="secret", **extra):
        return OdbcConnection(self.conn_str(user, password, **extra))

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        self.pump.join(10)
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass
        self.err.close()
        self.tmp.cleanup()


def run_tsql(port, script, user="sa", password="secret", extra=(), timeout=30):
    return subprocess.run(["tsql", "-H", "127.0.0.1", "-p", str(port), "-U", user, "-P", password, *extra],
                          input=script, capture_output=True, text=True, encoding="utf-8", timeout=timeout,
                          env=CLIENT_ENV)


def tsql_rows(stdout):
    """Tab-separated result lines of a quiet tsql run (headers included)."""
    return [line.split("\t") for line in stdout.splitlines() if line]


def run_isql(server, lines, user="sa", password="secret", timeout=30):
    conn = "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%d;TDS_Version=7.4;UID=%s;PWD=%s;ClientCharset=UTF-8" % (
        server.port, user, password)
    return subprocess.run(["isql", "-v", "-k", conn, "-b", "-d|", "-c"], input="".join(l + "\n" for l in lines),
                          capture_output=True, text=True, encoding="utf-8", timeout=timeout, env=CLIENT_ENV)


def needs(tool):
    return unittest.skipUnless(shutil.which(tool), "%s is not installed" % tool)


class ServerCase(unittest.TestCase):
    SCENARIO = {}
    ARGS = ()

    @classmethod
    def setUpClass(cls):
        cls.server = TdsServer(cls.SCENARIO, *cls.ARGS)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assertServerAlive(self):
        self.assertTrue(self.server.alive(), self.server.stderr())
        with self.server.odbc() as c:
            self.assertEqual(c.execute("select 1").rows, [["1"]])


def result(columns, rows):
    return {"columns": columns, "rows": rows}


def col(name, typ, **kw):
    return dict(name=name, type=typ, **kw)


# ---------------------------------------------------------------------------
# Login


@needs("tsql")
class LoginTests(ServerCase):
    SCENARIO = {"users": {"sa": "secret", "Jürgen": "pä55 wörd!"}, "databases": ["master", "shop", "Odd ]shop's"],
                "statements": [{"sql": "select 42", "response": result([col("", "INT")], [[42]])}]}

    def test_tsql_login_accepts_only_the_right_password(self):
        cases = [("sa", "secret", True), ("sa", "Secret", False), ("sa", "", False), ("nobody", "secret", False),
                 ("Jürgen", "pä55 wörd!", True), ("Jürgen", "pa55 word!", False)]
        for user, password, ok in cases:
            with self.subTest(user=user, password=password):
                out = run_tsql(self.server.port, "select 42\ngo\n", user, password, extra=("-o", "q"))
                if ok:
                    self.assertEqual(out.returncode, 0, out.stderr)
                    self.assertIn("42", tsql_rows(out.stdout)[-1])
                else:
                    self.assertNotEqual(out.returncode, 0)
                    self.assertIn("Login failed for user '%s'." % user, out.stderr)
                    self.assertIn("18456", out.stderr)

    @needs("isql")
    def test_isql_login(self):
        good = run_isql(self.server, ["select 42"])
        self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
        self.assertIn("42", good.stdout.splitlines())
        bad = run_isql(self.server, ["select 42"], password="nope")
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("Login failed for user 'sa'.", bad.stdout + bad.stderr)

    def test_odbc_login_failure_carries_the_server_error(self):
        for user, password in [("sa", "wrong"), ("ghost", "secret")]:
            with self.subTest(user=user):
                with self.assertRaises(OdbcError) as ctx:
                    self.server.odbc(user, password)
                natives = [d[1] for d in ctx.exception.diags]
                self.assertIn(18456, natives)
                self.assertTrue(any("Login failed for user '%s'." % user in m for m in ctx.exception.messages))

    def test_login_database_and_use(self):
        with self.server.odbc(DATABASE="shop") as c:
            self.assertEqual(c.execute("select db_name()").rows, [["shop"]])
            res = c.execute("use master")
            self.assertTrue(any("Changed database context to 'master'." in d[2] for d in res.infos))
            self.assertEqual(c.execute("select db_name()").rows, [["master"]])
            with self.assertRaises(OdbcError) as ctx:
                c.execute("use [nowhere]")
            self.assertIn(911, [d[1] for d in ctx.exception.diags])
            self.assertEqual(c.execute("select db_name()").rows, [["master"]])
            c.execute("use [Odd ]]shop's]")
            self.assertEqual(c.execute("select db_name()").rows, [["Odd ]shop's"]])
        # The log says in which database each batch ran.
        ran = [(e["sql"], e["database"]) for e in self.server.requests("batch") if "db_name" in e["sql"]]
        self.assertEqual(ran, [("select db_name()", "shop"), ("select db_name()", "master"),
                               ("select db_name()", "master"), ("select db_name()", "Odd ]shop's")])
        with self.assertRaises(OdbcError) as ctx:
            self.server.odbc(DATABASE="nowhere")
        self.assertIn(4060, [d[1] for d in ctx.exception.diags])

    def test_login_is_recorded(self):
        run_tsql(self.server.port, "select 42\ngo\n", extra=("-o", "q"))
        logins = [e for e in self.server.requests("login") if e["app"] == "TSQL"]
        self.assertTrue(logins)
        self.assertEqual(logins[-1]["user"], "sa")
        self.assertEqual(logins[-1]["tds_version"], "74000004")


class OpenLoginTests(ServerCase):
    SCENARIO = {}  # no "users": any login is accepted

    def test_any_credentials_are_accepted_without_a_user_table(self):
        for user, password in [("a", "b"), ("x", "")]:
            with self.subTest(user=user):
                with self.server.odbc(user, password) as c:
                    self.assertEqual(c.execute("select suser_name()").rows, [[user]])


# ---------------------------------------------------------------------------
# Data types

# (column name, type, value sent, text the client reads, ODBC SQL type FreeTDS reports)
TYPE_CASES = [
    ("int_min", "INT", -2147483648, "-2147483648", 4),
    ("bigint_max", "BIGINT", 9223372036854775807, "9223372036854775807", -5),
    ("smallint", "SMALLINT", -32768, "-32768", 5),
    ("tinyint", "TINYINT", 255, "255", -6),
    ("bit_true", "BIT", True, "1", -7),
    ("bit_zero", "BIT", 0, "0", -7),
    ("decimal", "DECIMAL(10,2)", "-12345678.90", "-12345678.90", 2),
    ("numeric38", "NUMERIC(38,10)", "1234567890123456789012345678.0123456789",
     "1234567890123456789012345678.0123456789", 2),
    ("decimal_round", "DECIMAL(5,1)", 12.25, "12.3", 2),
    ("float", "FLOAT", 1.5, "1.5", 8),
    ("real", "REAL", -3.25, "-3.25", 7),
    ("money", "MONEY", "-922337203685477.5808", "-922337203685477.5808", 3),
    ("smallmoney", "SMALLMONEY", "12.5", "12.5000", 3),
    ("nvarchar", "NVARCHAR(20)", "Grüße 名", "Grüße 名", -9),
    ("nvarchar_empty", "NVARCHAR(5)", "", "", -9),
    ("nvarchar_max", "NVARCHAR(max)", "Ünïcödé ∑ 😀", "Ünïcödé ∑ 😀", -9),
    ("varchar", "VARCHAR(10)", "café", "café", 12),
    ("varchar_max", "VARCHAR(max)", "plain", "plain", 12),
    ("nchar", "NCHAR(5)", "ab", "ab   ", -8),
    ("char", "CHAR(3)", "x", "x  ", 1),
    ("datetime", "DATETIME", "2024-02-29 13:45:59.997", "2024-02-29 13:45:59.997", 93),
    ("datetime_ms", "DATETIME", "2024-01-02 03:04:05.123", "2024-01-02 03:04:05.123", 93),
    ("smalldatetime", "SMALLDATETIME", "2079-06-06 23:59", "2079-06-06 23:59:00", 93),
    ("date", "DATE", "2024-02-29", "2024-02-29", 91),
    ("time", "TIME(3)", "23:59:59.123", "23:59:59.123", -154),
    ("datetime2", "DATETIME2(7)", "9999-12-31 23:59:59.9999999", "9999-12-31 23:59:59.9999999", 93),
    ("datetimeoffset", "DATETIMEOFFSET(3)", "2024-01-02 03:04:05.123+05:30", "2024-01-02 03:04:05.123 +05:30",
     -155),
    ("varbinary", "VARBINARY(10)", "0xDEADBEEF", "deadbeef", -3),
    ("varbinary_max", "VARBINARY(max)", "00ff", "00ff", -3),
    ("binary", "BINARY(3)", "0x0102", "010200", -2),
    ("guid", "UNIQUEIDENTIFIER", "6f9619ff-8b86-d011-b42d-00c04fc964ff", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
     -11),
]
# Same types declared NOT NULL travel as the fixed-length wire types.
NOT_NULL_CASES = [
    ("nn_int", "INT", 7, "7", 4),
    ("nn_bigint", "BIGINT", -1, "-1", -5),
    ("nn_bit", "BIT", False, "0", -7),
    ("nn_float", "FLOAT", 2, "2", 8),
    ("nn_money", "MONEY", "0.0001", "0.0001", 3),
    ("nn_datetime", "DATETIME", "1753-01-01", "1753-01-01 00:00:00.000", 93),
]

BIG_TEXT = ("Grüße 名 " * 12000)[:100000]


@needs("tsql")
class TypeTests(ServerCase):
    SCENARIO = {
        "users": {"sa": "secret"},
        "statements": [
            {"sql": "select * from all_types",
             "response": result([col(n, t) for n, t, _v, _e, _s in TYPE_CASES]
                                + [col(n, t, nullable=False) for n, t, _v, _e, _s in NOT_NULL_CASES],
                                [[c[2] for c in TYPE_CASES] + [c[2] for c in NOT_NULL_CASES],
                                 [None] * len(TYPE_CASES) + [c[2] for c in NOT_NULL_CASES]])},
            {"sql": "select big from t", "response": result([col("big", "NVARCHAR(max)")], [[BIG_TEXT]])},
            {"sql": "select n from many",
             "response": result([col("n", "INT"), col("label", "NVARCHAR(40)")],
                                [[i, "row %d ü" % i] for i in range(3000)])},
            {"sql": "select broken", "response": result([col("x", "INT")], [["not a number"]])},
            {"sql": "select long_string", "response": result([col("x", "NVARCHAR(3)")], [["abcd"]])},
        ],
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with cls.server.odbc() as c:
            with c.cursor() as st:
                cls.result = st.execute("select * from all_types")

    def test_values_and_odbc_types(self):
        columns = self.result.sets[0]["columns"]
        values, nulls = self.result.rows
        for i, (name, typ, _sent, text, sql_type) in enumerate(TYPE_CASES):
            with self.subTest(column=name, type=typ):
                self.assertEqual(columns[i]["name"], name)
                self.assertEqual(values[i], text)
                self.assertEqual(columns[i]["sql_type"], sql_type)
                self.assertEqual(columns[i]["nullable"], 1)
                self.assertIsNone(nulls[i])

    def test_not_null_columns(self):
        columns = self.result.sets[0]["columns"]
        base = len(TYPE_CASES)
        for j, (name, typ, _sent, text, sql_type) in enumerate(NOT_NULL_CASES):
            with self.subTest(column=name, type=typ):
                self.assertEqual(columns[base + j]["nullable"], 0)
                self.assertEqual(columns[base + j]["sql_type"], sql_type)
                self.assertEqual(self.result.rows[0][base + j], text)
                self.assertEqual(self.result.rows[1][base + j], text)

    def test_precision_and_scale_reach_the_driver(self):
        columns = {c["name"]: c for c in self.result.sets[0]["columns"]}
        for name, size, digits in [("decimal", 10, 2), ("numeric38", 38, 10), ("nvarchar", 20, 0),
                                   ("varchar", 10, 0), ("time", 12, 3), ("datetime2", 27, 7)]:
            with self.subTest(column=name):
                self.assertEqual((columns[name]["size"], columns[name]["digits"]), (size, digits))

    def test_tsql_reads_the_same_values(self):
        out = run_tsql(self.server.port, "select * from all_types\ngo\n", extra=("-o", "q"))
        self.assertEqual(out.returncode, 0, out.stderr)
        header, values, nulls = tsql_rows(out.stdout)[-3:]
        self.assertEqual(header[:len(TYPE_CASES)], [c[0] for c in TYPE_CASES])
        by_name = dict(zip(header, values))
        # tsql formats dates its own way; compare the types it prints plainly.
        for name in ["int_min", "bigint_max", "decimal", "numeric38", "money", "nvarchar", "nvarchar_max",
                     "varchar", "nchar", "varbinary", "guid"]:
            with self.subTest(column=name):
                expected = next(c[3] for c in TYPE_CASES if c[0] == name)
                self.assertEqual(by_name[name], expected)
        self.assertEqual(nulls[:len(TYPE_CASES)], ["NULL"] * len(TYPE_CASES))

    @needs("isql")
    def test_isql_reads_non_ascii_text(self):
        out = run_isql(self.server, ["select * from all_types"])
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = out.stdout.splitlines()
        header = lines.index(next(l for l in lines if l.startswith("int_min|")))
        row = dict(zip(lines[header].split("|"), lines[header + 1].split("|")))
        self.assertEqual(row["nvarchar"], "Grüße 名")
        self.assertEqual(row["varchar"], "café")
        self.assertEqual(row["nvarchar_max"], "Ünïcödé ∑ 😀")

    def test_values_larger_than_a_packet(self):
        with self.server.odbc() as c:
            self.assertEqual(c.execute("select big from t").rows, [[BIG_TEXT]])
            many = c.execute("select n from many")
        self.assertEqual(len(many.rows), 3000)
        self.assertEqual(many.rows[0], ["0", "row 0 ü"])
        self.assertEqual(many.rows[-1], ["2999", "row 2999 ü"])
        self.assertEqual(many.rowcounts[0], 3000)
        out = run_tsql(self.server.port, "select n from many\ngo\n")
        self.assertIn("(3000 rows affected)", out.stdout)

    def test_impossible_scenario_values_become_errors(self):
        with self.server.odbc() as c:
            for sql, fragment in [("select broken", "not an integer"), ("select long_string", "longer than")]:
                with self.subTest(sql=sql):
                    with self.assertRaises(OdbcError) as ctx:
                        c.execute(sql)
                    self.assertTrue(any(fragment in m for m in ctx.exception.messages), ctx.exception.diags)
            self.assertEqual(c.execute("select 1").rows, [["1"]])


# ---------------------------------------------------------------------------
# Responses: several results, counts, errors, messages, matching


@needs("tsql")
class ResponseTests(ServerCase):
    SCENARIO = {
        "users": {"sa": "secret"},
        "statements": [
            {"sql": "select * from a; select * from b",
             "response": [result([col("a", "INT")], [[1], [2]]),
                          {"info": {"number": 0, "message": "between the results"}},
                          result([col("b", "NVARCHAR(5)"), col("c", "BIT")], [["x", True]]),
                          {"rowcount": 4}]},
            {"sql": "update t set x = 1 where y > 2", "response": {"rowcount": 3}},
            {"sql": "delete from t", "response": [{"rowcount": 0}]},
            {"sql": "select boom", "response": {"error": {"number": 50001, "severity": 16, "state": 2,
                                                          "message": "Arithmetic overflow – ß"}}},
            {"sql": "select then_fail",
             "response": [result([col("ok", "INT")], [[1]]),
                          {"error": {"number": 547, "severity": 16, "state": 0,
                                     "message": "The statement conflicted with a constraint."}}]},
            {"sql": "print 'hi'", "response": {"info": {"number": 0, "message": "hi there"}}},
            {"regex": r"select \* from users where id = \d+",
             "response": result([col("id", "INT")], [[7]])},
            {"sql": "select * from t", "response": result([col("v", "NVARCHAR(10)")], [["first"]])},
        ],
    }

    def test_several_result_sets(self):
        with self.server.odbc() as c:
            res = c.execute("select * from a; select * from b")
        self.assertEqual([s["rows"] for s in res.sets], [[["1"], ["2"]], [["x", "1"]]])
        self.assertEqual([c["name"] for c in res.sets[1]["columns"]], ["b", "c"])
        self.assertEqual(res.rowcounts[:2], [2, 1])
        self.assertTrue(any("between the results" in d[2] for d in res.infos))
        out = run_tsql(self.server.port, "select * from a; select * from b\ngo\n", extra=("-o", "q"))
        self.assertEqual(tsql_rows(out.stdout), [["a"], ["1"], ["2"], ["b", "c"], ["x", "1"]])

    def test_row_counts(self):
        with self.server.odbc() as c:
            for sql, count in [("update t set x = 1 where y > 2", 3), ("delete from t", 0)]:
                with self.subTest(sql=sql):
                    res = c.execute(sql)
                    self.assertEqual(res.sets, [])
                    self.assertEqual(res.rowcounts, [count])
        # tsql prints no count for DML, so only the driver's SQLRowCount is checked.

    def test_error_reaches_the_client(self):
        with self.server.odbc() as c:
            with self.assertRaises(OdbcError) as ctx:
                c.execute("select boom")
            self.assertEqual(ctx.exception.diags[0][1], 50001)
            self.assertEqual(ctx.exception.diags[0][0], "42000")
            self.assertIn("Arithmetic overflow – ß", ctx.exception.diags[0][2])
            self.assertEqual(c.execute("select 1").rows, [["1"]])  # connection still usable
        out = run_tsql(self.server.port, "select boom\ngo\n", extra=("-o", "q"))
        self.assertIn("Msg 50001 (severity 16, state 2)", out.stderr)
        self.assertIn("Arithmetic overflow – ß", out.stderr)

    @needs("isql")
    def test_isql_shows_the_error(self):
        out = run_isql(self.server, ["select boom", "select 1"])
        self.assertIn("Arithmetic overflow – ß", out.stdout + out.stderr)
        self.assertIn("1", out.stdout.splitlines())  # the next statement still ran

    def test_error_after_a_result_set(self):
        with self.server.odbc() as c:
            with c.cursor() as st:
                with self.assertRaises(OdbcError) as ctx:
                    st.execute("select then_fail")
            self.assertEqual(ctx.exception.where, "SQLMoreResults")
            self.assertEqual(ctx.exception.diags[0][1], 547)

    def test_info_message(self):
        with self.server.odbc() as c:
            res = c.execute("print 'hi'")
        self.assertEqual(res.sets, [])
        self.assertEqual([d[2] for d in res.infos], ["[FreeTDS][SQL Server]hi there"])
        self.assertEqual(res.infos[0][0], "01000")
        out = run_tsql(self.server.port, "print 'hi'\ngo\n", extra=("-o", "q"))
        self.assertIn("hi there", out.stdout + out.stderr)

    def test_statement_matching(self):
        cases = [
            ("select * from t", [["first"]]),
            ("  SELECT *\n   FROM t ;  ", [["first"]]),           # whitespace, case and ';' do not matter
            ("select * from users where id = 12", [["7"]]),     # regex rule
            ("SELECT * FROM USERS WHERE ID = 3", [["7"]]),      # regexes ignore case
        ]
        with self.server.odbc() as c:
            for sql, rows in cases:
                with self.subTest(sql=sql):
                    self.assertEqual(c.execute(sql).rows, rows)

    def test_unknown_statements_get_realistic_errors(self):
        cases = [
            ("frobnicate the table", 2812, "Could not find stored procedure 'frobnicate'."),
            ("select * from users where id = x", 102, "Incorrect syntax near '*'."),
            ("exec dbo.no_such_proc 1", 2812, "Could not find stored procedure 'no_such_proc'."),
        ]
        with self.server.odbc() as c:
            for sql, number, message in cases:
                with self.subTest(sql=sql):
                    with self.assertRaises(OdbcError) as ctx:
                        c.execute(sql)
                    self.assertEqual(ctx.exception.diags[0][1], number)
                    self.assertTrue(ctx.exception.diags[0][2].endswith(message), ctx.exception.diags)

    def test_built_in_answers(self):
        with self.server.odbc() as a, self.server.odbc() as b:
            spid_a = a.execute("select @@spid").rows[0][0]
            spid_b = b.execute("select @@spid").rows[0][0]
            self.assertNotEqual(spid_a, spid_b)
            for sql in ["SET TEXTSIZE 2147483647", "set nocount on", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"]:
                with self.subTest(sql=sql):
                    self.assertEqual(a.execute(sql).sets, [])
            self.assertIn("SQL Server", a.execute("select @@version").rows[0][0])
            self.assertEqual(a.execute("select @@trancount").rows, [["0"]])


class BrowseInfoTests(ServerCase):
    """A result set that names its base tables sends TABNAME and COLINFO, which the driver turns
    into the base table, schema, catalog and column names of each column."""
    SCENARIO = {"statements": [
        {"sql": "select id, label, n * 2 as twice from items",
         "response": result([col("id", "INT", nullable=False, key=True), col("label", "NVARCHAR(20)", base="name"),
                             col("twice", "INT", expression=True)], [[1, "a", 2]]) | {"table": ["shop", "dbo", "it]ems"]}},
        {"sql": "select a.x, b.y from a, b",
         "response": result([col("x", "INT"), col("y", "INT", table=2)], [[1, 2]]) | {"tables": ["dbo.a", "b"]}},
        {"sql": "select 1 as plain", "response": result([col("plain", "INT")], [[1]])},
    ]}
    BASE_COLUMN, BASE_TABLE, SCHEMA, CATALOG = 22, 23, 16, 17

    def names(self, sql, tds_version):
        with self.server.odbc(TDS_Version=tds_version) as c, c.cursor() as st:
            st._call(lib().SQLExecDirectW(st.h, wstr(sql), SQL_NTS), "SQLExecDirect")
            return [tuple(st.column_text(i, f) for f in (self.CATALOG, self.SCHEMA, self.BASE_TABLE, self.BASE_COLUMN))
                    for i in range(1, len(st.describe()) + 1)]

    def test_base_names_reach_the_driver(self):
        for version in ("7.1", "7.2", "7.4"):
            with self.subTest(tds_version=version):
                # FreeTDS names a base column only when it differs from the result's column, and then
                # also reports it as the column's name.
                self.assertEqual(self.names("select id, label, n * 2 as twice from items", version),
                                 [("shop", "dbo", "it]ems", ""), ("shop", "dbo", "it]ems", "name"), ("", "", "", "")])
                self.assertEqual(self.names("select a.x, b.y from a, b", version),
                                 [("", "dbo", "a", ""), ("", "", "b", "")])
                self.assertEqual(self.names("select 1 as plain", version), [("", "", "", "")])


class ScenarioReloadTests(ServerCase):
    SCENARIO = {"statements": {"select v": [result([col("v", "INT")], [[1]])]}}

    def test_file_change_and_control_commands(self):
        with self.server.odbc() as c:
            self.assertEqual(c.execute("select v").rows, [["1"]])
            self.server.write_scenario({"statements": {"select v": [result([col("v", "INT")], [[2]])]}})
            self.assertEqual(c.execute("select v").rows, [["2"]])  # re-read on change
            other = os.path.join(self.server.tmp.name, "other.json")
            with open(other, "w", encoding="utf-8") as fh:
                json.dump({"statements": {"select v": [result([col("v", "INT")], [[3]])]}}, fh)
            self.assertEqual(self.server.command("scenario " + other), "OK scenario")
            self.assertEqual(c.execute("select v").rows, [["3"]])
            with open(other, "w", encoding="utf-8") as fh:
                fh.write("{ not json")
            self.assertTrue(self.server.command("reload").startswith("ERROR"))
            with self.assertRaises(OdbcError) as ctx:
                c.execute("select v")
            self.assertIn("scenario", ctx.exception.diags[0][2])
            self.assertEqual(self.server.command("scenario " + self.server.scenario_path), "OK scenario")
            self.assertEqual(c.execute("select v").rows, [["2"]])
        self.assertEqual(self.server.command("frobnicate"), "ERROR unknown command 'frobnicate'")


# ---------------------------------------------------------------------------
# Time-outs, cancel, concurrency


class CancelTests(ServerCase):
    SCENARIO = {"statements": [
        {"regex": "waitfor delay .*", "response": [{"sleep": 30}, result([col("late", "INT")], [[1]])]},
        {"sql": "slow rows", "response": [result([col("n", "INT")], [[1]]), {"sleep": 30},
                                          result([col("m", "INT")], [[2]])]},
    ]}
    BOUND = 15  # seconds; far below the 30 s the server would otherwise sleep

    def test_query_timeout_sends_attention_and_the_connection_recovers(self):
        with self.server.odbc() as c:
            with c.cursor() as st:
                start = time.monotonic()
                with self.assertRaises(OdbcError) as ctx:
                    st.execute("waitfor delay '00:00:30'", timeout=1)
                self.assertLess(time.monotonic() - start, self.BOUND)
            self.assertIn("HYT00", ctx.exception.states)
            self.assertEqual(c.execute("select 1").rows, [["1"]])
        self.assertTrue(self.server.requests("attention"))

    def test_cancel_from_another_thread(self):
        with self.server.odbc() as c:
            for sql in ["waitfor delay '00:00:30'", "slow rows"]:
                with self.subTest(sql=sql):
                    st = c.cursor()
                    outcome = {}

                    def run():
                        try:
                            outcome["result"] = st.execute(sql)
                        except OdbcError as exc:
                            outcome["error"] = exc

                    worker = threading.Thread(target=run)
                    start = time.monotonic()
                    worker.start()
                    for _ in range(100):  # wait until the server has the request
                        if any(e.get("sql") == sql for e in self.server.requests("batch")):
                            break
                        time.sleep(0.05)
                    time.sleep(0.2)
                    st.cancel()
                    worker.join(self.BOUND)
                    self.assertFalse(worker.is_alive(), "cancel did not end the statement")
                    self.assertLess(time.monotonic() - start, self.BOUND)
                    if "error" in outcome:
                        self.assertIn("HY008", outcome["error"].states)
                    else:  # the first result set may already have arrived
                        self.assertEqual(outcome["result"].sets[0]["rows"], [["1"]])
                    st.close()
                    self.assertEqual(c.execute("select 1").rows, [["1"]])

    def test_the_log_tells_completed_batches_from_interrupted_ones(self):
        stopped = "waitfor delay 'logged'"
        with self.server.odbc() as c:
            c.execute("select @@servername")
            with c.cursor() as st:
                with self.assertRaises(OdbcError):
                    st.execute(stopped, timeout=1)
        for _ in range(100):  # the attention's entry may follow the driver's return
            if any(e["batch"] == stopped for e in self.server.requests("attention")):
                break
            time.sleep(0.05)
        complete = [e["batch"] for e in self.server.requests("complete")]
        self.assertIn("select @@servername", complete)
        self.assertNotIn(stopped, complete)
        self.assertIn(stopped, [e["batch"] for e in self.server.requests("attention")])

    def test_connections_are_served_concurrently(self):
        with self.server.odbc() as sleeper, self.server.odbc() as other:
            st = sleeper.cursor()
            worker = threading.Thread(target=lambda: self.assertRaises(OdbcError, st.execute,
                                                                       "waitfor delay 'x'", 20))
            worker.start()
            try:
                for _ in range(100):
                    if any(e.get("sql") == "waitfor delay 'x'" for e in self.server.requests("batch")):
                        break
                    time.sleep(0.05)
                self.assertEqual(other.execute("select 1").rows, [["1"]])
                self.assertTrue(worker.is_alive())  # the first one is still sleeping
            finally:
                st.cancel()
                worker.join(self.BOUND)
                st.close()

    @needs("tsql")
    def test_parallel_tsql_sessions(self):
        procs = [subprocess.Popen(["tsql", "-H", "127.0.0.1", "-p", str(self.server.port), "-U", "u%d" % i,
                                   "-P", "p", "-o", "q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, env=CLIENT_ENV) for i in range(6)]
        outs = [p.communicate("select suser_name()\ngo\n", timeout=30) for p in procs]
        for i, (out, _err) in enumerate(outs):
            self.assertEqual(tsql_rows(out)[-1], ["u%d" % i])


# ---------------------------------------------------------------------------
# Catalogue calls, parameters, transactions


class CatalogTests(ServerCase):
    SCENARIO = {
        "statements": [
            {"sql": "select name from users where id = @P1 and nick = @P2",
             "response": result([col("name", "NVARCHAR(20)")], [["ann"]])},
            {"sql": "insert into t values (1)", "response": {"rowcount": 1}},
        ],
        "procedures": [
            {"name": "sp_tables", "response": [{"rows": [["shop", "dbo", "users", "TABLE", None],
                                                         ["shop", "dbo", "orders", "VIEW", "remark"]]}]},
            {"name": "sp_columns", "params": {"@table_name": "users"},
             "response": [{"rows": [["shop", "dbo", "users", "id", 4, "int", 10, 4, 0, 10, 0, None, None, 4,
                                     None, None, 1, "NO", 56]]}]},
        ],
    }

    def test_tables_from_the_scenario(self):
        with self.server.odbc() as c, c.cursor() as st:
            res = st.tables()
        self.assertEqual([x["name"] for x in res.sets[0]["columns"]],
                         ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"])
        self.assertEqual(res.rows, [["shop", "dbo", "users", "TABLE", None], ["shop", "dbo", "orders", "VIEW",
                                                                                 "remark"]])
        self.assertEqual(self.server.requests("rpc")[-1]["proc"], "sp_tables")

    def test_columns_match_on_parameters_or_default_to_empty(self):
        with self.server.odbc() as c:
            with c.cursor() as st:
                users = st.columns(table="users")
            with c.cursor() as st:
                other = st.columns(table="other")
        self.assertEqual(users.rows[0][2:6], ["users", "id", "4", "int"])
        self.assertEqual(len(other.sets[0]["columns"]), 19)
        self.assertEqual(other.sets[0]["columns"][3]["name"], "COLUMN_NAME")
        self.assertEqual(other.rows, [])
        calls = [e for e in self.server.requests("rpc") if e["proc"] == "sp_columns"]
        self.assertEqual([dict(map(tuple, e["params"])).get("@table_name") for e in calls[-2:]], ["users", "other"])

    @needs("tsql")
    def test_exec_in_a_batch(self):
        out = run_tsql(self.server.port, "exec sp_columns @table_name = N'users'\ngo\nsp_tables\ngo\n",
                       extra=("-o", "q"))
        rows = tsql_rows(out.stdout)
        self.assertIn("COLUMN_NAME", rows[0])
        self.assertEqual(rows[1][3], "id")
        self.assertIn(["shop", "dbo", "orders", "VIEW", "remark"], rows)

    def test_parameters_are_decoded(self):
        with self.server.odbc() as c, c.cursor() as st:
            res = st.execute_params("select name from users where id = ? and nick = ?", [42, "Grüße 名"])
        self.assertEqual(res.rows, [["ann"]])
        stmt = self.server.requests("statement")[-1]
        self.assertEqual(stmt["sql"], "select name from users where id = @P1 and nick = @P2")
        self.assertEqual([p[1] for p in stmt["params"]], [42, "Grüße 名"])

    def test_transactions(self):
        with self.server.odbc() as c:
            c.set_autocommit(False)
            self.assertEqual(c.execute("insert into t values (1)").rowcounts, [1])
            self.assertEqual(c.execute("select @@trancount").rows, [["1"]])
            c.end_tran(commit=True)
            c.execute("insert into t values (1)")
            c.end_tran(commit=False)
            c.set_autocommit(True)
            self.assertEqual(c.execute("select @@trancount").rows, [["0"]])
        actions = [e["action"] for e in self.server.requests("transaction")]
        self.assertEqual(actions[:3], ["begin", "commit", "begin"])
        self.assertIn("rollback", actions[3:])


# ---------------------------------------------------------------------------
# Failures: dropped connections and malformed input


def raw_connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.settimeout(5)
    return s


def packet(ptype, payload, eom=True):
    return struct.pack(">BBHHBB", ptype, 1 if eom else 0, len(payload) + 8, 0, 1, 0) + payload


def login7(user="sa", password="secret"):
    def enc_pwd(p):
        return bytes((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5 for b in p.encode("utf-16-le"))

    fields = ["host".encode("utf-16-le"), user.encode("utf-16-le"), enc_pwd(password), b"", b"", b"", b"", b"", b""]
    offset = 94
    table = b""
    data = b""
    for f in fields:
        table += struct.pack("<HH", offset + len(data), len(f) // 2)
        data += f
    fixed = struct.pack("<IIIIII4BiI", 0, 0x74000004, 4096, 0, 0, 0, 0xE0, 0x03, 0, 0, 0, 0x409) + table \
        + b"\x00" * 6 + struct.pack("<HHHHHHI", offset + len(data), 0, offset + len(data), 0,
                                    offset + len(data), 0, 0)
    body = fixed + data
    return struct.pack("<I", len(body)) + body[4:]


def read_reply(sock):
    data = b""
    for _ in range(1000):
        head = sock.recv(8, socket.MSG_WAITALL)
        if len(head) < 8:
            return None
        length = struct.unpack(">H", head[2:4])[0]
        data += sock.recv(length - 8, socket.MSG_WAITALL)
        if head[1] & 1:
            return data
    return None


def logged_in_socket(port):
    s = raw_connect(port)
    s.sendall(packet(0x12, b"\xFF"))
    read_reply(s)
    s.sendall(packet(0x10, login7()))
    reply = read_reply(s)
    assert reply is not None and b"\xAD" in reply, reply
    return s


def closed_by_peer(sock):
    try:
        for _ in range(100):
            if not sock.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False
    return False


class FailureTests(ServerCase):
    SCENARIO = {"statements": [
        {"sql": "select vanish", "response": [result([col("a", "INT")], [[1]]), {"drop_connection": True}]},
        {"sql": "select kill me", "response": result([col("a", "INT")], [[1]])},
    ]}
    ARGS = ("--kill-after-statement", r"^select kill")

    def assertDropped(self, sql):
        with self.server.odbc() as c:
            with self.assertRaises(OdbcError) as ctx:
                c.execute(sql)
            text = " ".join(ctx.exception.messages) + " ".join(ctx.exception.states)
            self.assertTrue("EOF" in text or "08S01" in text or "link failure" in text, ctx.exception.diags)
            with self.assertRaises(OdbcError):
                c.execute("select 1")
        self.assertServerAlive()

    def test_drop_connection_mid_response(self):
        self.assertDropped("select vanish")

    def test_kill_after_statement(self):
        self.assertDropped("select kill me")

    def test_malformed_before_login(self):
        cases = {
            "not tds at all": b"GET / HTTP/1.0\r\n\r\n",
            "length below header size": struct.pack(">BBHHBB", 0x12, 1, 3, 0, 1, 0),
            "prelogin option outside packet": packet(0x12, b"\x00\x00\x40\x00\x06\xFF"),
            "prelogin list not terminated": packet(0x12, b"\x00\x00\x05\x00\x00" * 3),
            "login field outside packet": packet(0x10, login7()[:36] + b"\xFF\x7F\x10\x00" * 14 + b"\x00" * 6),
            "login too short": packet(0x10, b"\x10\x00\x00\x00abc"),
            "batch before login": packet(0x01, "select 1".encode("utf-16-le")),
        }
        for name, blob in cases.items():
            with self.subTest(case=name):
                s = raw_connect(self.server.port)
                try:
                    s.sendall(blob)
                    self.assertTrue(closed_by_peer(s))
                finally:
                    s.close()
                self.assertServerAlive()
        self.assertIn("malformed", self.server.stderr())

    def test_malformed_after_login(self):
        batch_hdr = struct.pack("<IIH", 22, 18, 2) + b"\x00" * 8 + struct.pack("<I", 1)
        cases = {
            "huge ALL_HEADERS": packet(0x01, struct.pack("<I", 0xFFFFFFF0) + b"x\x00"),
            "odd batch text": packet(0x01, batch_hdr + b"s\x00e"),
            "truncated rpc parameter": packet(0x03, batch_hdr + struct.pack("<H", 0xFFFF) + struct.pack(
                "<HH", 10, 0) + b"\x0A@\x00"),
            "unknown rpc parameter type": packet(0x03, batch_hdr + struct.pack("<HHH", 0xFFFF, 10, 0)
                                                 + b"\x00\x00\x99\x01\x02"),
            "packet type changes mid-message": packet(0x01, batch_hdr, eom=False) + packet(0x03, b"\x00\x00"),
            "unknown packet type": packet(0x55, b"\x00"),
        }
        for name, blob in cases.items():
            with self.subTest(case=name):
                s = logged_in_socket(self.server.port)
                try:
                    s.sendall(blob)
                    self.assertTrue(closed_by_peer(s))
                finally:
                    s.close()
                self.assertServerAlive()

    def test_half_a_header_then_hang_up(self):
        s = raw_connect(self.server.port)
        s.sendall(b"\x12\x01")
        s.close()
        self.assertServerAlive()


class LifecycleTests(unittest.TestCase):
    def test_exits_when_stdin_closes(self):
        server = TdsServer({})
        try:
            server.proc.stdin.close()
            self.assertEqual(server.proc.wait(timeout=10), 0)
        finally:
            server.stop()

    def test_exits_after_max_seconds(self):
        server = TdsServer({}, "--max-seconds", "1", "--no-stdin")
        try:
            self.assertEqual(server.proc.wait(timeout=15), 0)
            self.assertIn("--max-seconds reached", server.stderr())
        finally:
            server.stop()

    def test_fixed_port(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        server = TdsServer({}, "--port", str(port))
        try:
            self.assertEqual(server.port, port)
            with server.odbc() as c:
                self.assertEqual(c.execute("select 1").rows, [["1"]])
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main()
