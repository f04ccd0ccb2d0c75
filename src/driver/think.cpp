#include "driver/think.h"

#include <algorithm>
#include <cstdint>

#include "book/book_probe.h"
#include "book/book_state.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/partner_state.h"
#include "driver/team.h"
#include "driver/xboard.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/history.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/iterate.h"
#include "search/poll.h"
#include "search/search.h"

namespace quarlo {

namespace {

constexpr int32_t PARTNER_SITTING_BUDGET = 70;
// A locked binary book is waited for at most this share of the budget.
constexpr int32_t BOOK_WAIT_SHARE = 10;
// The engine mates with its move (or, negated, is mated by the answer).
constexpr int32_t MATE_WITH_THIS_MOVE = INF - 2;
// Below the negated value the engine is mated within three plies.
constexpr int32_t MATED_SOON = INF - 4;
// The band of scores of a king lost to a capture.
constexpr int32_t KING_LOST_LOW = -KING_CAPTURE_SCORE - 10000;
constexpr int32_t KING_LOST_HIGH = -KING_CAPTURE_SCORE + 10000;

void announce_book_move(const Move& book) {
  char san[MOVE_TEXT_SIZE];
  move_to_san(san, book);
  out("0 0 0 0 %s (Book Move)\n", san);
}

}  // namespace

SearchInput driver_search_input() {
  SearchInput in;
  in.xboard_on = modes.xboard_on;
  in.post_on = modes.post_on;
  in.background_search = modes.background_search;
  in.analyze_on = modes.analyze_on;
  in.partner_sitting = partner.partner_sitting;
  in.partner_dead = partner.partner_dead;
  in.razor_material = razor_material;
  in.razor_drops = razor_drops;
  in.prune_hanging_drops = prune_hanging_drops;
  in.strong = strong_mode;
  in.race_clock = team_race_clock();
  in.partner_hurry = team_play_on() && team.partner_wants_fast;
  return in;
}

int32_t move_budget() {
  if (modes.background_search) {
    // Sitting on move in the strong mode, the wait ends at the clock's floor.
    const int32_t sit = team_sit_budget();
    return sit >= 0 ? std::max(sit, 1) : BACKGROUND_BUDGET;
  }
  if (settings.fixed_move_time != 0) return settings.fixed_move_time;
  // The base time spread over sixty moves, but never more than a tenth of
  // what the clock has left, so that a long game does not flag by thinking.
  int64_t t = (static_cast<int64_t>(settings.tc_minutes) * 60 + settings.tc_seconds) * 100 / 60;
  if (settings.engine_clock_known) {
    t = std::min<int64_t>(t, settings.engine_clock / 10);
    t = std::max<int64_t>(t, 1);
  }
  t = std::clamp<int64_t>(t, INT32_MIN, INT32_MAX);
  if (partner.partner_sitting && t > PARTNER_SITTING_BUDGET) t = PARTNER_SITTING_BUDGET;
  return static_cast<int32_t>(t);
}

Move think(int32_t spent) {
  SearchInput input = driver_search_input();
  begin_search(input);
  search_flags.move_now_requested = 0;
  if (poll_input() && (modes.analyze_on || modes.background_search)) return Move{};
  search_start_time = wall_now();
  const int32_t budget = move_budget();

  // A sit of its own is looked at afresh on the engine's turn: it goes on
  // only while the search still finds the reason, and is not told again.
  const bool sitting_again = !modes.background_search && modes.sit_mode == SIT_OWN;
  if (sitting_again) modes.sit_mode = SIT_NONE;

  // The opening books: the text book first, then the binary book, early in
  // the game and never for a background search.
  Move book{};
  if (book_line_moves < BOOK_LINE_MAX_MOVES && !modes.analyze_on && !modes.background_search) {
    book = probe_text_book();
    // A book that another engine is updating is waited for a little.
    if (book.to_square == 0) book = probe_binary_book(static_cast<int64_t>(budget) * 10 / BOOK_WAIT_SHARE);
  }
  if (!is_null_move(book) && settings.tc_increment == 0) {
    announce_book_move(book);
    return book;
  }

  output_hold();
  out("Material_outgoing:%d\n", pos.Material_outgoing);
  out("root_to_move:%d\n", root_to_move);
  output_release();

  input.time_for_move = budget;
  const int64_t increment = static_cast<int64_t>(settings.tc_increment) * 100;
  input.increment = static_cast<int32_t>(std::min<int64_t>(increment, INT32_MAX));
  input.clock = settings.engine_clock_known ? std::max(settings.engine_clock, 1) : 0;
  input.opponent_clock = settings.opponent_clock_known ? std::max(settings.opponent_clock, 1) : 0;
  input.fixed_time = settings.fixed_move_time != 0;
  input.spent = spent;

  // Learned positions go into the always-replace table, for searches with
  // more than a second to spend while the learning file is open.
  if (input.time_for_move > LEARN_LOAD_BUDGET && learn_file) load_learned_positions();

  Move best;
  int32_t s;
  if (!search_within(input, &best, &s)) {
    // "?" while it sits on move: the loop plays what the search has.
    return modes.background_search && search_flags.move_now_requested ? best : Move{};
  }

  const bool mated_next = s == -MATE_WITH_THIS_MOVE;
  if (!modes.background_search && s == MATE_WITH_THIS_MOVE) set_game_state(mate_by_side_to_move());

  // While pondering, the score is the opponent's: his troubles are no
  // reason for the engine to sit.
  const bool own_position = !modes.background_search || pos.white_to_move == comp_color;
  if (modes.post_on && modes.xboard_on && !modes.background_search && game_state == game_on && s > MATE_FOUND &&
      !team_quiet())
    out("tellics ptell Mate in %d, give him no more pieces.\n", (INF - s) / 2);
  if (strong_mode && modes.xboard_on && !modes.background_search)
    team_mating(game_state == game_on && s > MATE_FOUND && s < MATE_WITH_THIS_MOVE);
  // A sit that is on already is neither told again nor changed by this. In
  // the strong mode a clock at its floor does not sit: a lost board is lost
  // by the board, not by a flag the other board might still beat.
  auto sit = [&](const char* tell) {
    if (modes.sit_mode != SIT_NONE || (!modes.background_search && team_sit_floor_reached())) return;
    modes.sit_mode = SIT_OWN;
    if (sitting_again) return;
    if (!tell)
      team_tell_dead();
    else if (tell[0] != '\0')
      out_text(tell);
    team_pieces();
  };
  const bool team_words = team_play_on();
  if (own_position && s < -MATED_SOON && (partner.partner_dead || partner.partner_known)) {
    if (partner.partner_dead) {
      // Both boards are lost: the game ends here.
      if (!modes.background_search && mated_next) set_game_state(mate_of_side_to_move());
      sit("tellics kibitz Both players dead...resigning...\ntellics resign\n");
    } else {
      sit(team_words ? nullptr : "tellics ptell I'll have to sit...(dead)\n");
    }
    return best;
  }
  if (own_position && s > KING_LOST_LOW && s < KING_LOST_HIGH && !partner.partner_dead && partner.partner_known) {
    // A program that does not know this engine's words is told nothing.
    sit(team_words && team.engine_partner && !team.quarlo_partner
            ? ""
            : "tellics ptell I'll have to sit...(lose piece that mates you)\n");
    return best;
  }
  // Without a partner to send pieces, a mate to come is no reason to stop
  // playing: the move is played and the game goes on.

  // With an increment the book move is played after the search all the same.
  if (settings.tc_increment != 0 && !is_null_move(book)) {
    announce_book_move(book);
    return book;
  }
  return best;
}

Move think_move_now() {
  Move best;
  int32_t s;
  if (!search_to_depth(MOVE_NOW_DEPTH, driver_search_input(), &best, &s)) return Move{};
  if (s == MATE_WITH_THIS_MOVE) set_game_state(mate_by_side_to_move());
  return best;
}

}  // namespace quarlo
