#include "book/book_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/binbook.h"
#include "book/book_state.h"
#include "book/pgn.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

namespace quarlo {

uint64_t KeyCacheSize = 0;

namespace {
// Sightings a position may have in the KeyCache before it reaches the
// database; the database then starts counting at the next one.
constexpr uint8_t CACHE_SIGHTINGS = 2;

uint8_t* KeyCache = nullptr;
Move build_list[MAX_MOVES];

[[noreturn]] void fail(const char* message, std::FILE* pgn, GDBM_FILE db) {
  out_text(message);
  binbook_close(db);
  if (pgn) std::fclose(pgn);
  std::exit(1);
}

uint64_t parse_cache_size(const char* answer) {
  char* end = nullptr;
  long long n = std::strtoll(answer, &end, 10);
  if (end == answer || n <= 0) {
    out("The KeyCache needs a positive size: using %llu bytes.\n",
        static_cast<unsigned long long>(DEFAULT_KEY_CACHE_SIZE));
    return DEFAULT_KEY_CACHE_SIZE;
  }
  return static_cast<uint64_t>(n);
}

void record_position(GDBM_FILE db) {
  const uint32_t key = book_key(pos.hash, pos.white_to_move == 0);
  uint8_t& seen = KeyCache[key % KeyCacheSize];
  if (seen < CACHE_SIGHTINGS) {
    ++seen;
    return;
  }
  if (binbook_store(db, key, CACHE_SIGHTINGS, false) != 1) return;
  uint32_t times_played;
  if (binbook_fetch(db, key, &times_played)) binbook_store(db, key, times_played + 1, true);
}

// The SAN of a move other than castling always holds its target square, so
// a token without it cannot be that move's text.
bool may_be_text_of(const Move& m, const char* token) {
  if (m.castle_flag) return true;
  const char target[3] = {static_cast<char>('a' + file_of[m.to_square] - 1),
                          static_cast<char>('0' + rank_of[m.to_square]), '\0'};
  return std::strstr(token, target) != nullptr;
}

// Play the legal move whose SAN is the token; false when there is none.
bool play_token(const char* token, int game) {
  gen(build_list);
  const int n = numb_moves;
  char san[MOVE_TEXT_SIZE];
  for (int i = 0; i < n; ++i) {
    if (!may_be_text_of(build_list[i], token)) continue;
    move_to_san(san, build_list[i]);
    if (std::strcmp(san, token) != 0) continue;
    make(build_list, i);
    if (check_legal(build_list, i)) return true;
    out("Illegal move from PGN!\n");
    out("Game: %d Move: %s\n", game, token);
    unmake(build_list, i);
  }
  return false;
}

// Replay one game's move text; true when the file ended with it.
bool replay_game(std::FILE* pgn, GDBM_FILE db, int game) {
  init_game();
  book_line_moves = 0;
  pos.hold_hash = HOLD_HASH_START;
  ply = 0;
  out(".");
  char token[PGN_TOKEN_KEEP + 1];
  int plies = 0;
  for (;;) {
    PgnEvent e = pgn_next(pgn, token);
    if (e == PgnEvent::file_end) return true;
    if (e == PgnEvent::game_end) return false;
    if (!play_token(token, game)) return false;
    if (++plies > BOOK_BUILD_PLIES) return false;
    record_position(db);
  }
}

// Delete the records played too seldom; repeated until a pass finds none,
// because deleting while walking the keys may step over some.
int weed(GDBM_FILE db) {
  int visited, deleted;
  do {
    visited = deleted = 0;
    datum key = gdbm_firstkey(db);
    while (key.dptr) {
      datum next = gdbm_nextkey(db, key);
      ++visited;
      bool keep = false;
      datum value = gdbm_fetch(db, key);
      if (value.dptr) {
        keep = value.dsize == 4 &&
               decode_le32(reinterpret_cast<const unsigned char*>(value.dptr)) >= BINBOOK_MIN_PLAYED;
        std::free(value.dptr);
      }
      if (!keep && gdbm_delete(db, key) == 0) ++deleted;
      std::free(key.dptr);
      key = next;
    }
    out("Weeded %d moves.\n", deleted);
  } while (deleted > 0);
  return visited;
}
}  // namespace

void build_binary_book() {
  char name[LINE_KEEP + 1];
  out("\nName of PGN book: ");
  if (!read_line(name)) name[0] = '\0';
  std::FILE* pgn = std::fopen(name, "r");
  if (!pgn) fail("PGN book not found!\n", nullptr, nullptr);
  GDBM_FILE db = binbook_open(BookOpen::create);
  if (!db) fail("Error opening binbook.\n", pgn, nullptr);

  char answer[LINE_KEEP + 1];
  out("\nSize of KeyCache (bytes): ");
  if (!read_line(answer)) answer[0] = '\0';
  KeyCacheSize = parse_cache_size(answer);
  KeyCache = static_cast<uint8_t*>(std::calloc(KeyCacheSize, 1));
  if (!KeyCache) fail("Not enough RAM!\n", pgn, db);

  int game = 0;
  while (!std::feof(pgn) && !std::ferror(pgn)) {
    ++game;
    pgn_skip_tags(pgn);
    if (!replay_game(pgn, db, game)) pgn_skip_to_next_game(pgn);
  }

  std::free(KeyCache);
  KeyCache = nullptr;
  out("\nWeeding book moves.\n");
  const int unique = weed(db);
  out("%d unique positions.\n", unique);
  out("Reorganizing BinBook.\n");
  gdbm_reorganize(db);
  out("Done.\n");
  std::fclose(pgn);
  binbook_close(db);

  // The board keeps the last replayed position: a new game record starts on
  // it, out of book, so that nothing of the previous game is taken back.
  ply = 0;
  rebuild_piece_list();
  start_game_record();
  book_line_moves = OUT_OF_BOOK;
}

void cmd_book(const char*) { build_binary_book(); }

}  // namespace quarlo
