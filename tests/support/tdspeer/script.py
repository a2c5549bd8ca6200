"""The script of a peer: which batch gets which reply, and who may log in.

A JSON file:
  {"password": "pw",                 accepted password (any when absent)
   "tds_version": "7.3",            the highest version the peer speaks
   "server_version": [15, 0, 4073], in the login acknowledgement
   "steps": [{"batch": "select 1",  the batch text (surrounding blanks ignored)
              "database": "master", only while the session is in this database
              "reply": [ITEM, ...]}]}
Items of a reply, in order:
  {"columns": [["Name", "varchar(20)"], ...], "rows": [[...], ...]}
      a result set and its DONE with the row count; types int, bigint, bit, float,
      datetime ("2026-12-13 10:00:00.5"), money, decimal(p,s), numeric(p,s), char(n) and
      varchar(n) in code page 936
      (add "latin1" as a third element for code page 1252), nvarchar(n); null is NULL
  {"count": N}                a statement that changed N rows
  {"info": [number, state, class, "text"]}
  {"error": [number, state, class, "text"]}   and the DONE of the failed statement
  {"use": "Database"}         the session moves there (ENVCHANGE and message 5701)
  {"hold": true}              nothing more until the client sends an attention
  {"drop": true}              the connection is closed at this point
"""
import json

import tokens

VERSIONS = {"7.1": tokens.TDS71, "7.2": tokens.TDS72, "7.3": tokens.TDS73, "7.4": tokens.TDS74}


class Reply:
    """The bytes of one reply and what the peer does after sending them."""

    def __init__(self, data=b"", hold=False, drop=False, database=None):
        self.data = data
        self.hold = hold
        self.drop = drop
        self.database = database


class Script:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            loaded = json.load(f)
        self.password = loaded.get("password")
        self.max_version = VERSIONS[loaded.get("tds_version", "7.4")]
        self.server_version = tuple(loaded.get("server_version", [15, 0, 4073]))
        self.steps = loaded.get("steps", [])

    def step_for(self, batch, database):
        text = batch.strip()
        for step in self.steps:
            if step["batch"].strip() == text and step.get("database", database) == database:
                return step
        return None

    def reply(self, batch, database, version):
        if batch.strip().lower().startswith("set "):
            return Reply(tokens.done(version=version))
        step = self.step_for(batch, database)
        if step is None:
            text = "tdspeer: no step for batch in %s: %s" % (database, batch.strip())
            return Reply(tokens.error(50000, 1, 16, text, version)
                         + tokens.done(tokens.DONE_ERROR, version=version))
        return build(step["reply"], database, version)


def build(items, database, version):
    """Tokens of the items; every DONE but the last says more follows."""
    chunks = []  # (bytes, is_done)
    hold = drop = False
    for item in items:
        if "columns" in item:
            columns = [tokens.Column(c[0], c[1], "cp1252" if c[2:] == ["latin1"] else "gbk")
                       for c in item["columns"]]
            data = tokens.colmetadata(columns, version)
            data += b"".join(tokens.row(columns, r) for r in item.get("rows", []))
            chunks += [(data, False), (len(item.get("rows", [])), "count")]
        elif "count" in item:
            chunks.append((item["count"], "count"))
        elif "info" in item:
            chunks.append((tokens.info(*item["info"], version), False))
        elif "error" in item:
            chunks += [(tokens.error(*item["error"], version), False), (None, "error")]
        elif "use" in item:
            chunks += [(tokens.use_database(item["use"], database, version), False),
                       (None, "done")]
            database = item["use"]
        elif item.get("hold"):
            hold = True
            break
        elif item.get("drop"):
            drop = True
            break
    last_done = max([i for i, (_, kind) in enumerate(chunks) if kind], default=-1)
    out = bytearray()
    for i, (value, kind) in enumerate(chunks):
        more = tokens.DONE_MORE if i < last_done or hold or drop else 0
        if kind == "count":
            out += tokens.done(more, count=value, version=version)
        elif kind == "error":
            out += tokens.done(more | tokens.DONE_ERROR, version=version)
        elif kind == "done":
            out += tokens.done(more, version=version)
        else:
            out += value
    if last_done < 0 and not (hold or drop):
        out += tokens.done(version=version)
    return Reply(bytes(out), hold, drop, database)
