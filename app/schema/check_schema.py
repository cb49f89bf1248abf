#!/usr/bin/env python3
"""Validates the table structure files (<table>.json) of this folder.

Usage: check_schema.py [folder]    (default: the folder holding this script)

Checks every file against the rules of the older table format that the
templates are written in, and against what the index builder can build:

  * the file holds one object with known keys; "table" equals the file name,
    is at most 8 characters and begins with a letter (the index rebuild
    sweeps away tables whose names begin with a digit or "_");
  * field names are lower case, at most 10 characters, unique; types are
    C N F D L M with widths C 1..254, N/F 1..20 (decimals below the width,
    room left for the point), D 8, L 1, M 10; every field has a comment;
    at most 255 fields and a record of at most 65,500 bytes;
  * "memo_block_size" is given exactly when the table has memo fields;
  * tag names are at most 10 characters and unique; a key names only fields
    of the table, joins character values only (numbers through STR, dates
    through DTOS), and is at most 240 bytes long;
  * a history twin names an existing live table, has no tags and, when it
    lists fields, lists the live table's;
  * shipped records name only fields of the table, and each value fits;
  * every table that the system update installs has a file.

Prints one line per error and exits with status 1 when there is any.
Standard library only.
"""

import datetime
import json
import pathlib
import re
import sys

# Every table that the system update installs or upgrades.
REQUIRED_TABLES = [
    "dfilter", "raw", "rawparts", "rinvloc", "rhead", "rsal", "radj", "rrcp",
    "rquo", "rord", "rsalhst", "radjhst", "sleg", "rrcphst", "rquohst",
    "rordhst", "name", "vehicle", "hvljpono", "rtrans", "rawtype", "rawcat",
    "rawsrce", "rawrpts", "xlsfile", "filestat",
]

TOP_KEYS = {"table", "title", "folder", "memo_block_size", "fields", "tags",
            "history_of", "records", "notes"}
FIELD_KEYS = {"name", "type", "width", "decimals", "comment"}
TAG_KEYS = {"name", "key", "for", "descending", "unique"}

TABLE_NAME = re.compile(r"^[a-z][a-z0-9_]{0,7}$")
FIELD_NAME = re.compile(r"^[a-z][a-z0-9_]{0,9}$")
TAG_NAME = re.compile(r"^[a-z][a-z0-9_]{0,9}$")

MAX_FIELDS = 255
MAX_RECORD_LENGTH = 65500
MAX_KEY_LENGTH = 240          # longest key a compound index tag holds
MAX_EXPRESSION_POOL = 510     # key and filter texts share a 512-byte pool


class KeyError_(Exception):
    """A key expression that the index builder could not build."""


def check_width(ftype, width, decimals):
    """Returns an error text for a bad width/decimals pair, or None."""
    if not isinstance(width, int) or isinstance(width, bool):
        return "width must be a whole number"
    if not isinstance(decimals, int) or isinstance(decimals, bool):
        return "decimals must be a whole number"
    if ftype == "C":
        if not 1 <= width <= 254:
            return "C width %d outside 1..254" % width
    elif ftype in ("N", "F"):
        if not 1 <= width <= 20:
            return "%s width %d outside 1..20" % (ftype, width)
        if decimals < 0 or decimals >= width:
            return "%s decimals %d not below width %d" % (ftype, decimals, width)
        if decimals > 0 and width < decimals + 2:
            return "%s %d,%d leaves no room for the point and a digit" % (ftype, width, decimals)
        return None
    elif ftype == "D" and width != 8:
        return "D width must be 8"
    elif ftype == "L" and width != 1:
        return "L width must be 1"
    elif ftype == "M" and width != 10:
        return "M width must be 10"
    if decimals != 0:
        return "%s field must have 0 decimals" % ftype
    return None


# ---------------------------------------------------------------- key parsing

