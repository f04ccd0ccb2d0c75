// The search benchmarks' positions (middlegames with pieces in hand) and the
// one set-up of the tables that every benchmark of this program shares.
#pragma once
#include "eval/ecache.h"
#include "platform/output.h"
#include "position/material.h"
#include "position/position.h"
#include "search/tt.h"

namespace quarlo_bench {

struct BenchPosition {
  const char* fen;
  const char* hands;
  int depth;  // of the fixed-depth search benchmark
};

inline constexpr BenchPosition BENCH_POSITIONS[5] = {
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]", 7},
    {"r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - -", "holding [P] [np]", 7},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -", "holding [BP] [p]", 7},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "holding [N] [PP]", 7},
    {"rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq -", "holding [Q] [r]", 7},
};

// Keys, material values and the tables at their default sizes, once.
inline void bench_engine_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  quarlo::output_capture_begin();
  quarlo::init_zobrist();
  quarlo::load_material_values();
  quarlo::reset_piece_values();
  quarlo::TTSize = quarlo::DEFAULT_TT_SIZE;
  quarlo::allocate_tt();
  quarlo::ecache_allocate(quarlo::DEFAULT_ECACHE_SIZE);
  quarlo::output_capture_end();
}

}  // namespace quarlo_bench
