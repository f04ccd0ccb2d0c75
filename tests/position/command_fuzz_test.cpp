// Random and mutated commands through the line handler: after every one the
// position stays consistent and every move still round-trips.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "driver/loop.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position_checks.h"
#include "support/engine.h"

using namespace quarlo;

namespace {

Move fuzz_list[MAX_MOVES];

int kings(int32_t code) {
  int n = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) n += pos.board[s] == code;
  return n;
}

// Checks hands, piece list and king squares, then plays and undoes each generated move. A failed
// ASSERT leaves only this function, so the caller has to ask HasFatalFailure before it goes on.
void expect_consistent() {
  for (int side = 0; side < 2; ++side) {
    int total = 0;
    for (int code = 0; code < HAND_CODES; ++code) {
      ASSERT_GE(pos.holding[side][code], 0);
      ASSERT_LE(pos.holding[side][code], MAX_HAND_COUNT);
      total += pos.holding[side][code];
    }
    ASSERT_EQ(total, pos.num_holding[side]);
  }
  // While a position is being edited only its board is kept; the rest
  // follows when editing ends.
  if (modes.edit_on) return;
  // Piece list, index and count against the board; a king square must be on
  // the board and, when there is one king of that colour, hold it.
  int used = 0;
  // Slots count from 1, and square 0 marks a vacant one. Each occupied slot must lead to a square
  // whose index leads back to it, and their number must equal piece_count.
  for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
    int32_t s = pos.piece_list[slot];
    if (s == 0) continue;
    ++used;
    ASSERT_TRUE(is_piece(pos.board[s]));
    ASSERT_EQ(pos.piece_index[s], slot);
  }
  ASSERT_EQ(used, pos.piece_count);
  ASSERT_NE(file_of[pos.white_king_square], 0);
  ASSERT_NE(file_of[pos.black_king_square], 0);
  if (kings(white_king) == 1) {
    ASSERT_EQ(pos.board[pos.white_king_square], white_king);
  }
  if (kings(black_king) == 1) {
    ASSERT_EQ(pos.board[pos.black_king_square], black_king);
  }
  ASSERT_EQ(ply, 0);
  // A position edited into more or fewer kings is shown but never played.
  if (kings(white_king) != 1 || kings(black_king) != 1) return;
  gen(fuzz_list);
  const int n = numb_moves;
  ASSERT_LE(n, MAX_MOVES);
  // Taken after gen, so whatever gen writes is not blamed on make or unmake. Moves are not tested
  // for legality first: one that leaves the king attacked must be undone just as exactly.
  const Snapshot before = Snapshot::take();
  for (int i = 0; i < n; ++i) {
    make(fuzz_list, i);
    unmake(fuzz_list, i);
    ASSERT_TRUE(Snapshot::take() == before) << "move " << i;
  }
}

// Starts from one of four FENs and applies 0 to 5 edits, each replacing, inserting or deleting one
// character. With no edits the base is loaded as it stands.
std::string random_fen(std::mt19937& rng) {
  static const char* const BASES[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "4k3/P7/8/3pP3/8/8/p7/4K3 w - d6",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R[PNbq] b KQ -",
  };
  std::string f = BASES[rng() % 4];
  const char junk[] = "KQRBNPkqrbnp12345678/[]-wb x~@9";
  int edits = static_cast<int>(rng() % 6);
  for (int e = 0; e < edits && !f.empty(); ++e) {
    size_t at = rng() % f.size();
    switch (rng() % 3) {
      case 0: f[at] = junk[rng() % (sizeof junk - 1)]; break;
      case 1: f.insert(at, 1, junk[rng() % (sizeof junk - 1)]); break;
      default: f.erase(at, 1); break;
    }
  }
  return "setboard " + f;
}

std::string random_holding(std::mt19937& rng) {
  const char letters[] = "PNBRQpnbrqK-x]";
  std::string g[2];
  for (auto& s : g) {
    // Usually 0 to 7 letters, but about one group in eight may run to 399, to press on the limit
    // for a hand. One letter in twenty comes from indexes 10 to 13, which are K, -, x and ].
    int n = static_cast<int>(rng() % (rng() % 8 == 0 ? 400 : 8));
    for (int k = 0; k < n; ++k) s += rng() % 20 == 0 ? letters[10 + rng() % 4] : letters[rng() % 10];
  }
  return "holding [" + g[0] + "] [" + g[1] + "]";
}