TOKEN = re.compile(r"\s*(?:(?P<num>\d+)|(?P<id>[A-Za-z_][A-Za-z0-9_]*)|(?P<op>[+(),]))")


def tokenize(text):
    tokens, pos = [], 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise KeyError_("cannot read %r at offset %d" % (text, pos))
        pos = m.end()
        kind = m.lastgroup
        tokens.append((kind, m.group(kind)))
    return tokens


class KeyParser:
    """Parses a key: term ('+' term)*; a term is a field or STR/DTOS/UPPER/LOWER.

    Each term evaluates to (kind, length) with kind 'C' for character values,
    'N' for a number, 'D' for a date and 'L' for a logical value.
    """

    def __init__(self, text, fields):
        self.tokens = tokenize(text)
        self.pos = 0
        self.fields = fields
        self.text = text

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else (None, None)

    def take(self, kind=None, value=None):
        tok = self.peek()
        if tok[0] is None or (kind and tok[0] != kind) or (value and tok[1] != value):
            raise KeyError_("unexpected %r in key %r" % (tok[1], self.text))
        self.pos += 1
        return tok

    def parse(self):
        terms = [self.term()]
        while self.peek() == ("op", "+"):
            self.take()
            terms.append(self.term())
        if self.pos != len(self.tokens):
            raise KeyError_("trailing text in key %r" % self.text)
        if len(terms) > 1 and any(kind != "C" for kind, _ in terms):
            raise KeyError_("key %r joins a non-character value; use STR() or DTOS()" % self.text)
        kind, length = terms[0] if len(terms) == 1 else ("C", sum(l for _, l in terms))
        if kind in ("N", "D"):
            length = 8
        return kind, length

    def term(self):
        _, name = self.take("id")
        if self.peek() == ("op", "("):
            return self.call(name.upper())
        field = self.fields.get(name.lower())
        if field is None:
            raise KeyError_("key %r names %r, which is no field of the table" % (self.text, name))
        ftype, width = field["type"], field["width"]
        if ftype == "M":
            raise KeyError_("key %r names memo field %r" % (self.text, name))
        if ftype in ("N", "F"):
            return "N", width
        return ftype, width

    def number(self):
        return int(self.take("num")[1])

    def call(self, func):
        self.take("op", "(")
        if func == "STR":
            kind, _ = self.term()
            if kind != "N":
                raise KeyError_("STR() of a non-number in key %r" % self.text)
            width = 10
            if self.peek() == ("op", ","):
                self.take()
                width = self.number()
                if self.peek() == ("op", ","):
                    self.take()
                    self.number()
            result = ("C", width)
        elif func == "DTOS":
            kind, _ = self.term()
            if kind != "D":
                raise KeyError_("DTOS() of a non-date in key %r" % self.text)
            result = ("C", 8)
        elif func in ("UPPER", "LOWER"):
            kind, width = self.term()
            if kind != "C":
                raise KeyError_("%s() of a non-character value in key %r" % (func, self.text))
            result = ("C", width)
        else:
            raise KeyError_("function %s() is not used in keys here (key %r)" % (func, self.text))
        self.take("op", ")")
        return result


FILTER_WORDS = {"AND", "OR", "NOT", "T", "F", "NULL"}


def filter_field_errors(text, fields):
    """Names in a tag's filter that are neither fields nor functions."""
    stripped = re.sub(r'"[^"]*"|\'[^\']*\'|\[[^\]]*\]', " ", text)
    errors = []
    for m in re.finditer(r"(\.?)([A-Za-z_][A-Za-z0-9_]*)(\.?)(\s*\()?", stripped):
        dot_before, name, dot_after, call = m.groups()
        if call or (dot_before and dot_after and name.upper() in FILTER_WORDS):
            continue
        if name.lower() not in fields:
            errors.append(name)
    return errors


# ------------------------------------------------------------- value checks

