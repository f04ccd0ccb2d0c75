/*
 * Scores a position with a small quantized network of one hidden layer, held twice: once from
 * White's view and once from Black's. The hidden sums (accumulators) are kept per ply; nnue_root
 * computes one from the board, while nnue_push_move and nnue_push_null merely note what changed.
 * nnue_current brings the sums up to date when a score is asked for, and nnue_output turns them
 * into centipawns for the side to move. Loading a network clears root_set, so sums made with old
 * weights are not used.
 */
#include "eval/nnue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "position/hand.h"

namespace quarlo {

bool nnue_enabled = false;
bool nnue_verify = false;
// Counted by nnue_evaluate while nnue_verify is set: sums kept by updates that differ from freshly
// made ones.
int64_t nnue_mismatches = 0;

namespace {

constexpr char MAGIC[8] = {'Q', 'R', 'L', 'O', 'N', 'N', 'U', 'E'};
// Version 1 has no kind field: its networks are the whole evaluation.
constexpr size_t HEADER_SIZE_V1 = 8 + 4 * 6;
// The magic's 8 bytes and six 32-bit fields (version, inputs, hidden, both quantizers, scale) make
// 32; the kind makes it 36.
constexpr size_t HEADER_SIZE = HEADER_SIZE_V1 + 4;
// Two bytes for each weight and hidden bias, four for the output bias.
constexpr size_t WEIGHTS_SIZE =
    2 * (static_cast<size_t>(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN + 2 * NNUE_HIDDEN) + 4;
constexpr size_t FILE_SIZE = HEADER_SIZE + WEIGHTS_SIZE + 4;

// Kind in the network's order (PNBRQK) by piece code, -1 for none.
constexpr int KIND[14] = {-1, 0, 0, 1, 1, 5, 5, 3, 3, 4, 4, 2, 2, -1};
// First hand slot of each kind, in KIND's order: pawns have slots 0 to 7, knights 8 to 11, and so
// on. King has no entry.
constexpr int HAND_OFFSET[5] = {0, 8, 12, 16, 20};
static_assert(HAND_OFFSET[4] + NNUE_HAND_CAP[4] == NNUE_HAND_INPUTS);

struct Network {
  alignas(64) int16_t hidden_weights[NNUE_INPUTS][NNUE_HIDDEN];
  alignas(64) int16_t hidden_bias[NNUE_HIDDEN];
  alignas(64) int16_t output_weights[2 * NNUE_HIDDEN];
  int32_t output_bias;
  int32_t scale;
  bool correction;  // added to the hand-written evaluation
};
Network net;
// Set on first use through ensure_loaded, so no start-up call is needed.
bool net_loaded = false;
std::string source;

uint32_t fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Little-endian whatever the host, and with no demand on alignment: bytes 1, 2, 0, 0 give 513.
uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int16_t read_i16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

void ensure_loaded() {
  if (!net_loaded) nnue_load_default();
}

// Of a count in hand, the pieces really there: the ghost pieces (announced
// by the partner, not yet come) are left to the search's own judgement, as
// the network learnt from games without them.
inline int real_in_hand(int side, int32_t code, int32_t count) {
  // Three in hand with one of them a ghost count as 2; the floor of 0 covers more ghosts than
  // pieces.
  return std::max(0, count - pos.ghost_holding[side][code]);
}

// Rank 1, file 1 gives 0; rank 8, file 8 gives 63.
inline int sq64_of(int32_t square) { return (rank_of[square] - 1) * 8 + file_of[square] - 1; }

// The sums wrap at 16 bits, and sub_input takes off exactly what was added, so updates in any
// order end in the same values as a refresh.
inline void add_input(NnueAccumulator& acc, int view, int input) {
  const int16_t* w = net.hidden_weights[input];
  int16_t* a = acc.v[view];
  for (int i = 0; i < NNUE_HIDDEN; ++i) a[i] = static_cast<int16_t>(a[i] + w[i]);
}
inline void sub_input(NnueAccumulator& acc, int view, int input) {
  const int16_t* w = net.hidden_weights[input];
  int16_t* a = acc.v[view];
  for (int i = 0; i < NNUE_HIDDEN; ++i) a[i] = static_cast<int16_t>(a[i] - w[i]);
}

// One input that a move switched on or off: a piece on a square, or the
// n-th piece of a kind in hand.
struct Change {
  int8_t code;
  int8_t where;  // square 0..63, or n
  bool hand;
  bool on;
};
// A move on the board needs four at most (castling: king and rook, off and on); a drop's loop
// checks the limit itself.
constexpr int MAX_CHANGES = 8;
// Entries above this ply are never used: the search stops deepening there.
constexpr int STACK_SIZE = MAX_PLY + 2;

// While computed is false, acc is out of date and changes leads to it from the entry one ply
// below. Every move or null move must be pushed, or the entry of an earlier sibling would pass for
// this one. Taking a move back needs no call, as the lower entries still hold.
struct StackEntry {
  NnueAccumulator acc;
  bool computed;
  int count;
  Change changes[MAX_CHANGES];
};
StackEntry stack[STACK_SIZE];
bool root_set = false;

void apply(NnueAccumulator& acc, const Change& c) {
  for (int view = 0; view < 2; ++view) {
    const int input = c.hand ? nnue_hand_input(view, c.code, c.where) : nnue_piece_input(view, c.code, c.where);
    // A piece in hand beyond the cap has no input.
    if (input < 0) continue;
    if (c.on)
      add_input(acc, view, input);
    else
      sub_input(acc, view, input);
  }
}

// The rook's squares, from and to, by castle_flag 1 to 4; row 0 is a filler. It moves two squares
// when castling short and three when castling long.
constexpr int32_t ROOK_HOP[5][2] = {{0, 0}, {33, 31}, {26, 29}, {117, 115}, {110, 113}};

}  // namespace

// Each view sees its own pieces first and the board from its own side; ^ 56 flips the rank. A
// white pawn (code 1) on square 12 is input 12 for White, and (6 + 0) * 64 + 52 = 436 for Black. A
// black pawn on 52 is in turn 12 for Black.
int nnue_piece_input(int view, int32_t code, int sq64) {
  const int own = (code & 1) == (view == 0 ? 1 : 0) ? 0 : 1;
  const int s = view == 0 ? sq64 : sq64 ^ 56;
  return (own * 6 + KIND[code]) * 64 + s;
}

// Each count has its own input: two knights switch on the first and the second. The second own
// knight is NNUE_PIECE_INPUTS + 8 + 2 - 1. The code must be of a kind that can be in hand, not a
// king; -1 means n is outside the cap.
int nnue_hand_input(int view, int32_t code, int n) {
  const int kind = KIND[code];
  if (n < 1 || n > NNUE_HAND_CAP[kind]) return -1;
  const int own = (code & 1) == (view == 0 ? 1 : 0) ? 0 : 1;
  return NNUE_PIECE_INPUTS + own * NNUE_HAND_INPUTS + HAND_OFFSET[kind] + n - 1;
}

// All checks come before the first write to net, so a refusal changes nothing but error, which
// must not be null. The order matters: the shortest header must be there before its fields are
// read, and the version settles how long the file should be.
bool nnue_load_bytes(const uint8_t* data, size_t size, std::string* error) {
  char text[160];
  auto fail = [&](const char* why) {
    *error = why;
    return false;
  };
  if (size < HEADER_SIZE_V1 || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) return fail("not a Quarlo network file");
  const uint32_t version = read_u32(data + 8), inputs = read_u32(data + 12), hidden = read_u32(data + 16);
  if (version < 1 || version > NNUE_VERSION) {
    std::snprintf(text, sizeof text, "network file of version %u, this engine reads versions 1 to %d", version,
                  NNUE_VERSION);
    return fail(text);
  }
  const size_t header_size = version == 1 ? HEADER_SIZE_V1 : HEADER_SIZE;
  const size_t file_size = header_size + WEIGHTS_SIZE + 4;
  // Compared before the file size, so that a network of another shape is reported as such and not
  // as a wrong length.
  if (inputs != NNUE_INPUTS || hidden != NNUE_HIDDEN) {
    std::snprintf(text, sizeof text, "network of %u inputs and %u hidden, this engine has %d and %d", inputs,
                  hidden, NNUE_INPUTS, NNUE_HIDDEN);
    return fail(text);
  }
  if (size != file_size) {
    std::snprintf(text, sizeof text, "network file of %zu bytes, %zu expected", size, file_size);
    return fail(text);
  }
  if (read_u32(data + file_size - 4) != fnv1a(data, file_size - 4)) return fail("network file damaged (checksum)");
  const int32_t qa = static_cast<int32_t>(read_u32(data + 20)), qb = static_cast<int32_t>(read_u32(data + 24));
  const int32_t scale = static_cast<int32_t>(read_u32(data + 28));
  if (qa != NNUE_QA || qb != NNUE_QB) {
    std::snprintf(text, sizeof text, "network quantized with %d and %d, this engine uses %d and %d", qa, qb,
                  NNUE_QA, NNUE_QB);
    return fail(text);
  }
  // Besides refusing nonsense, the bound keeps the product in nnue_output well within 64 bits.
  if (scale <= 0 || scale > 100000) return fail("network file with a bad output scale");
  const uint32_t kind = version == 1 ? NNUE_KIND_EVALUATION : read_u32(data + HEADER_SIZE_V1);
  if (kind != NNUE_KIND_EVALUATION && kind != NNUE_KIND_CORRECTION) {
    std::snprintf(text, sizeof text, "network file of kind %u, this engine knows kinds 0 and 1", kind);
    return fail(text);
  }

  const uint8_t* p = data + header_size;
  // The file holds the hidden weights input by input, then the hidden biases, the output weights
  // and the output bias, with no padding.
  for (int i = 0; i < NNUE_INPUTS; ++i)
    for (int h = 0; h < NNUE_HIDDEN; ++h, p += 2) net.hidden_weights[i][h] = read_i16(p);
  for (int h = 0; h < NNUE_HIDDEN; ++h, p += 2) net.hidden_bias[h] = read_i16(p);
  for (int h = 0; h < 2 * NNUE_HIDDEN; ++h, p += 2) net.output_weights[h] = read_i16(p);
  net.output_bias = static_cast<int32_t>(read_u32(p));
  net.scale = scale;
  net.correction = kind == NNUE_KIND_CORRECTION;
  net_loaded = true;
  root_set = false;  // the accumulators were made with other weights
  return true;
}

bool nnue_load_file(const char* path, std::string* error) {
  // Makes sure that a failure below still leaves a network in use, with its source named.
  ensure_loaded();
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    *error = std::string("cannot open network file ") + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    // What has been read by then is too long for either header, so nnue_load_bytes refuses it.
    if (bytes.size() > 4 * FILE_SIZE) break;  // far too long: no need to read it all
  }
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    *error = std::string("cannot read network file ") + path;
    return false;
  }
  // Checked into a copy first: a bad file leaves the network in use alone.
  const Network kept = net;
  std::string why;
  if (!nnue_load_bytes(bytes.data(), bytes.size(), &why)) {
    net = kept;
    *error = std::string(path) + ": " + why;
    return false;
  }
  source = path;
  return true;
}

