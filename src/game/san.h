// Move texts of the referee: standard algebraic notation written in full
// (disambiguation against every other piece that could go to the same
// square) and read from any engine, and xboard's coordinate notation.
#pragma once
#include <string>

#include "game/bughouse.h"
#include "position/position.h"

namespace quarlo::match {

// Coordinate text as the interface sends it: e2e4, e7e8q, N@f3 (drops with
// an upper-case letter for both colours), e1g1 for castling.
std::string coord_text(const Move& m);

// Standard SAN of legal move m in the global position; legal holds the
// position's legal moves (from legal_moves). Ends in "+" for a check and "#"
// for a mate under the rule.
std::string san_text(const Move& m, const Move* legal, int n, MateRule rule = MateRule::engine);

enum class ParseResult { ok, illegal, ambiguous, unreadable };

// Reads a move in SAN (Nf3, exd5, R1a2, Qh4e1, e8=R, N@f3, O-O, 0-0-0) or in
// coordinates (e2e4, e7e8q, n@f3) and finds it among the legal moves.
// Check and annotation marks at the end are ignored. On ok, *index is the
// move's place in legal.
ParseResult parse_move(const std::string& text, const Move* legal, int n, int* index);

const char* parse_result_text(ParseResult r);

}  // namespace quarlo::match