def value_error(field, value):
    ftype, width, dec = field["type"], field["width"], field["decimals"]
    if ftype in ("C", "M"):
        if not isinstance(value, str):
            return "must be text"
        if ftype == "C" and len(value.encode("cp1252", "replace")) > width:
            return "is longer than %d characters" % width
        return None
    if ftype in ("N", "F"):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            return "must be a number"
        text = "%.*f" % (dec, value)
        if len(text) > width:
            return "does not fit N %d,%d" % (width, dec)
        return None
    if ftype == "D":
        if value == "":
            return None
        if not isinstance(value, str) or not re.fullmatch(r"\d{8}", value):
            return 'must be "" or YYYYMMDD'
        try:
            datetime.date(int(value[:4]), int(value[4:6]), int(value[6:]))
        except ValueError:
            return "is no calendar date"
        return None
    if ftype == "L":
        return None if isinstance(value, bool) else "must be true or false"
    return "has an unknown type"


# --------------------------------------------------------------- file checks

def check_fields(schema, err):
    fields = schema.get("fields")
    if not isinstance(fields, list) or not fields:
        err("fields must be a non-empty list")
        return {}
    by_name, length = {}, 1
    for i, f in enumerate(fields):
        where = "field %d" % (i + 1)
        if not isinstance(f, dict):
            err("%s is not an object" % where)
            continue
        if set(f) != FIELD_KEYS:
            err("%s keys %s, expected %s" % (where, sorted(f), sorted(FIELD_KEYS)))
        name = f.get("name")
        if not isinstance(name, str) or not FIELD_NAME.match(name):
            err("%s name %r: lower case, a letter first, at most 10 characters" % (where, name))
            continue
        where = "field %s" % name
        if name in by_name:
            err("%s appears twice" % where)
        ftype = f.get("type")
        if ftype not in ("C", "N", "F", "D", "L", "M"):
            err("%s type %r is not one of C N F D L M" % (where, ftype))
            continue
        problem = check_width(ftype, f.get("width"), f.get("decimals"))
        if problem:
            err("%s: %s" % (where, problem))
            continue
        comment = f.get("comment")
        if not isinstance(comment, str) or not comment.strip():
            err("%s has no comment" % where)
        by_name[name] = f
        length += f["width"]
    if len(fields) > MAX_FIELDS:
        err("%d fields, more than %d" % (len(fields), MAX_FIELDS))
    if length > MAX_RECORD_LENGTH:
        err("record length %d exceeds %d" % (length, MAX_RECORD_LENGTH))
    return by_name


def check_tags(schema, fields, err):
    tags = schema.get("tags", [])
    if not isinstance(tags, list):
        err("tags must be a list")
        return
    seen = set()
    for i, t in enumerate(tags):
        where = "tag %d" % (i + 1)
        if not isinstance(t, dict):
            err("%s is not an object" % where)
            continue
        if set(t) != TAG_KEYS:
            err("%s keys %s, expected %s" % (where, sorted(t), sorted(TAG_KEYS)))
        name = t.get("name")
        if not isinstance(name, str) or not TAG_NAME.match(name):
            err("%s name %r: lower case, a letter first, at most 10 characters" % (where, name))
            continue
        where = "tag %s" % name
        if name.upper() in seen:
            err("%s appears twice" % where)
        seen.add(name.upper())
        for flag in ("descending", "unique"):
            if not isinstance(t.get(flag), bool):
                err("%s: %s must be true or false" % (where, flag))
        key, cond = t.get("key"), t.get("for", "")
        if not isinstance(cond, str):
            err("%s: for must be text" % where)
            cond = ""
        if not isinstance(key, str) or not key.strip():
            err("%s has no key" % where)
            continue
        try:
            _, length = KeyParser(key, fields).parse()
            if length > MAX_KEY_LENGTH:
                err("%s: key %r is %d bytes, more than %d" % (where, key, length, MAX_KEY_LENGTH))
        except KeyError_ as e:
            err("%s: %s" % (where, e))
        for bad in filter_field_errors(cond, fields):
            err("%s: filter names %r, which is no field of the table" % (where, bad))
        if len(key) + len(cond) > MAX_EXPRESSION_POOL:
            err("%s: key and filter texts exceed %d characters" % (where, MAX_EXPRESSION_POOL))