void nnue_load_default() {
  std::string error;
  if (!nnue_load_bytes(nnue_default_data, nnue_default_size, &error)) {
    // Only a broken build gets here (a test loads the built-in network).
    std::fprintf(stderr, "quarlo: built-in network refused: %s\n", error.c_str());
    // With all weights zero every score is 0. net_loaded is set all the same, or each use would
    // try the load again.
    std::memset(&net, 0, sizeof net);
    net.scale = 1;
    net_loaded = true;
  }
  source = "built-in";
}

bool nnue_is_correction() {
  ensure_loaded();
  return net.correction;
}

const std::string& nnue_source() {
  ensure_loaded();
  return source;
}

void nnue_refresh(NnueAccumulator& acc) {
  ensure_loaded();
  // The biases are the sums of an empty board; every piece and every hand count then adds its
  // weights.
  for (int view = 0; view < 2; ++view) std::memcpy(acc.v[view], net.hidden_bias, sizeof net.hidden_bias);
  for (int32_t s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    const int32_t code = pos.board[s];
    if (!is_piece(code)) continue;
    for (int view = 0; view < 2; ++view) add_input(acc, view, nnue_piece_input(view, code, sq64_of(s)));
  }
  for (int side = 0; side < 2; ++side)
    for (int32_t code = white_pawn + side; code <= black_bishop; code += 2) {
      // The tables for the hand have no place for a king.
      if (KIND[code] == 5) continue;
      const int count = real_in_hand(side, code, pos.holding[side][code]);
      // Three pawns switch on the inputs for 1, 2 and 3; those past the cap add nothing.
      for (int n = 1; n <= count && n <= NNUE_HAND_CAP[KIND[code]]; ++n)
        for (int view = 0; view < 2; ++view) add_input(acc, view, nnue_hand_input(view, code, n));
    }
}

