/*
 * Decides which pairs a process plays, with which opening and seed, and follows each pair until it
 * is completed or dropped. Saved progress goes in through the mark methods before the first call
 * of next; then next hands out games and finish takes each result back. Both work on ready_, the
 * queue of games due, and on state_, which runs parallel to pairs_. Openings and seeds depend only
 * on the pair number and the settings, so separate processes agree on them without talking to each
 * other.
 */
#include "tournament/schedule.h"

#include <cerrno>
#include <cstdlib>
#include <random>

#include "util/text.h"

namespace quarlo::match {

namespace {

// Each step can be undone modulo 2^64, so different inputs always give different outputs.
uint64_t splitmix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

// Fills shard only on success. N is read first because it is needed for either form of K.
bool parse_shard(const std::string& text, ShardSpec& shard, std::string& error,
                 const std::function<const char*(const char*)>& getenv) {
  const size_t slash = text.find('/');
  long long k = 0, n = 0;
  if (slash == std::string::npos || !util::read_integer(text.substr(slash + 1), 1, 1000000, n)) {
    error = "--shard " + text + ": give K/N or auto/N with N a number from 1";
    return false;
  }
  const std::string head = text.substr(0, slash);
  if (head == "auto") {
    const char* id = getenv("SLURM_ARRAY_TASK_ID");
    const char* min = getenv("SLURM_ARRAY_TASK_MIN");
    const char* index = getenv("JOB_COMPLETION_INDEX");
    long long a = 0, b = 0;
    // The array task variables take precedence over JOB_COMPLETION_INDEX. An unset or empty
    // minimum leaves b at 0.
    if (id && *id) {
      if (!util::read_integer(id, 0, 1LL << 40, a) || (min && *min && !util::read_integer(min, 0, 1LL << 40, b))) {
        error = "--shard auto: SLURM_ARRAY_TASK_ID or SLURM_ARRAY_TASK_MIN is no number";
        return false;
      }
      // Arrays need not start at 0: task 5 with minimum 1 becomes shard 4. A task number below the
      // minimum gives a negative k, which the range check below refuses.
      k = a - b;
    } else if (index && *index) {
      if (!util::read_integer(index, 0, 1LL << 40, k)) {
        error = std::string("--shard auto: JOB_COMPLETION_INDEX ") + index + " is no number";
        return false;
      }
    } else {
      error = "--shard auto/N: neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set";
      return false;
    }
  } else if (!util::read_integer(head, 0, 1000000, k)) {
    error = "--shard " + text + ": K must be a number from 0";
    return false;
  }
  if (k < 0 || k >= n) {
    error = "--shard " + text + ": the shard number " + std::to_string(k) + " is not below " + std::to_string(n);
    return false;
  }
  shard.on = true;
  shard.index = static_cast<int>(k);
  shard.count = static_cast<int>(n);
  return true;
}

// The multiplier is odd, so under one seed no two pair numbers share a result. Changing a constant
// here would give the pairs of a resumed match other random choices.
uint64_t pair_seed(uint64_t seed, long long pair) {
  return splitmix(splitmix(seed) ^ static_cast<uint64_t>(pair) * 0xd1b54a32d192ed03ull);
}

// start counts from 1 and is a place in the final order, so after shuffling it no longer names a
// line of the file.
OpeningPlan::OpeningPlan(int count, bool random, int start, uint64_t seed) : start_(start - 1) {
  order_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order_[static_cast<size_t>(i)] = i;
  if (random) {
    // The shuffle is written out because the standard fixes the output of mt19937_64 but not that
    // of std::shuffle; the same seed thus gives the same order with every library.
    std::mt19937_64 rng(splitmix(seed ^ 0x6f70656e696e6773ull));
    for (int i = count - 1; i > 0; --i) {
      const int j = static_cast<int>(rng() % static_cast<uint64_t>(i + 1));
      std::swap(order_[static_cast<size_t>(i)], order_[static_cast<size_t>(j)]);
    }
  }
}

int OpeningPlan::opening_of_pair(long long pair) const {
  if (order_.empty()) return -1;
  const long long n = static_cast<long long>(order_.size());
  // Both terms are reduced before the addition so that the sum stays small. With 5 openings and
  // start 4, pair 4 takes place (3 + 4) % 5 = 2.
  return order_[static_cast<size_t>((start_ % n + pair % n) % n)];
}

PairSchedule::PairSchedule(long long pairs, const ShardSpec& shard, int max_attempts)
    : max_attempts_(max_attempts) {
  if (shard.on) {
    first_ = shard.index;
    step_ = shard.count;
  }
  // Shard 1/3 of 8 pairs holds 1, 4 and 7. Shards do not overlap, and together they cover all
  // pairs.
  for (long long p = first_; p < pairs; p += step_) pairs_.push_back(p);
  state_.resize(pairs_.size());
}

// Computes the place instead of searching: in shard 1/3, pair 7 is at (7 - 1) / 3 = 2, and pair 5
// leaves a remainder and belongs elsewhere. Callers get nullptr for a pair not played here.
PairSchedule::Pair* PairSchedule::find(long long pair) {
  if (pair < first_ || (pair - first_) % step_ != 0) return nullptr;
  const size_t at = static_cast<size_t>((pair - first_) / step_);
  return at < state_.size() ? &state_[at] : nullptr;
}

void PairSchedule::mark_done(long long pair) {
  if (Pair* p = find(pair)) {
    // started makes next pass over the pair. The counter rises on each call, so a pair must be
    // marked once only.
    p->done = p->started = true;
    ++completed_;
  }
}

void PairSchedule::mark_dropped(long long pair) {
  if (Pair* p = find(pair)) {
    p->dropped = p->started = true;
    ++dropped_;
  }
}

void PairSchedule::mark_half(long long pair, int game, int attempt, double score) {
  Pair* p = find(pair);
  if (!p || game < 1 || game > 2) return;
  p->started = true;
  p->attempt = attempt;
  p->game[game - 1] = done;
  p->score[game - 1] = score;
  // Comes last because it copies the attempt and skips the game just marked done: a half with game
  // 1 of attempt 2 queues only game 2, also as attempt 2.
  queue_missing(pair, *p);
}

void PairSchedule::queue_missing(long long pair, Pair& p) {
  for (int g = 0; g < 2; ++g)
    if (p.game[g] == todo) ready_.push_back({pair, g + 1, p.attempt});
}

bool PairSchedule::next(Job& job) {
  if (stopped_) return false;
  // A new pair is opened only when the queue is empty, so second games and replays go out before
  // it.
  while (ready_.empty() && cursor_ < pairs_.size()) {
    Pair& p = state_[cursor_];
    const long long pair = pairs_[cursor_++];
    if (p.started) continue;
    p.started = true;
    queue_missing(pair, p);
  }
  if (ready_.empty()) return false;
  job = ready_.front();
  ready_.pop_front();
  Pair* p = find(job.pair);
  p->game[job.game - 1] = playing;
  ++running_;
  return true;
}

// Takes the result of a game that next handed out. A job of an earlier attempt, or one already
// reported, changes nothing. If game 1 aborts while game 2 runs, the first call returns none, and
// the end of game 2 then triggers the replay or the drop, whatever its result. scores is written
// only on completed.
PairEvent PairSchedule::finish(const Job& job, bool was_aborted, double score, double scores[2]) {
  Pair* p = find(job.pair);
  if (!p || job.attempt != p->attempt || p->game[job.game - 1] != playing) return PairEvent::none;
  --running_;
  const int g = job.game - 1;
  if (was_aborted) {
    p->game[g] = aborted;
    p->failed = true;
  } else {
    p->game[g] = done;
    p->score[g] = score;
  }
  if (p->failed) {
    // The pair starts again once none of its games is still running, so
    // that the last games of a pair in the record are the ones counted.
    if (p->game[0] == playing || p->game[1] == playing) return PairEvent::none;
    // A game not handed out yet will be handed out with the new attempt.
    for (auto it = ready_.begin(); it != ready_.end();)
      it = it->pair == job.pair ? ready_.erase(it) : it + 1;
    // With max_attempts_ 3, aborts in attempts 1 and 2 lead to a replay and one in attempt 3 drops
    // the pair.
    if (p->attempt >= max_attempts_) {
      p->dropped = true;
      ++dropped_;
      return PairEvent::dropped;
    }
    ++p->attempt;
    p->failed = false;
    p->game[0] = p->game[1] = todo;
    // Pushed in reverse so that game 1 comes out first, ahead of everything else queued.
    ready_.push_front({job.pair, 2, p->attempt});
    ready_.push_front({job.pair, 1, p->attempt});
    return PairEvent::replayed;
  }
  if (p->game[0] != done || p->game[1] != done) return PairEvent::none;
  p->done = true;
  ++completed_;
  scores[0] = p->score[0];
  scores[1] = p->score[1];
  return PairEvent::completed;
}

// A running game can still abort and put its pair back in the queue, so nothing is finished before
// running_ is 0. Pairs restored from a saved state count as started and do not hold up the end.
bool PairSchedule::finished() const {
  if (running_ > 0) return false;
  if (stopped_) return true;
  if (!ready_.empty()) return false;
  for (size_t i = cursor_; i < pairs_.size(); ++i)
    if (!state_[i].started) return false;
  return true;
}

std::vector<PairSchedule::Half> PairSchedule::halves() const {
  std::vector<Half> out;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = state_[i];
    // The counted game of a failed attempt will be played again, so saving it as a half would keep
    // a score that is about to be discarded.
    if (p.done || p.dropped || p.failed) continue;
    for (int g = 0; g < 2; ++g)
      if (p.game[g] == done && p.game[1 - g] != done) out.push_back({pairs_[i], g + 1, p.attempt, p.score[g]});
  }
  return out;
}

std::vector<long long> PairSchedule::done_pairs() const {
  std::vector<long long> out;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (state_[i].done) out.push_back(pairs_[i]);
  return out;
}

std::vector<long long> PairSchedule::dropped_pairs() const {
  std::vector<long long> out;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (state_[i].dropped) out.push_back(pairs_[i]);
  return out;
}

}  // namespace quarlo::match