std::string random_move_text(std::mt19937& rng) {
  // Mostly a legal move of the position, sometimes a mangled one.
  gen(fuzz_list);
  const int n = numb_moves;
  // The default text serves when no move was generated, and keeps t non-empty for the modulo
  // below.
  char buf[MOVE_TEXT_SIZE] = "e2e4";
  if (n > 0) move_to_coord(buf, fuzz_list[rng() % n]);
  std::string t = buf;
  if (rng() % 4 == 0) t[rng() % t.size()] = "a1h8@Pq9z"[rng() % 9];
  if (rng() % 10 == 0) t += "q";
  return t;
}

std::string random_partner_or_edit(std::mt19937& rng) {
  static const char* const LINES[] = {"ptell coming [QN] [pp]", "ptell coming q", "ptell sitting", "ptell coming [",
                                      "ptell coming [] []", "ptell ++n", "ptell x", "ptell sit", "ptell go",
                                      "edit", "#", "c", ".", "Ke1", "ke8", "Qd4", "xe4", "Pa9", "Kz1", "pb2"};
  // 20 is the number of entries in LINES; change both together. Lines are drawn one at a time, so
  // an edit session can stay open while commands of other kinds arrive.
  std::string l = LINES[rng() % 20];
  if (rng() % 5 == 0) {
    l += " [";
    for (int k = static_cast<int>(rng() % 300); k > 0; --k) l += "PNBRQpnbrq"[rng() % 10];
    l += "]";
  }
  return l;
}

// Of the 16 draws, four give move text and two a partner or edit line; the others give one kind
// each, with 13 falling to the default.
std::string random_line(std::mt19937& rng) {
  switch (rng() % 16) {
    case 14: case 15: return random_partner_or_edit(rng);
    case 0: case 1: case 2: case 3: return random_move_text(rng);
    case 4: return random_fen(rng);
    case 5: return random_holding(rng);
    case 6: return rng() % 2 ? "undo" : "remove";
    case 7: return rng() % 4 ? "white" : "black";
    case 8: return rng() % 8 ? "go" : "new";
    case 9: return "perft " + std::to_string(static_cast<int>(rng() % 3) - 1);
    case 10: {
      std::string s;
      int n = static_cast<int>(rng() % 600);
      // Bytes run from 1 to 255: a zero would end the C string early.
      for (int k = 0; k < n; ++k) s += static_cast<char>(1 + rng() % 255);
      return s;
    }
    case 11: return rng() % 2 ? "force" : "reset";
    case 12: return "holding [] []";
    // Files run from a to j and ranks from 0 to 9, so drops such as P@j0 name squares off the
    // board.
    default: return std::string("P@") + static_cast<char>('a' + rng() % 10) + static_cast<char>('0' + rng() % 10);
  }
}

}  // namespace

class CommandFuzz : public ::testing::TestWithParam<uint32_t> {};

TEST_P(CommandFuzz, PositionStaysConsistentAfterEveryLine) {
  new_game(0);
  modes.xboard_on = 1;  // unknown lines are ignored quietly
  modes.diagram_on = 0;
  modes.force_on = 1;
  std::mt19937 rng(GetParam());
  char line[LINE_KEEP + 1];
  for (int k = 0; k < 8000; ++k) {
    std::string l = random_line(rng);
    // strncpy writes no terminator when the text fills LINE_KEEP, so the next statement sets it.
    std::strncpy(line, l.c_str(), LINE_KEEP);
    line[LINE_KEEP] = '\0';
    for (char* p = line; *p; ++p)
      if (*p == '\n') *p = ' ';
    output_capture_begin();
    handle_line(line);
    output_capture_end();
    modes.force_on = 1;  // the engine's own turn is not part of this test
    expect_consistent();
    // The message shows l as drawn, before it was cut to LINE_KEEP and its newlines became blanks.
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "after line " << k << ": " << l;
      return;
    }
  }
  modes.xboard_on = 0;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CommandFuzz, ::testing::Values(20261222u, 7u, 424242u));