// The side to move always meets the first half of the output weights, so the score is from its
// view and the accumulators need not know whose turn it is.
int32_t nnue_output(const NnueAccumulator& acc, int side_to_move) {
  const int16_t* us = acc.v[side_to_move];
  const int16_t* them = acc.v[side_to_move ^ 1];
  const int16_t* w = net.output_weights;
  int32_t sum = 0;
  for (int i = 0; i < NNUE_HIDDEN; ++i) {
    // Clipped to 0..NNUE_QA, the activation of the hidden layer.
    const int16_t x = std::min<int16_t>(std::max<int16_t>(us[i], 0), NNUE_QA);
    sum += static_cast<int32_t>(x) * w[i];
  }
  for (int i = 0; i < NNUE_HIDDEN; ++i) {
    const int16_t x = std::min<int16_t>(std::max<int16_t>(them[i], 0), NNUE_QA);
    sum += static_cast<int32_t>(x) * w[NNUE_HIDDEN + i];
  }
  // Rounded to the nearest centipawn.
  constexpr int64_t UNIT = static_cast<int64_t>(NNUE_QA) * NNUE_QB;
  const int64_t n = (static_cast<int64_t>(sum) + net.output_bias) * net.scale;
  // Division cuts towards zero, so half a unit is added away from zero first. Were UNIT 100, 260
  // would give 3 and -260 would give -3.
  const int64_t v = (n >= 0 ? n + UNIT / 2 : n - UNIT / 2) / UNIT;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -NNUE_SCORE_LIMIT, NNUE_SCORE_LIMIT));
}

