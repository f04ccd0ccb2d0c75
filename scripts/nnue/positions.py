"""Scored positions of the strong mode's network: the corpus's text lines
in, the compact binary records out, and both read back.

A corpus line: FEN<TAB>RESULT<TAB>ROUND<TAB>EVAL, the FEN with the hands in
brackets after the placement ("...R1BQKB1R[Pn] w KQkq - 4 4"), RESULT "1",
"0.5" or "0" from White's view ("-" when the game has none), EVAL the
game's own score or "-".

A data file: the 16-byte header (magic, version, record size), then one
record per position:
  board   64 bytes, a1 b1 ... h8: 0 empty, 1-6 White's PNBRQK, 7-12 Black's
  hands   10 bytes, White's P N B R Q counts, then Black's
  side     1 byte, 0 White to move, 1 Black
  score    int16, centipawns from the side to move's view; MATE_SCORE for
           a mate found for the side to move, -MATE_SCORE against it
  result   1 byte, White's points twice (0, 1, 2), UNKNOWN_RESULT for none
"""
import struct

import numpy as np

MAGIC = b"QNETDATA"
VERSION = 1
HEADER = struct.Struct("<8sII")
MATE_SCORE = 32000
UNKNOWN_RESULT = 255

RECORD = np.dtype([("board", "u1", 64), ("hands", "u1", 10), ("side", "u1"),
                   ("score", "<i2"), ("result", "u1")])
assert RECORD.itemsize == 78

PIECES = "PNBRQKpnbrqk"
HAND_KINDS = "PNBRQ"


class BadLine(ValueError):
    pass


def parse_fen(fen):
    """Board (64 codes), hands (10 counts) and side of a FEN with hands."""
    fields = fen.split()
    if len(fields) < 2:
        raise BadLine("a FEN needs a placement and a side to move: %r" % fen)
    place = fields[0]
    hands_text = ""
    if "[" in place:
        if not place.endswith("]"):
            raise BadLine("unclosed hands in %r" % fen)
        place, hands_text = place[:-1].split("[", 1)
    rows = place.split("/")
    if len(rows) == 9:  # hands as a ninth row
        hands_text, rows = rows[8], rows[:8]
    if len(rows) != 8:
        raise BadLine("a placement needs 8 rows: %r" % fen)
    board = [0] * 64
    for r, row in enumerate(rows):
        rank = 7 - r
        f = 0
        for ch in row:
            if ch == "~":  # a promoted piece: the board does not tell
                continue
            if ch.isdigit():
                f += int(ch)
            elif ch in PIECES:
                if f > 7:
                    raise BadLine("row too long in %r" % fen)
                board[rank * 8 + f] = PIECES.index(ch) + 1
                f += 1
            else:
                raise BadLine("bad piece %r in %r" % (ch, fen))
        if f != 8:
            raise BadLine("row of %d squares in %r" % (f, fen))
    hands = [0] * 10
    for ch in hands_text:
        if ch == "-":
            continue
        up = ch.upper()
        if up not in HAND_KINDS:
            raise BadLine("bad piece in hand %r in %r" % (ch, fen))
        hands[HAND_KINDS.index(up) + (0 if ch.isupper() else 5)] += 1
    if fields[1] not in ("w", "b"):
        raise BadLine("side to move must be w or b: %r" % fen)
    if board.count(6) != 1 or board.count(12) != 1:
        raise BadLine("one king of each colour needed: %r" % fen)
    return board, hands, 0 if fields[1] == "w" else 1


def parse_result(text):
    text = text.strip()
    if text in ("1", "1-0"):
        return 2
    if text in ("0", "0-1"):
        return 0
    if text in ("0.5", "1/2", "1/2-1/2"):
        return 1
    if text in ("-", "", "*"):
        return UNKNOWN_RESULT
    raise BadLine("bad result %r" % text)


def parse_corpus_line(line):
    """(fen, result code) of a corpus line."""
    fields = line.rstrip("\n").split("\t")
    if len(fields) < 2:
        raise BadLine("a corpus line needs FEN<TAB>RESULT: %r" % line)
    return fields[0], parse_result(fields[1])


def make_record(fen, result, score):
    board, hands, side = parse_fen(fen)
    r = np.zeros(1, dtype=RECORD)
    r["board"] = board
    r["hands"] = hands
    r["side"] = side
    r["score"] = max(-MATE_SCORE, min(MATE_SCORE, score))
    r["result"] = result
    return r


def write_records(path, records):
    with open(path, "wb") as f:
        f.write(HEADER.pack(MAGIC, VERSION, RECORD.itemsize))
        f.write(records.tobytes())


def read_records(path):
    with open(path, "rb") as f:
        head = f.read(HEADER.size)
        if len(head) != HEADER.size:
            raise ValueError("%s: too short for a data file" % path)
        magic, version, size = HEADER.unpack(head)
        if magic != MAGIC or version != VERSION or size != RECORD.itemsize:
            raise ValueError("%s: not a data file of version %d" % (path, VERSION))
        body = f.read()
    if len(body) % RECORD.itemsize:
        raise ValueError("%s: ends inside a record" % path)
    return np.frombuffer(body, dtype=RECORD)
