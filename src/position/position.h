// The position as one value: board, piece lists, pieces in hand and ghost
// pieces, the material counters that make and unmake keep, side to move,
// castling counters, en passant, fifty-move counter and keys; the one
// instance the engine plays on, and beside it the ply and the undo stack of
// the moves made on it.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

namespace quarlo {

enum PieceCode : int32_t {
  off_board = 0,
  white_pawn = 1,
  black_pawn = 2,
  white_knight = 3,
  black_knight = 4,
  white_king = 5,
  black_king = 6,
  white_rook = 7,
  black_rook = 8,
  white_queen = 9,
  black_queen = 10,
  white_bishop = 11,
  black_bishop = 12,
  empty_square = 13,
};

constexpr int BOARD_SQUARES = 144;
constexpr int FIRST_SQUARE = 26;   // a1
constexpr int LAST_SQUARE = 117;   // h8
// One slot per board square plus the unused slot 0: drops can fill the board.
constexpr int PIECE_SLOTS = 65;
constexpr int MAX_PLY = 100;       // undo stack depth
constexpr int ZOBRIST_ROWS = 17;
// Hands are keyed by count (column k for the k-th piece), so a count beyond
// the last column cannot be keyed.
constexpr int MAX_HAND_COUNT = BOARD_SQUARES - 1;
// Hand counts are indexed by piece code.
constexpr int HAND_CODES = 16;
// Bound on the records gen can produce: at most 27 targets for each piece of
// the side to move and 5 drop kinds per empty square, over 64 squares.
constexpr int MAX_MOVES = 2048;

constexpr uint32_t HASH_START = 0xDEADBEEFu;
constexpr uint32_t HOLD_HASH_START = 0xC0FFEE00u;

constexpr int sq(int file, int rank) { return 26 + file + 12 * rank; }  // 0-based

struct Move {
  int32_t from_square;
  int32_t to_square;
  int32_t captured_piece;
  int32_t promoted_piece;
  int32_t castle_flag;
  int32_t ep_flag;
};

inline bool operator==(const Move& a, const Move& b) {
  return a.from_square == b.from_square && a.to_square == b.to_square &&
         a.captured_piece == b.captured_piece && a.promoted_piece == b.promoted_piece &&
         a.castle_flag == b.castle_flag && a.ep_flag == b.ep_flag;
}
inline bool is_null_move(const Move& m) { return m.from_square == 0 && m.to_square == 0; }

struct UndoRecord {
  int32_t captured_slot;
  int32_t captured_promoted;
  int32_t saved_ep_square;
  int32_t saved_fifty;
  uint32_t saved_hash;  // the board key before the move: unmake restores it rather than undoing each change
};

namespace detail {
constexpr std::array<int32_t, BOARD_SQUARES> coord_table(bool want_file) {
  std::array<int32_t, BOARD_SQUARES> t{};
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) t[26 + f + 12 * r] = want_file ? f + 1 : r + 1;
  return t;
}
}  // namespace detail
// File and rank from 1 to 8 on the board, 0 on the frame.
inline constexpr std::array<int32_t, BOARD_SQUARES> file_of = detail::coord_table(true);
inline constexpr std::array<int32_t, BOARD_SQUARES> rank_of = detail::coord_table(false);

struct Position {
  // Bit k-1 is set while slot k is used: a drop finds the lowest free slot at once.
  uint64_t slots_used;
  int32_t board[BOARD_SQUARES];
  // Per square, the board moves that left or reached it (castling rights).
  int32_t moved[BOARD_SQUARES];
  int32_t piece_list[PIECE_SLOTS];
  int32_t piece_index[BOARD_SQUARES];
  int32_t piece_count;
  int32_t is_promoted[PIECE_SLOTS];

  int32_t holding[2][HAND_CODES];
  int32_t num_holding[2];
  // Pieces the partner has announced, counted in the hands before they come.
  int32_t ghost_holding[2][HAND_CODES];

  int32_t Material;
  int32_t Material_outgoing;
  int32_t white_hand_value;
  int32_t black_hand_value;

  int32_t white_to_move;
  int32_t white_king_square;
  int32_t black_king_square;
  int32_t ep_square;
  int32_t fifty;

  uint32_t hash;
  uint32_t hold_hash;

  // Bit k-1 is set while slot k holds a white piece: the generator walks one
  // side's pieces without looking at the other's. Kept apart from
  // slots_used, so that the compiler does not update both as one 16-byte
  // word, which a following read of either would have to wait for.
  uint64_t white_slots;
};

// No padding: two positions are equal exactly when their bytes are.
static_assert(std::has_unique_object_representations_v<Position>);

extern Position pos;
extern int32_t ply;
extern UndoRecord undo_stack[MAX_PLY];

extern uint32_t zobrist[ZOBRIST_ROWS][BOARD_SQUARES];

// The engine's pseudo-random generator (fixed: the position keys depend on it).
void seed_random(uint32_t s);
int32_t random_next();

void init_zobrist();
// Empty the position: every square of the board empty, no move counted on
// any square, empty piece lists and hands, material counters, en passant and
// fifty-move counter at 0. The side to move, the kings' squares, the ghost
// pieces and the keys are left to the caller.
void clear_position();
void init_game();
void rebuild_piece_list();
uint32_t compute_hash();
// Exactly one king of each colour, on the king squares. Other positions can
// be set up and shown (edit mode), but are never played, searched or proved.
bool kings_in_place();

inline bool is_piece(int32_t code) { return code >= white_pawn && code <= black_bishop; }
inline bool is_white_piece(int32_t code) { return is_piece(code) && (code & 1); }
inline bool is_black_piece(int32_t code) { return is_piece(code) && !(code & 1); }

}  // namespace quarlo