def check_records(schema, fields, err):
    records = schema.get("records")
    if records is None:
        return
    if not isinstance(records, list):
        err("records must be a list")
        return
    for i, rec in enumerate(records):
        if not isinstance(rec, dict):
            err("record %d is not an object" % (i + 1))
            continue
        for name, value in rec.items():
            field = fields.get(name)
            if field is None:
                err("record %d names %r, which is no field of the table" % (i + 1, name))
                continue
            problem = value_error(field, value)
            if problem:
                err("record %d: %s %r %s" % (i + 1, name, value, problem))


def check_file(path, schema, err):
    if not isinstance(schema, dict):
        err("the file must hold one object")
        return
    unknown = set(schema) - TOP_KEYS
    if unknown:
        err("unknown keys %s" % sorted(unknown))
    table = schema.get("table")
    if table != path.stem:
        err("table %r does not match the file name" % table)
    if not isinstance(table, str) or not TABLE_NAME.match(table):
        err("table name %r: lower case, a letter first, at most 8 characters" % table)
    title = schema.get("title")
    if not isinstance(title, str) or not title.strip():
        err("no title")
    if schema.get("folder") not in ("data", "current"):
        err('folder must be "data" or "current"')
    notes = schema.get("notes")
    if notes is not None and not isinstance(notes, str):
        err("notes must be text")


def check_all(folder):
    errors = []
    files = sorted(folder.glob("*.json"))
    schemas = {}
    for path in files:
        def err(msg, path=path):
            errors.append("%s: %s" % (path.name, msg))
        try:
            schema = json.loads(path.read_text(encoding="utf-8"))
        except (OSError, UnicodeDecodeError, ValueError) as e:
            err("cannot read: %s" % e)
            continue
        check_file(path, schema, err)
        if isinstance(schema, dict):
            schemas[path.stem] = schema

    for stem, schema in schemas.items():
        def err(msg, stem=stem):
            errors.append("%s.json: %s" % (stem, msg))
        live_name = schema.get("history_of")
        if live_name is not None:
            live = schemas.get(live_name)
            if not isinstance(live_name, str) or live is None:
                err("history_of %r names no table of this folder" % live_name)
                continue
            if "history_of" in live:
                err("history_of %r is itself a history twin" % live_name)
                continue
            if schema.get("tags"):
                err("a history twin has no tags")
            if schema.get("records"):
                err("a history twin ships no records")
            if "memo_block_size" in schema:
                err("a history twin takes its memo block size from %s" % live_name)
            if "fields" in schema and schema["fields"] != live.get("fields"):
                err("fields differ from those of %s" % live_name)
            fields = {f["name"]: f for f in live.get("fields", []) if isinstance(f, dict) and "name" in f}
            continue
        fields = check_fields(schema, err)
        has_memo = any(f["type"] == "M" for f in fields.values())
        block = schema.get("memo_block_size")
        if has_memo:
            if not isinstance(block, int) or isinstance(block, bool) or not 1 <= block <= 65535:
                err("memo fields need memo_block_size 1..65535")
        elif block is not None:
            err("memo_block_size given for a table without memo fields")
        check_tags(schema, fields, err)
        check_records(schema, fields, err)

    for name in REQUIRED_TABLES:
        if name not in schemas:
            errors.append("%s.json: missing (the system update installs this table)" % name)
    return files, errors


def main(argv):
    folder = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent
    files, errors = check_all(folder)
    for line in errors:
        print(line)
    print("%d files checked, %d errors" % (len(files), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
