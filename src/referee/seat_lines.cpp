// The per-seat line handling of the referee: what an engine says (moves,
// partner messages, resignations, rejections) and what the others are told.
#include <signal.h>

#include <algorithm>
#include <climits>

#include "referee/referee.h"
#include "game/san.h"
#include "util/text.h"

namespace quarlo::match {

std::string Referee::move_for(int seat, const Move& m, const std::string& san) const {
  const Engine& e = eng(seat);
  std::string text = e.features.san ? san : coord_text(m);
  return e.features.usermove ? "usermove " + text : text;
}

void Referee::deliver(int seat, const std::vector<std::string>& lines, bool may_think) {
  if (dead_[seat]) return;
  Engine& e = eng(seat);
  // An engine that asked for SIGINT gets one when it may be searching.
  if (started_ && e.features.sigint && may_think) signal_child(e.child, SIGINT);
  for (const std::string& l : lines) e.queue(l);
  e.flush();
}

// A move given to both engines of a board in force mode before the clocks
// start, with the hands it changes.

void Referee::handle_line(int seat, std::string_view line) {
  Engine& e = eng(seat);
  if (starts_with(line, "move ")) {
    if (started_ && !ended_) handle_move(seat, first_word(line.substr(5)));
    return;  // before the game: a move left over from the last one
  }
  if (starts_with(line, "feature ")) {
    e.take_features(std::string(line.substr(8)));
    return;
  }
  if (starts_with(line, "pong ")) {
    if (ping_id_[seat] && first_word(line.substr(5)) == std::to_string(ping_id_[seat])) ping_id_[seat] = 0;
    return;
  }
  if (starts_with(line, "tellics ptell ")) {
    const std::string text(line.substr(14));
    if (starts_with(text, "I'll have to sit...") || starts_with(text, "Ok, I sit next move."))
      sitting_[seat] = true;
    else if (starts_with(text, "Ok, I'm moving."))
      sitting_[seat] = false;
    const int p = partner_of(seat);
    ++rec_.tells_relayed[seat];
    const bool recorded = record_ptell(s_.ptells, text);
    if (recorded) rec_.tells.push_back({rec_.moves.size(), seat, clock_now(seat), text});
    deliver(p, {"ptell " + text}, on_move(p) || s_.ponder);
    if (recorded) show_live();
    return;
  }
  if (!started_ || ended_) return;
  // Thinking counts while the engine is on move; a pondering engine's
  // lines are about a move its opponent has not made.
  if (ThinkingLine t; on_move(seat) && !forced_[seat] && parse_thinking_line(line, t)) {
    thought_[seat] = eval_of_thinking(t, side_of_seat(seat));
    return;
  }
  if (starts_with(line, "Illegal move")) {
    // "Illegal move: e2e4" or "Illegal move (reason): e2e4" about a move it
    // was given; an engine that calls some other line a move is only logged.
    const size_t colon = line.rfind(':');
    const std::string named = colon == std::string::npos ? std::string() : first_word(line.substr(colon + 1));
    auto bare = [](std::string t) {
      while (!t.empty() && (t.back() == '+' || t.back() == '#')) t.pop_back();
      return t;
    };
    if (!last_sent_[seat].empty() && (named.empty() || bare(named) == bare(last_sent_[seat])))
      lose(seat, Ending::rejected_move,
           std::string(SEAT_NAME[seat]) + " rejected a legal move (" + std::string(line) + ")");
    return;
  }
  if (line == "resign" || starts_with(line, "tellics resign")) {
    lose(seat, Ending::resignation, std::string(SEAT_NAME[seat]) + " resigns");
    return;
  }
  if (starts_with(line, "tellics abort")) {
    end(Outcome::aborted, Ending::abort, std::string("aborted by ") + SEAT_NAME[seat]);
    return;
  }
  // "tellics flag" claims the opponent's flag; flags are called as they
  // fall, so a claim finds nothing left to call. Kibitzes, whispers, "set"
  // lines and the engines' own result claims are only logged: the runner
  // is the referee.
}

void Referee::handle_move(int seat, const std::string& text) {
  const int b = board_of_seat(seat);
  const int side = side_of_seat(seat);
  const std::string who = SEAT_NAME[seat];
  if (bh_.side_to_move(b) != side) {
    lose(seat, Ending::illegal_move, who + " moved out of turn: " + text);
    return;
  }
  // The mover's clock stops when its move was read, not when the referee
  // came to it: the time spent on the other seats' lines is nobody's.
  const int64_t read_at = std::max(turn_start_[seat], eng(seat).last_read_us / 1000);
  const int64_t now = now_ms();
  bh_.load(b);
  const int n = legal_moves(legal_);
  int index = -1;
  const ParseResult r = parse_move(text, legal_, n, &index);
  if (r != ParseResult::ok) {
    lose(seat, Ending::illegal_move, who + " sent an " + parse_result_text(r) + " move: " + text);
    return;
  }
  const Move m = legal_[index];
  const std::string san = san_text(m, legal_, n, s_.mate_rule);
  clock_[seat] -= read_at - turn_start_[seat];
  if (flag_fell(seat, clock_[seat])) {
    flag(seat);
    return;
  }
  // A sit told before this move, by either player, is over.
  sitting_[seat] = sitting_[opponent_of(seat)] = false;
  clock_[seat] += ctl_[seat].inc_ms;
  const int number = bh_.move_number(b);
  const MoveEffect effect = bh_.play(b, m);
  rec_.moves.push_back({b, side, number, san, clock_[seat], read_at - start_ms_, thought_[seat]});
  // A fixed time per move starts afresh at every move.
  if (ctl_[seat].st_ms) clock_[seat] = ctl_[seat].st_ms;
  ping_id_[seat] = 0;  // it has answered

  const int opp = opponent_of(seat);
  turn_start_[opp] = now;
  thought_[opp] = Eval{};
  std::vector<std::string> lines;
  if (eng(opp).features.time) {
    lines.push_back("time " + std::to_string(std::max<int64_t>(0, clock_[opp]) / 10));
    lines.push_back("otim " + std::to_string(std::max<int64_t>(0, clock_[seat]) / 10));
  }
  lines.push_back(move_for(opp, m, san));
  last_sent_[opp] = eng(opp).features.san ? san : coord_text(m);
  if (forced_[opp]) {
    lines.push_back("go");
    forced_[opp] = false;
  }
  if (effect.dropped) lines.push_back(bh_.holding_line(b));
  deliver(opp, lines, s_.ponder);
  rec_.relay_us.push_back(static_cast<int32_t>(std::min<int64_t>(now_us() - eng(seat).last_read_us, INT32_MAX)));
  if (effect.dropped) deliver(seat, {bh_.holding_line(b)}, s_.ponder);
  if (effect.sent) {
    const std::string h = bh_.holding_line(1 - b);
    for (int sd = 0; sd < 2; ++sd) {
      const int other = seat_of(1 - b, sd);
      deliver(other, {h}, on_move(other) || s_.ponder);
    }
  }

  show_live(b, &m);
  switch (bh_.status(b, s_.mate_rule)) {
    case BoardStatus::checkmate:
      lose(opp, Ending::checkmate, std::string(SEAT_NAME[opp]) + " checkmated");
      return;
    case BoardStatus::stalemate:
      end(Outcome::draw, Ending::stalemate, std::string(SEAT_NAME[opp]) + " stalemated");
      return;
    case BoardStatus::playing:
      break;
  }
  if (bh_.plies(b) >= 2 * s_.max_moves) {
    end(Outcome::draw, Ending::move_limit,
        "move limit of " + std::to_string(s_.max_moves) + " moves on board " + (b == BOARD_A ? "A" : "B"));
    return;
  }
  if (s_.resign.on) adjudicate_resign(seat, rec_.moves.back().eval);
}

void Referee::adjudicate_resign(int seat, const Eval& eval) {
  const ResignRule& r = s_.resign;
  // The mover's score of its own side; a move without one breaks the run.
  int own = 0;  // -1 lost, +1 won, 0 neither
  if (eval.known) {
    const int sign = side_of_seat(seat) == WHITE ? 1 : -1;
    const long long v = static_cast<long long>(sign) * eval.value;
    if (eval.mate) own = v > 0 ? 1 : -1;
    else own = v <= -r.score_cp ? -1 : v >= r.score_cp ? 1 : 0;
  }
  lost_moves_[seat] = own < 0 ? lost_moves_[seat] + 1 : 0;
  won_moves_[seat] = own > 0 ? won_moves_[seat] + 1 : 0;
  const int opp = opponent_of(seat);
  auto agreed = [&](int loser, int winner) {
    return lost_moves_[loser] >= r.movecount && (!r.twosided || won_moves_[winner] >= r.movecount);
  };
  const std::string score = std::to_string(r.score_cp);
  auto why = [&](int loser, int winner) {
    return "adjudication: " + std::string(SEAT_NAME[loser]) + " scored itself at -" + score + " or below for " +
           util::count_text(r.movecount, "move") +
           (r.twosided ? std::string(" and ") + SEAT_NAME[winner] + " itself at +" + score + " or above" : "");
  };
  if (agreed(seat, opp)) lose(seat, Ending::adjudication, why(seat, opp));
  else if (r.twosided && agreed(opp, seat)) lose(opp, Ending::adjudication, why(opp, seat));
}

}  // namespace quarlo::match