int32_t nnue_evaluate_fresh() {
  NnueAccumulator acc;
  nnue_refresh(acc);
  return nnue_output(acc, pos.white_to_move ? 0 : 1);
}

// Gives the later plies a computed entry to build on; pos must already be the position at ply.
void nnue_root() {
  if (ply < 0 || ply >= STACK_SIZE) return;
  nnue_refresh(stack[ply].acc);
  stack[ply].computed = true;
  root_set = true;
}

// To be called after the move is made and ply raised: the board is read as it stands after the
// move, and the entry written is the new ply's. hand_before is the count before a drop and is not
// used for other moves.
void nnue_push_move(const Move& m, int32_t hand_before) {
  if (ply <= 0 || ply >= STACK_SIZE) return;
  StackEntry& e = stack[ply];
  e.computed = false;
  int n = 0;
  auto piece = [&](int32_t code, int32_t square, bool on) {
    e.changes[n++] = Change{static_cast<int8_t>(code), static_cast<int8_t>(sq64_of(square)), false, on};
  };
  const int32_t to = m.to_square;
  const int32_t now = pos.board[to];
  // No from square means a drop.
  if (m.from_square == 0) {
    piece(now, to, true);
    const int side = side_of(now);
    // A drop takes a piece from the hand: the count inputs it passes go off.
    const int after = real_in_hand(side, now, pos.holding[side][now]);
    const int before = real_in_hand(side, now, hand_before);
    // With no ghosts, going from 3 to 2 switches off the input for 3 alone. The cut to 127 only
    // keeps k within int8_t; it matters for counts far above any real hand.
    for (int k = after + 1; k <= before && n < MAX_CHANGES; ++k)
      e.changes[n++] = Change{static_cast<int8_t>(now), static_cast<int8_t>(std::min<int32_t>(k, 127)), true, false};
    e.count = n;
    return;
  }
  const bool white = (now & 1) != 0;
  // After a promotion the board shows the new piece, but it was a pawn that left from_square.
  const int32_t moved = m.promoted_piece ? (white ? white_pawn : black_pawn) : now;
  piece(moved, m.from_square, false);
  piece(now, to, true);
  // The pawn taken en passant stands one rank (12 squares) behind the target, so this case must
  // come before the plain capture, which would remove a piece from the target itself.
  if (m.ep_flag && (moved == white_pawn || moved == black_pawn)) {
    piece(white ? black_pawn : white_pawn, white ? to - 12 : to + 12, false);
  } else if (m.captured_piece != empty_square && is_piece(m.captured_piece)) {
    piece(m.captured_piece, to, false);
  }
  if ((moved == white_king || moved == black_king) && m.castle_flag >= 1 && m.castle_flag <= 4) {
    const int32_t* hop = ROOK_HOP[m.castle_flag];
    // The rook has already moved, so it is read from its new square.
    const int32_t rook = pos.board[hop[1]];
    piece(rook, hop[0], false);
    piece(rook, hop[1], true);
  }
  e.count = n;
}

