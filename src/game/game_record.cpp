/*
 * Puts the results of a recorded game into words and scores for display or storage, and tells from
 * the stored reason whether a flag fell while its player sat.
 */
#include "game/game_record.h"

#include "game/bughouse.h"

namespace quarlo::match {

const char* const SEAT_NAME[SEATS] = {"WhiteA", "BlackA", "WhiteB", "BlackB"};

const char* ending_name(Ending e) {
  switch (e) {
    case Ending::checkmate: return "checkmate";
    case Ending::stalemate: return "stalemate";
    case Ending::resignation: return "resignation";
    case Ending::time: return "time";
    case Ending::illegal_move: return "illegal move";
    case Ending::rejected_move: return "move rejected";
    case Ending::crash: return "crash";
    case Ending::silent: return "no answer";
    case Ending::abort: return "aborted";
    case Ending::move_limit: return "move limit";
    case Ending::adjudication: return "adjudication";
  }
  return "?";
}

bool flagged_while_sitting(const GameRecord& r) {
  const std::string tail = WHILE_SITTING;
  // The size test comes first because a reason shorter than the tail would make the unsigned
  // subtraction wrap around.
  return r.ending == Ending::time && r.reason.size() >= tail.size() &&
         r.reason.compare(r.reason.size() - tail.size(), tail.size(), tail) == 0;
}

// Team 1 plays White on board A but Black on board B, so its win reads "1-0" on A and "0-1" on B.
std::string board_result(Outcome o, int b) {
  switch (o) {
    case Outcome::team1: return b == BOARD_A ? "1-0" : "0-1";
    case Outcome::team2: return b == BOARD_A ? "0-1" : "1-0";
    case Outcome::draw: return "1/2-1/2";
    case Outcome::aborted: return "*";
  }
  return "*";
}

}  // namespace quarlo::match
