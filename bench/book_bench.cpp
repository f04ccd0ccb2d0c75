// Binary book throughput: building "zbook.bin" from a generated PGN of
// random legal games (games per second). The games are made by a seeded
// generator on the engine's own position code and written in its SAN; they
// share a few openings so that their positions pass the weeding threshold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "book/binbook.h"
#include "book/book_build.h"
#include "book/book_probe.h"
#include "book/book_state.h"
#include "driver/game_record.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

using namespace quarlo;

namespace {

constexpr int GENERATED_GAMES = 2500;
constexpr int OPENINGS = 12;

Move gen_list[MAX_PLY][MAX_MOVES];

// The legal moves of the position, in generation order.
std::vector<int> legal_moves(int at) {
  gen(gen_list[at]);
  const int n = numb_moves;
  std::vector<int> legal;
  for (int i = 0; i < n; ++i) {
    make(gen_list[at], i);
    if (check_legal(gen_list[at], i)) legal.push_back(i);
    unmake(gen_list[at], i);
  }
  return legal;
}

// One random game from the start, following the given opening first; its
// move text, or the opening's moves through out_moves.
std::string random_game(std::mt19937& rng, const std::vector<std::string>& opening, int plies,
                        std::vector<std::string>* out_moves) {
  comp_color = 0;
  init_game();
  book_line_moves = 0;
  pos.hold_hash = HOLD_HASH_START;
  ply = 0;
  std::string text;
  std::vector<std::string> played;
  for (int p = 0; p < plies; ++p) {
    std::vector<int> legal = legal_moves(p);
    if (legal.empty()) break;
    int pick = legal[rng() % legal.size()];
    char san[MOVE_TEXT_SIZE];
    if (p < static_cast<int>(opening.size())) {
      bool found = false;
      for (int i : legal) {
        move_to_san(san, gen_list[p][i]);
        if (opening[p] == san) {
          pick = i;
          found = true;
          break;
        }
      }
      if (!found) break;
    }
    move_to_san(san, gen_list[p][pick]);
    if (p % 2 == 0) text += std::to_string(p / 2 + 1) + ". ";
    text += san;
    text += ' ';
    played.push_back(san);
    make(gen_list[p], pick);
  }
  if (out_moves) *out_moves = played;
  ply = 0;
  return text;
}

// The generated games and the book live in a directory of their own that
// goes when the benchmarks end.
struct ScratchDir {
  std::string path;
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
} scratch;

std::string generated_pgn_path() {
  static std::string path;
  if (!path.empty()) return path;
  char dir[] = "/tmp/quarlo-book-bench-XXXXXX";
  scratch.path = mkdtemp(dir);
  path = scratch.path + "/games.pgn";
  std::mt19937 rng(20240601u);
  std::vector<std::vector<std::string>> openings(OPENINGS);
  for (auto& o : openings) random_game(rng, {}, 4 + static_cast<int>(rng() % 5), &o);
  static const char* RESULTS[] = {"1-0", "0-1", "1/2-1/2", "*"};
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int g = 0; g < GENERATED_GAMES; ++g) {
    const int plies = 20 + static_cast<int>(rng() % 41);
    const char* result = RESULTS[rng() % 4];
    std::string moves = random_game(rng, openings[rng() % OPENINGS], plies, nullptr);
    std::fprintf(f, "[Event \"Generated %d\"]\n[Result \"%s\"]\n\n%s%s\n\n", g + 1, result, moves.c_str(), result);
  }
  std::fclose(f);
  return path;
}

void BM_BuildBook(benchmark::State& state) {
  static bool once = false;
  if (!once) {
    init_zobrist();
    load_material_values();
    once = true;
  }
  const std::string pgn = generated_pgn_path();
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(pgn).parent_path());
  std::string report;
  for (auto _ : state) {
    input_use_text((pgn + "\n4000000\n").c_str());
    output_capture_begin();
    build_binary_book();
    report = output_capture_end();
  }
  input_use_fd();
  std::filesystem::current_path(old);
  state.counters["games/s"] =
      benchmark::Counter(static_cast<double>(GENERATED_GAMES) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["illegal"] = 0;
  for (size_t p = report.find("Illegal"); p != std::string::npos; p = report.find("Illegal", p + 1))
    state.counters["illegal"] += 1;
  const size_t at = report.rfind(" unique positions.");
  const size_t from = report.rfind('\n', at) + 1;
  state.counters["positions"] = std::atof(report.substr(from, at - from).c_str());
}
BENCHMARK(BM_BuildBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// One probe of the book built above (built again if run alone) at the start
// position: the database is opened, every legal move looked
// up and the database closed.
void BM_ProbeBinaryBook(benchmark::State& state) {
  const std::string pgn = generated_pgn_path();
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(pgn).parent_path());
  if (!std::filesystem::exists(BINBOOK_FILE)) {
    input_use_text((pgn + "\n4000000\n").c_str());
    output_capture_begin();
    build_binary_book();
    output_capture_end();
    input_use_fd();
  }
  comp_color = 0;
  init_game();
  book_line_moves = 0;
  pos.hold_hash = HOLD_HASH_START;
  ply = 0;
  game_ply = 0;
  key_history[0] = pos.hash;
  int found = 0;
  for (auto _ : state) {
    output_capture_begin();
    Move m = probe_binary_book();
    output_capture_end();
    found += !is_null_move(m);
  }
  std::filesystem::current_path(old);
  state.counters["book moves"] = found;
}
BENCHMARK(BM_ProbeBinaryBook)->Unit(benchmark::kMicrosecond);

}  // namespace
