"""Real SQL Server clients against the endpoint: pymssql and pyodbc with FreeTDS.

Usage: clients.py CASE PORT (the sa password in TDS_TEST_PASSWORD). Exits 0 when every
check of the case holds; prints what it saw either way.
"""
import datetime
import os
import sys
import threading

import pymssql
import pyodbc

ODBC_DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"


def pymssql_connect(port, password, database="acct"):
    return pymssql.connect(server="127.0.0.1", port=port, user="sa", password=password,
                           database=database, charset="UTF-8", login_timeout=10, timeout=30)


def odbc_connect(port, password, database="acct"):
    text = ("Driver=%s;Server=127.0.0.1;Port=%d;Database=%s;UID=sa;PWD={%s};"
            "TDS_Version=7.4;ClientCharset=UTF-8" % (ODBC_DRIVER, port, database, password))
    if os.environ.get("TDS_TEST_ODBC_OPTIONS"):
        text += ";" + os.environ["TDS_TEST_ODBC_OPTIONS"]
    return pyodbc.connect(text, timeout=10)


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        sys.exit(1)


def rows(cur):
    """pyodbc answers Row objects, pymssql tuples."""
    return [tuple(r) for r in cur.fetchall()]


def chinese_both_ways(connect, marker):
    """Text in varchar (code page 936) and nvarchar (with a character outside the BMP)."""
    conn = connect()
    cur = conn.cursor()
    cur.execute("select name, wide from kemu where code = '1001'")
    check(rows(cur) == [("库存现金", "現金𠀀")], marker + " reads Chinese text")
    code = marker[:4]
    cur.execute("insert into kemu (code, name, wide, amount) values ('%s', '银行存款', N'銀行𠀀', 3)" % code)
    conn.commit()
    cur.execute("select name, wide from kemu where code = '%s'" % code)
    check(rows(cur) == [("银行存款", "銀行𠀀")], marker + " writes Chinese text")
    cur.execute("delete from kemu where code = '%s'" % code)
    conn.commit()
    conn.close()


def typed_parameters(connect, marker, placeholder):
    """Parameters of several types; the ODBC driver sends them as an RPC with typed values."""
    conn = connect()
    cur = conn.cursor()
    q = placeholder
    cur.execute("select name, wide from kemu where code = " + q, ("1001",))
    check(rows(cur) == [("库存现金", "現金𠀀")], marker + " selects by a text parameter")
    cur.execute("insert into kemu (code, name, wide, amount) values (%s, %s, %s, %s)" % (q, q, q, q),
                ("2001", "应付账款", "應付𠀀", 1234.5))
    cur.execute("select name, wide, amount from kemu where code = " + q, ("2001",))
    got = rows(cur)
    check(len(got) == 1 and got[0][0] == "应付账款" and got[0][1] == "應付𠀀" and float(got[0][2]) == 1234.5,
          marker + " inserts Chinese text and a number through parameters: %r" % got)
    cur.execute("select count(*) from kemu where amount > " + q, (1000,))
    check(rows(cur)[0][0] == 1, marker + " compares with an integer parameter")
    cur.execute("select cast(" + q + " as date), cast('2024-02-29' as date)", (datetime.date(2024, 5, 6),))
    got = rows(cur)
    check(got == [(datetime.date(2024, 5, 6), datetime.date(2024, 2, 29))],
          marker + " sends a date parameter and reads date columns: %r" % got)
    conn.rollback()
    cur.execute("select count(*) from kemu where code = '2001'")
    check(rows(cur)[0][0] == 0, marker + " rolls the insert back")
    conn.close()


def error_then_result(connect, marker):
    conn = connect()
    cur = conn.cursor()
    failed = False
    try:
        cur.execute("select * from nothere")
        cur.fetchall()
    except Exception as e:  # the drivers' own error classes differ
        failed = "nothere" in str(e)
    check(failed, marker + " reports the error")
    cur.execute("select count(*) from kemu")
    check(rows(cur)[0][0] >= 1, marker + " goes on after the error")
    conn.close()


# Ten digits crossed twelve times: hours of counting.
LONG_QUERY = "select count(*) from digits a" + "".join(" cross join digits " + n for n in "bcdefghijkl")


def set_autocommit(conn, on):
    """pyodbc has an attribute, pymssql a method."""
    if callable(getattr(conn, "autocommit", None)):
        conn.autocommit(on)
    else:
        conn.autocommit = on


def count_where(connect, condition):
    conn = connect()
    cur = conn.cursor()
    cur.execute("select count(*) from kemu where " + condition)
    n = rows(cur)[0][0]
    conn.close()
    return n


