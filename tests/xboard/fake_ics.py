#!/usr/bin/env python3
"""A small fake chess server for one bughouse game, enough of FICS for
XBoard's zippy mode: a login, a partner's offer, one board of a game with
the opponent's moves and the partner's pieces scripted, and tells from the
partner. It listens on the loopback only, serves one connection, and gives
up after a fixed time. Every line both ways goes to the transcript.

    fake_ics.py PORT_FILE TRANSCRIPT [SECONDS]
"""
import os
import re
import select
import socket
import sys
import time

START = [
    "rnbqkbnr", "pppppppp", "--------", "--------",
    "--------", "--------", "PPPPPPPP", "RNBQKBNR",
]
MOVE = re.compile(r"^([PNBRQK])@([a-h][1-8])$|^([a-h][1-8])([a-h][1-8])([nbrq]?)$")


class Hangup(Exception):
    pass


class Board:
    """One board as style 12 shows it; moves are applied, not judged."""

    def __init__(self):
        self.rows = [list(r) for r in START]  # rank 8 first
        self.white_to_move = True
        self.move_number = 1
        self.hands = {"white": "", "black": ""}
        self.last_verbose, self.last_pretty = "none", "none"

    def at(self, sq):
        return self.rows[8 - int(sq[1])][ord(sq[0]) - ord("a")]

    def put(self, sq, piece):
        self.rows[8 - int(sq[1])][ord(sq[0]) - ord("a")] = piece

    def play(self, text):
        m = MOVE.match(text)
        if not m:
            raise ValueError("not a move: " + text)
        side = "white" if self.white_to_move else "black"
        if m.group(1):
            letter, to = m.group(1), m.group(2)
            self.put(to, letter if self.white_to_move else letter.lower())
            self.hands[side] = self.hands[side].replace(letter, "", 1)
            self.last_verbose, self.last_pretty = f"{letter}/@@-{to}", f"{letter}@{to}"
        else:
            frm, to, promo = m.group(3), m.group(4), m.group(5)
            piece = self.at(frm)
            if piece in "Kk" and abs(ord(frm[0]) - ord(to[0])) == 2:
                rank = frm[1]
                rook_from, rook_to = ("h" + rank, "f" + rank) if to[0] == "g" else ("a" + rank, "d" + rank)
                self.put(rook_to, self.at(rook_from))
                self.put(rook_from, "-")
            if piece in "Pp" and frm[0] != to[0] and self.at(to) == "-":
                self.put(to[0] + frm[1], "-")  # en passant
            self.put(frm, "-")
            if promo:
                piece = promo.upper() if self.white_to_move else promo
            self.put(to, piece)
            self.last_verbose, self.last_pretty = f"{piece.upper()}/{frm}-{to}", to
        if not self.white_to_move:
            self.move_number += 1
        self.white_to_move = not self.white_to_move

    def style12(self, game, white, black, engine_is_white):
        on_move = self.white_to_move == engine_is_white
        relation = 1 if on_move else -1
        color = "W" if self.white_to_move else "B"
        rows = " ".join("".join(r) for r in self.rows)
        return (f"<12> {rows} {color} -1 1 1 1 1 0 {game} {white} {black} {relation} 2 0 39 39 120 120 "
                f"{self.move_number} {self.last_verbose} (0:00) {self.last_pretty} 0 0 0")

    def holdings(self, game, gained=""):
        line = f"<b1> game {game} white [{self.hands['white']}] black [{self.hands['black']}]"
        return line + (f" <- {gained}" if gained else "")


class Server:
    def __init__(self, conn, transcript, deadline):
        self.conn, self.log, self.deadline = conn, transcript, deadline
        self.buf = b""

    def send(self, text):
        for line in text.split("\n"):
            if line:
                self.log.write("S: " + line + "\n")
        self.log.flush()
        self.conn.sendall(text.encode())

    def prompt(self, text):
        self.send("\n" + text + "\nfics% ")

    def lines(self, seconds):
        """What the client sends within the time (fewer seconds near the deadline)."""
        end = min(time.time() + seconds, self.deadline)
        while time.time() < end:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                text = line.decode(errors="replace").strip()
                # XBoard marks its own commands with the "$" alias it sets.
                text = text[1:] if text.startswith("$") else text
                self.log.write("C: " + text + "\n")
                self.log.flush()
                yield text
            ready, _, _ = select.select([self.conn], [], [], 0.1)
            if ready:
                data = self.conn.recv(4096)
                if not data:
                    raise Hangup()
                self.buf += data

    def expect(self, pattern, seconds=30):
        for text in self.lines(seconds):
            if re.search(pattern, text):
                return text
        raise TimeoutError("no line like " + pattern)

    def expect_move(self, seconds=60):
        for text in self.lines(seconds):
            if MOVE.match(text):
                return text
        raise TimeoutError("no move")


def play(server):
    game, me, opponent, partner = 5, "Quarlo", "Bob", "Alice"
    # XBoard has no name to give unless a logon script is set up: the
    # server takes the session as its own.
    server.send("login: ")
    for _ in server.lines(0.5):
        pass
    server.prompt(f"**** Starting FICS session as {me}(C) ****")
    server.expect(r"^style 12")
    server.prompt(f"{partner} offers to be your bughouse partner.")
    server.expect(rf"^partner {partner}$")
    server.prompt(f"You agree to be {partner}'s partner.")
    server.expect(r"^ptell Hi ")

    board = Board()
    server.prompt(f"Creating: {me} (1500) {opponent} (1500) unrated bughouse 2 0\n"
                  f"{{Game {game} ({me} vs. {opponent}) Creating unrated bughouse match.}}\n\n"
                  + board.style12(game, me, opponent, True) + "\n" + board.holdings(game))
    board.play(server.expect_move())
    server.prompt(board.style12(game, me, opponent, True))
    # The partner took a pawn on the other board, and asks the engine to sit
    # before the opponent's answer comes.
    board.hands["white"] += "P"
    server.prompt(board.holdings(game, "WP"))
    server.prompt(f"{partner} (your partner) tells you: sit")
    server.expect(r"^ptell Ok, I sit next move")
    board.play("b8c6")
    server.prompt(board.style12(game, me, opponent, True))
    # While it sits nothing may come; then a knight, and the partner's "go".
    for text in server.lines(3):
        if MOVE.match(text):
            raise AssertionError("moved while sitting: " + text)
    board.hands["white"] += "N"
    server.prompt(board.holdings(game, "WN"))
    server.prompt(f"{partner} (your partner) tells you: go")
    server.expect(r"^ptell Ok, I'm moving")
    # With a knight in hand the engine may give check: the opponent, whose
    # moves are scripted, resigns rather than answer.
    board.play(server.expect_move())
    server.prompt(board.style12(game, me, opponent, True) + "\n" + board.holdings(game))
    server.prompt(f"{{Game {game} ({me} vs. {opponent}) {opponent} resigns}} 1-0")
    for _ in server.lines(1):
        pass


def main():
    port_file, transcript = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 120
    deadline = time.time() + seconds
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(port_file + ".part", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    listener.settimeout(seconds)
    with open(transcript, "w") as log:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            log.write("END: nobody connected\n")
            return 1
        server = Server(conn, log, deadline)
        try:
            play(server)
            log.write("END: game over\n")
            return 0
        except (TimeoutError, AssertionError, ValueError, Hangup, OSError) as e:
            log.write(f"END: {type(e).__name__}: {e}\n")
            return 1
        finally:
            conn.close()


if __name__ == "__main__":
    sys.exit(main())