void nnue_push_null() {
  if (ply <= 0 || ply >= STACK_SIZE) return;
  stack[ply].computed = false;
  // Nothing on the board or in hand changes; the entry becomes a copy of the one below.
  stack[ply].count = 0;
}

// The work waits until a score is needed, so plies that are never evaluated cost only their notes.
// The reference is good until the next call, which may overwrite what it refers to.
const NnueAccumulator& nnue_current() {
  static NnueAccumulator fresh;
  if (!root_set || ply < 0 || ply >= STACK_SIZE) {
    nnue_refresh(fresh);
    return fresh;
  }
  // Goes down to the nearest computed entry and builds up from there: with ply 5 and entry 3
  // computed, 4 is made from 3, then 5 from 4. Both stay computed for the moves tried below them.
  int q = ply;
  while (q > 0 && !stack[q].computed) --q;
  // Nothing to build on, not even at ply 0, so the position itself is used.
  if (!stack[q].computed) {
    nnue_refresh(fresh);
    return fresh;
  }
  for (int r = q + 1; r <= ply; ++r) {
    StackEntry& e = stack[r];
    e.acc = stack[r - 1].acc;
    for (int c = 0; c < e.count; ++c) apply(e.acc, e.changes[c]);
    e.computed = true;
  }
  return stack[ply].acc;
}

int32_t nnue_evaluate() {
  const NnueAccumulator& acc = nnue_current();
  // Compared exactly, which the wrapping sums allow; the updated accumulator is still the one
  // scored.
  if (nnue_verify) {
    NnueAccumulator fresh;
    nnue_refresh(fresh);
    if (std::memcmp(&fresh, &acc, sizeof fresh) != 0) ++nnue_mismatches;
  }
  return nnue_output(acc, pos.white_to_move ? 0 : 1);
}

}  // namespace quarlo
