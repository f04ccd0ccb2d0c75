// One bughouse game on two boards as a plain value: the seats, how it ended,
// its moves, clocks and partner messages.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/thinking.h"

namespace quarlo::match {

// Seats: board A White, board A Black, board B White, board B Black.
// Team 1 is A-White with B-Black, team 2 A-Black with B-White.
constexpr int SEATS = 4;
extern const char* const SEAT_NAME[SEATS];  // "WhiteA", "BlackA", "WhiteB", "BlackB"
inline int seat_of(int b, int side) { return 2 * b + side; }
inline int board_of_seat(int seat) { return seat / 2; }
inline int side_of_seat(int seat) { return seat % 2; }
inline int partner_of(int seat) { return 3 - seat; }
inline int opponent_of(int seat) { return seat ^ 1; }
inline int team_of(int seat) { return (seat == 0 || seat == 3) ? 1 : 2; }

enum class Outcome { team1, team2, draw, aborted };
enum class Ending {
  checkmate, stalemate, resignation, time, illegal_move, rejected_move, crash, silent, abort, move_limit, adjudication
};
constexpr int ENDINGS = 11;
const char* ending_name(Ending e);  // "checkmate", "time", ...

struct MoveRecord {
  int board = 0;
  int side = 0;
  int number = 0;        // move number on its board
  std::string san;
  int64_t clock_ms = 0;  // the mover's clock after the move
  int64_t at_ms = 0;     // since the start of the game
  Eval eval;             // the mover's last complete thinking line before it
};

// A line one engine told its partner ("tellics ptell TEXT"), at its place
// in the move order.
struct PartnerTell {
  size_t after = 0;      // moves of the game (both boards) before it
  int seat = 0;          // the sender
  int64_t clock_ms = 0;  // the sender's clock then
  std::string text;
};

struct GameRecord {
  long long pair = 0;  // from 0
  int game = 1;        // 1 or 2 in the pair
  int attempt = 1;     // 2 and on: the pair played again after an abort
  std::string opening;                 // "FILE:LINE", or empty
  std::array<std::string, 2> fen;      // set-up positions of boards A and B, or empty
  std::string date;  // YYYY.MM.DD
  std::string time;  // HH:MM:SS
  std::array<int, SEATS> engine_of_seat{};  // 1 to 4
  std::array<std::string, SEATS> names;
  // The name each engine announced (feature myname) where the settings
  // gave it another one (name=), else empty.
  std::array<std::string, SEATS> announced;
  Outcome outcome = Outcome::aborted;
  Ending ending = Ending::abort;
  std::string reason;
  std::vector<MoveRecord> moves;
  std::array<int, 2> plies{};
  int64_t base_ms = 0;
  int64_t inc_ms = 0;
  int64_t duration_ms = 0;
  int64_t runner_cpu_us = 0;  // the runner's own processor time in this game
  std::vector<PartnerTell> tells;         // the messages recorded (see PtellMode)
  std::array<int, SEATS> tells_relayed{};  // every message each seat sent its partner
  // For each move an engine made: microseconds from reading it to having
  // written it to the opponent.
  std::vector<int32_t> relay_us;
  int pairing = 0;            // of a tournament, from 0
  std::string pairing_label;  // "2: Quarlo vs Fairy", empty in a match of two teams
  // Each seat's control where the seats' controls differ ("10+0", "5/move"),
  // else empty.
  std::array<std::string, SEATS> seat_control;
  std::array<int64_t, SEATS> final_clock_ms{};  // the clocks when the game ended
  std::array<std::string, 2> final_fen;         // both boards when the game ended, hands in brackets

  // "P.G": pair P (from 1) and game G of the pair.
  std::string round_text() const { return std::to_string(pair + 1) + "." + std::to_string(game); }
};

// A flag that fell while the flagger sat waiting for pieces (it had said
// so since its opponent's last move): the reason ends in this text.
constexpr const char* WHILE_SITTING = " while sitting";
bool flagged_while_sitting(const GameRecord& r);

// The result as seen from board b: "1-0", "0-1", "1/2-1/2" or "*".
std::string board_result(Outcome o, int b);
}  // namespace quarlo::match