def transactions(connect, marker, autocommit_off):
    """The driver's own commit and rollback, then T-SQL's, each seen from another connection."""
    code = marker[-4:]
    conn = connect()
    autocommit_off(conn)
    cur = conn.cursor()
    cur.execute("insert into kemu (code, name) values ('%s', '撤销')" % code)
    conn.rollback()
    check(count_where(connect, "code = '%s'" % code) == 0, marker + " rolls back through the driver")
    cur.execute("insert into kemu (code, name) values ('%s', '提交')" % code)
    conn.commit()
    check(count_where(connect, "code = '%s'" % code) == 1, marker + " commits through the driver")
    conn.close()

    conn = connect()
    set_autocommit(conn, True)
    cur = conn.cursor()
    cur.execute("begin tran")
    cur.execute("delete from kemu where code = '%s'" % code)
    cur.execute("select @@trancount")
    check(rows(cur)[0][0] == 1, marker + " holds a T-SQL transaction open")
    cur.execute("rollback")
    check(count_where(connect, "code = '%s'" % code) == 1, marker + " rolls back in T-SQL")
    cur.execute("begin tran delete from kemu where code = '%s' commit" % code)
    check(count_where(connect, "code = '%s'" % code) == 0, marker + " commits in T-SQL")
    conn.close()


def cancel_by_timeout(connect, marker, set_timeout, keeps_connection):
    """A query timeout makes the driver send an attention (the ODBC driver) or drop the
    connection (DB-Library, under pymssql); the statement stops either way, and the connection
    goes on where the driver keeps it (the query would count for hours)."""
    conn = connect()
    set_autocommit(conn, True)
    set_timeout(conn)
    cur = conn.cursor()
    stopped = False
    try:
        cur.execute(LONG_QUERY)
        cur.fetchall()
    except Exception as e:  # the drivers' own timeout errors differ
        print("timed out:", e, flush=True)
        stopped = True
    check(stopped, marker + " stops a long query on its timeout")
    if not keeps_connection:
        conn = connect()
    cur = conn.cursor()
    cur.execute("select count(*) from kemu where code = '1001'")
    check(rows(cur)[0][0] == 1, marker + " goes on after the cancel")
    conn.close()


def format_only(connect, marker):
    """SET FMTONLY ON: the columns of a query, none of its rows."""
    conn = connect()
    cur = conn.cursor()
    cur.execute("set fmtonly on")
    cur.execute("select code, name from kemu")
    names = [d[0] for d in cur.description]
    check(names == ["code", "name"] and rows(cur) == [], marker + " describes without rows: %r" % names)
    cur.execute("set fmtonly off")
    cur.execute("select count(*) from kemu where code = '1001'")
    check(rows(cur)[0][0] == 1, marker + " reads rows again after fmtonly off")
    conn.close()


def wrong_password(connect, marker):
    try:
        connect()
        check(False, marker + " refuses a wrong password")
    except Exception as e:
        check("18456" in str(e) or "Login failed" in str(e), marker + " refuses a wrong password")


def many_at_once(connect, marker, clients=20):
    results = []
    lock = threading.Lock()

    def one(i):
        try:
            conn = connect()
            cur = conn.cursor()
            cur.execute("select code from kemu where code = '1001'")
            ok = rows(cur) == [("1001",)]
            conn.close()
        except Exception as e:  # noqa: BLE001 - reported below
            ok = False
            print("client", i, e, flush=True)
        with lock:
            results.append(ok)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check(len(results) == clients and all(results), "%s serves %d clients at once" % (marker, clients))


def main():
    case, port = sys.argv[1], int(sys.argv[2])
    password = os.environ["TDS_TEST_PASSWORD"]
    drivers = {
        "pymssql": lambda pw=password, db="acct": pymssql_connect(port, pw, db),
        "odbc": lambda pw=password, db="acct": odbc_connect(port, pw, db),
    }
    driver, what = case.split(":")
    connect = drivers[driver]
    if what == "chinese":
        chinese_both_ways(connect, driver + "-chinese")
    elif what == "params":
        typed_parameters(connect, driver, "?" if driver == "odbc" else "%s")
    elif what == "error":
        error_then_result(connect, driver)
    elif what == "login":
        wrong_password(lambda: connect(pw="wrong"), driver)
    elif what == "transactions" and driver == "odbc":
        transactions(connect, "odbc-3001", lambda c: set_autocommit(c, False))
    elif what == "transactions":
        transactions(connect, "pymssql-3002", lambda c: set_autocommit(c, False))
    elif what == "cancel" and driver == "odbc":
        cancel_by_timeout(connect, driver, lambda c: setattr(c, "timeout", 1), True)
    elif what == "cancel":
        cancel_by_timeout(lambda: pymssql.connect(server="127.0.0.1", port=port, user="sa",
                                                  password=password, database="acct",
                                                  charset="UTF-8", login_timeout=10, timeout=1),
                          driver, lambda c: None, False)
    elif what == "fmtonly":
        format_only(connect, driver)
    elif what == "many":
        many_at_once(connect, driver)
    else:
        check(False, "known case " + case)


if __name__ == "__main__":
    main()
