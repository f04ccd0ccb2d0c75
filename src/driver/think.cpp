#include "driver/think.h"

#include <cstdint>

#include "book/book_probe.h"
#include "book/book_state.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/partner_state.h"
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

// Centiseconds for the search: everything for a background search, else the
// fixed time per move, else the time control's, and little while the partner
// waits.
int32_t move_budget() {
  if (background_search) return BACKGROUND_BUDGET;
  if (fixed_move_time != 0) return fixed_move_time;
  int64_t t = static_cast<int64_t>(tc_minutes) * 6000 / 60;
  if (t > INT32_MAX) t = INT32_MAX;
  if (t < INT32_MIN) t = INT32_MIN;
  int32_t budget = static_cast<int32_t>(t);
  if (partner_sitting && budget > PARTNER_SITTING_BUDGET) budget = PARTNER_SITTING_BUDGET;
  return budget;
}

}  // namespace

SearchInput driver_search_input() {
  SearchInput in;
  in.xboard_on = xboard_on;
  in.post_on = post_on;
  in.background_search = background_search;
  in.analyze_on = analyze_on;
  in.partner_sitting = partner_sitting;
  in.partner_dead = partner_dead;
  in.razor_material = razor_material;
  in.razor_drops = razor_drops;
  in.prune_hanging_drops = prune_hanging_drops;
  // Until think sets it, the budget stays what the last search had.
  in.time_for_move = search_input.time_for_move;
  return in;
}

Move think() {
  SearchInput input = driver_search_input();
  begin_search(input);
  if (poll_input() && (analyze_on || background_search)) return Move{};
  search_start_time = wall_now();

  // The opening books: the text book first, then the binary book, early in
  // the game and never for a background search.
  Move book{};
  if (book_line_moves < BOOK_LINE_MAX_MOVES && !analyze_on && !background_search) {
    book = probe_text_book();
    if (book.to_square == 0) book = probe_binary_book();
  }
  if (!is_null_move(book) && tc_increment == 0) {
    announce_book_move(book);
    return book;
  }

  out("Material_outgoing:%d\n", pos.Material_outgoing);
  out("root_to_move:%d\n", root_to_move);

  input.time_for_move = move_budget();

  // Learned positions go into the always-replace table, for searches with
  // more than a second to spend while the learning file is open.
  if (input.time_for_move > LEARN_LOAD_BUDGET && learn_file) load_learned_positions();

  Move best;
  int32_t s;
  if (!search_within(input, &best, &s)) return Move{};

  if (!background_search) {
    if (s == MATE_WITH_THIS_MOVE) game_state = mate_by_side_to_move();
    if (s == -MATE_WITH_THIS_MOVE) game_state = mate_of_side_to_move();
  }

  // While pondering, the score is the opponent's: his troubles are no
  // reason for the engine to sit.
  const bool own_position = !background_search || pos.white_to_move == comp_color;
  if (post_on && xboard_on && !background_search && game_state == game_on && s > MATE_FOUND)
    out("tellics ptell Mate in %d, give him no more pieces.\n", (INF - s) / 2);
  if (own_position && s < -MATED_SOON) {
    sit_mode = 1;
    if (s > -INF) {
      if (partner_dead)
        out("tellics kibitz Both players dead...resigning...\ntellics resign\n");
      else
        out("tellics ptell I'll have to sit...(dead)\n");
    }
    return best;
  }
  if (own_position && s > KING_LOST_LOW && s < KING_LOST_HIGH && !partner_dead) {
    sit_mode = 1;
    out("tellics ptell I'll have to sit...(lose piece that mates you)\n");
    return best;
  }

  // With an increment the book move is played after the search all the same.
  if (tc_increment != 0 && !is_null_move(book)) {
    announce_book_move(book);
    return book;
  }
  return best;
}

}  // namespace quarlo
