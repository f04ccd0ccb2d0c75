#include "book/book_learn.h"

#include <cmath>
#include <cstring>

#include "book/binbook.h"
#include "book/book_state.h"
#include "platform/output.h"

namespace quarlo {

namespace {
constexpr int64_t LEARN_WAIT_MS = 2000;
}  // namespace

float learning_factor(int32_t outcome, int32_t engine, int32_t opponent) {
  // Columns: engine rated below, equal to, above its opponent.
  static const float FACTORS[3][3] = {
      {-0.2f, -0.4f, -0.4f},  // lost
      {0.4f, 0.4f, 0.2f},     // won
      {0.2f, -0.2f, -0.2f},   // drawn
  };
  const int column = engine < opponent ? 0 : (engine == opponent ? 1 : 2);
  const int row = outcome == outcome_won ? 1 : (outcome == outcome_drawn ? 2 : 0);
  return FACTORS[row][column];
}

uint32_t learned_count(uint32_t old, float factor) {
  const double x = factor;
  const double scaled = x * static_cast<double>(old);
  // A small count still moves, by 2 or 4.
  const int64_t change = static_cast<int64_t>(std::fabs(scaled) < 1.0 ? std::trunc(10.0 * x) : std::trunc(scaled));
  int64_t updated = static_cast<int64_t>(old) + change;
  // A count neither wraps below zero nor beyond its four bytes.
  if (updated < 0) updated = 0;
  if (updated > static_cast<int64_t>(UINT32_MAX)) updated = UINT32_MAX;
  return static_cast<uint32_t>(updated);
}

int32_t result_outcome(const char* text, int32_t engine_color) {
  if (std::strstr(text, "1-0")) return engine_color == 1 ? outcome_won : outcome_lost;
  if (std::strstr(text, "0-1")) return engine_color == 0 ? outcome_won : outcome_lost;
  if (std::strstr(text, "1/2-1/2")) return outcome_drawn;
  return -1;
}

void book_learn(int32_t outcome, int32_t engine, int32_t opponent) {
  if (learn_hash == 0) return;
  // Another engine may be learning from the same game in this directory.
  bool busy = false;
  GDBM_FILE db = binbook_open_waiting(BookOpen::write, LEARN_WAIT_MS, &busy);
  if (!db) {
    out(busy ? "Book busy, not learning.\n" : "No BinBook found, not learning.\n");
    return;
  }
  const uint32_t key = learn_hash ^ static_cast<uint32_t>(learn_side);
  uint32_t old;
  if (!binbook_fetch(db, key, &old)) {
    out("No hit in hashed book, not learning.\n");
    binbook_close(db);
    return;
  }
  const uint32_t updated = learned_count(old, learning_factor(outcome, engine, opponent));
  out("Learning opening %lu, old %lu, new %lu\n", static_cast<unsigned long>(learn_hash),
      static_cast<unsigned long>(old), static_cast<unsigned long>(updated));
  binbook_store(db, key, updated, true);
  binbook_close(db);
}

}  // namespace quarlo
