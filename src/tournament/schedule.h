// The schedule of a match in pairs: which pairs a process plays (all, or
// one shard's), which opening and random choices each pair gets, and the
// progress of every pair: both games handed out, a pair played again from
// its opening when one of its games was aborted, a pair complete when both
// games have a result. No input or output.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quarlo::match {

// --shard K/N: the pairs whose number (from 0) is K modulo N.
struct ShardSpec {
  bool on = false;
  int index = 0;
  int count = 1;
};

// Reads "K/N" or "auto/N"; auto takes K from SLURM_ARRAY_TASK_ID minus
// SLURM_ARRAY_TASK_MIN, or from JOB_COMPLETION_INDEX, through getenv.
bool parse_shard(const std::string& text, ShardSpec& shard, std::string& error,
                 const std::function<const char*(const char*)>& getenv);

// A seed of its own for pair i: the same for both games of the pair and for
// every process that plays it.
uint64_t pair_seed(uint64_t seed, long long pair);

// Which opening pair i plays: in file order from a start, or in an order
// shuffled by the seed; the list wraps around.
class OpeningPlan {
 public:
  OpeningPlan() = default;
  OpeningPlan(int count, bool random, int start, uint64_t seed);
  int opening_of_pair(long long pair) const;  // 0-based; -1 without openings
 private:
  std::vector<int> order_;
  int start_ = 0;
};

struct Job {
  long long pair = 0;  // from 0
  int game = 1;        // 1 or 2
  int attempt = 1;     // 2 and on: the pair played again
};

enum class PairEvent {
  none,       // the pair waits for its other game
  completed,  // both games have a result: the pair counts
  replayed,   // a game was aborted: both games are handed out again
  dropped,    // aborted too often: the pair is left out
};

class PairSchedule {
 public:
  // Pairs 0 .. pairs-1, or only those of the shard.
  PairSchedule(long long pairs, const ShardSpec& shard, int max_attempts);

  // From a saved state: a pair already counted, a pair with one game
  // counted (its score for engines 1 and 2), a pair left out.
  void mark_done(long long pair);
  void mark_half(long long pair, int game, int attempt, double score);
  void mark_dropped(long long pair);

  // The next game to play, or false when there is none to hand out now.
  bool next(Job& job);
  // A game handed out has ended: aborted, or with the score of engines 1
  // and 2. On completed, scores holds both games' scores.
  PairEvent finish(const Job& job, bool aborted, double score, double scores[2]);
  // Hand out nothing more (a decided test, an interrupt).
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  int running() const { return running_; }
  // Nothing left to hand out and nothing running.
  bool finished() const;

  long long planned() const { return static_cast<long long>(pairs_.size()); }
  long long completed() const { return completed_; }
  long long dropped() const { return dropped_; }

  struct Half {
    long long pair;
    int game;     // the game that is counted
    int attempt;
    double score;
  };
  // Pairs with one counted game whose other game is still to come.
  std::vector<Half> halves() const;
  std::vector<long long> done_pairs() const;
  std::vector<long long> dropped_pairs() const;

 private:
  enum GameState : int8_t { todo, playing, done, aborted };
  struct Pair {
    int attempt = 1;
    GameState game[2] = {todo, todo};
    double score[2] = {0, 0};
    bool done = false;
    bool dropped = false;
    bool failed = false;  // a game of this attempt was aborted
    bool started = false;
  };
  Pair* find(long long pair);
  void queue_missing(long long pair, Pair& p);

  std::vector<long long> pairs_;  // numbers of the pairs played here
  std::vector<Pair> state_;       // by place in pairs_
  long long first_ = 0, step_ = 1;
  size_t cursor_ = 0;
  std::deque<Job> ready_;
  int max_attempts_;
  int running_ = 0;
  long long completed_ = 0;
  long long dropped_ = 0;
  bool stopped_ = false;
};

}  // namespace quarlo::match
