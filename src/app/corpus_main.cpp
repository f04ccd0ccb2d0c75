// bughouse-corpus: the positions of bughouse games, labelled with their
// results, one per line, for tuning the evaluation (see tools/corpus.h).
//   bughouse-corpus [--skip-plies N] [--flag-plies N] [--no-eval] -o FILE PGN...
//   bughouse-corpus --help | --version
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "platform/version.h"
#include "tools/corpus.h"
#include "util/files.h"
#include "util/text.h"

using namespace quarlo::match;

namespace {

// Takes the options, then passes the games of the named PGN files one at a time to corpus_game,
// which shares one text buffer and one tally across all inputs. The buffer goes out in blocks to a
// partial file, renamed over the corpus only after the last input was read and the stream closed
// without error. Games with faults are gathered on the way and printed after the summary: they
// change the exit status but do not hold back the corpus. An input that fails to read, or a failed
// write, discards the partial file.
const char USAGE[] =
    "usage: bughouse-corpus [--skip-plies N] [--flag-plies N] [--no-eval] -o FILE PGN...\n"
    "       bughouse-corpus --help | --version\n";

const char HELP[] =
    "  -o FILE           the corpus: a line per position, FEN (hands in brackets),\n"
    "                    result for White on that board (1, 0.5, 0), the game's\n"
    "                    Round and the score of the move played (centipawns for\n"
    "                    the side to move, or -), separated by tabs\n"
    "  --skip-plies N    leave out each board's first N plies (default 12)\n"
    "  --flag-plies N    leave out each board's last N plies of a game lost on\n"
    "                    time (default 10)\n"
    "  --no-eval         write - for every score\n"
    "  --help            this text\n"
    "  --version         print the version\n"
    "Positions with the side to move in check and positions whose move came\n"
    "with a mate score are left out, and so are games without a result. A game\n"
    "that does not replay is named on standard error, its positions are left\n"
    "out, and the exit status is 1.\n";

// Returns the exit status, so that main can end with "return usage(...)". Status 2 marks a wrong
// command line, 1 a failure during the run.
int usage(const std::string& complaint = "") {
  if (!complaint.empty()) std::fprintf(stderr, "bughouse-corpus: %s\n", complaint.c_str());
  std::fputs(USAGE, stderr);
  return 2;
}

// A null text stands for a missing argument and is refused like a bad number. On failure plies
// keeps its value; the upper bound of 100000 makes the narrowing to int lossless.
bool read_plies(const char* text, int& plies) {
  long long n = 0;
  if (!text || !quarlo::util::read_integer(text, 0, 100000, n)) return false;
  plies = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (quarlo::answer_help_or_version(argc, argv, "bughouse-corpus", USAGE, HELP)) return 0;
  CorpusOptions options;
  std::string output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "-o") {
      if (!next) return usage("-o needs a file");
      output = argv[++i];
    } else if (a == "--skip-plies" || a == "--flag-plies") {
      // The reference binds to the option's own field, so one branch serves both options. The
      // index moves past the number only once it was accepted.
      int& plies = a == "--skip-plies" ? options.skip_plies : options.flag_plies;
      if (!read_plies(next, plies))
        return usage(a + " needs a number from 0 to 100000, not " + (next ? next : "nothing"));
      ++i;
    } else if (a == "--no-eval") {
      // The size test in the next branch lets a lone "-" through as the name of an input.
      options.evals = false;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("no such option: " + a);
    } else {
      inputs.push_back(a);
    }
  }
  if (output.empty()) return usage("no corpus file (-o FILE)");
  if (inputs.empty()) return usage("no games file");
  std::string error;
  if (!quarlo::util::check_output_file(output, error, true)) {
    std::fprintf(stderr, "bughouse-corpus: %s\n", error.c_str());
    return 1;
  }

  position_code_init();
  // The lines go to a file beside the corpus, which replaces it once all is
  // written: a run that fails leaves the corpus before it as it was.
  const std::string partial = output + ".part";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "bughouse-corpus: cannot write %s: %s\n", partial.c_str(), std::strerror(errno));
    return 1;
  }
  CorpusTally tally;
  std::vector<std::string> faults;
  std::string lines;
  bool written = true;
  for (const std::string& path : inputs) {
    std::vector<std::string> read_errors;
    const bool read = read_pgn_file_by_games(path, read_errors, error, [&](const PgnGame& g) {
      std::string fault;
      // The reader has already described this game in read_errors, which joins faults after the
      // file; adding it here too would name it twice.
      if (!g.error.empty()) {
        ++tally.faulty;  // named among the reading errors
      } else if (!corpus_game(g, options, lines, tally, fault)) {
        faults.push_back(path + ": game " + (g.tag("Round").empty() ? "?" : g.tag("Round")) + " at line " +
                         std::to_string(g.line) + ": " + fault);
      }
      // Tested once per game, so the buffer may pass 1048576 bytes by the lines of one game before
      // it is written.
      if (lines.size() > (1u << 20)) {
        // Once a write has failed, written stays false and no later block is tried. The buffer is
        // cleared all the same, so it does not grow while the remaining games are read.
        written = written && std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
        lines.clear();
      }
    });
    faults.insert(faults.end(), read_errors.begin(), read_errors.end());
    // One unreadable input gives up the whole run, including the positions already taken from
    // earlier inputs.
    if (!read) {
      std::fprintf(stderr, "bughouse-corpus: %s\n", error.c_str());
      std::fclose(out);
      std::remove(partial.c_str());
      return 1;
    }
  }
  // The rest that never reached the block size; with an empty buffer, 0 bytes asked and 0 written
  // still compare equal.
  written = written && std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
  // The call stands before "&& written" so that it runs even after a failed write; the same order
  // below makes sure that the stream is closed.
  written = std::fflush(out) == 0 && written;
  // Kept now because fclose may change errno before the message is printed.
  const int write_errno = errno;
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "bughouse-corpus: cannot write %s: %s\n", output.c_str(),
                 std::strerror(written ? errno : write_errno));
    std::remove(partial.c_str());
    return 1;
  }
  std::printf(
      "%s: %lld positions from %lld games; left out: %lld in the opening, %lld in check, %lld with a mate "
      "score, %lld before a flag; %lld games without a result, %lld that do not replay\n",
      output.c_str(), tally.positions, tally.games, tally.opening, tally.in_check, tally.mate_score,
      tally.before_flag, tally.unfinished, tally.faulty);
  for (const std::string& f : faults) std::fprintf(stderr, "bughouse-corpus: %s\n", f.c_str());
  // By now the corpus is in place: status 1 with a summary printed means that some games were
  // faulty, not that the file is missing.
  return faults.empty() ? 0 : 1;
}
