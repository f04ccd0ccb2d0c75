// quarlo-fit: the logistic fit of the strong evaluation's weights on a
// corpus of labelled positions (bughouse-corpus), writing the fitted table
// in the form src/eval/strong_eval.cpp keeps it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/strong_eval.h"
#include "platform/files.h"
#include "strong_fit.h"

using namespace quarlo;
using namespace quarlo::tune;

namespace {

const char USAGE[] =
    "usage: quarlo-fit [--workers N] [--k K] [--params NAME,...] [--fix NAME,...] [--passes N]\n"
    "                  [--minutes M] [--max-positions N] [--set NAME=VALUE]... [--eval-weight L]\n"
    "                  [--no-early-stop] [-o FILE] CORPUS\n"
    "       quarlo-fit --evals CORPUS\n";

const char HELP[] =
    "  --workers N        processes that share the positions (default 1)\n"
    "  --k K              the scale of the sigmoid (default: fitted on the start table)\n"
    "  --params LIST      fit only these weights (option names, comma-separated)\n"
    "  --fix LIST         fit every weight but these\n"
    "  --passes N         passes over the weights at most (default 20)\n"
    "  --minutes M        stop after about M minutes (default: no limit)\n"
    "  --max-positions N  read at most N positions\n"
    "  --set NAME=VALUE   start from this value of a weight\n"
    "  --eval-weight L    fit to (1 - L) result + L sigmoid(the corpus's score) where\n"
    "                     there is a score (default 0: the result alone)\n"
    "  --no-early-stop    keep the last pass, not the one of the least held-out\n"
    "                     error (the fit then ends when no pass helps the fitted\n"
    "                     positions)\n"
    "  -o FILE            write the fitted table to FILE as well\n"
    "  --evals            fit nothing: print the strong evaluation and the\n"
    "                     quiescence score of each position (centipawns, side to\n"
    "                     move's view), a line each in the corpus's order\n"
    "The error before and after, on the fitted positions and on the held-out\n"
    "tenth, goes to standard error with the progress and the changed weights\n"
    "as the engine's options; the table to standard output.\n";

// Returns 2 so that main can hand it straight back; failures after the command line has been read
// exit with 1.
int usage(const std::string& complaint) {
  std::fprintf(stderr, "quarlo-fit: %s\n%s", complaint.c_str(), USAGE);
  return 2;
}

// The index is the place in strong_eval_params(), the numbering that FitOptions::params uses too;
// -1 stands for an unknown name.
int param_index(const std::string& name) {
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  for (int i = 0; i < count; ++i)
    if (name == params[i].name) return i;
  return -1;
}

// Appends to out, so a repeated option adds to the earlier list. The loop also runs when start
// equals the size, so an empty list or a trailing comma looks up an empty name instead of passing
// unnoticed. On failure bad holds the name that was not found.
bool name_list(const std::string& text, std::vector<int>& out, std::string& bad) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const int i = param_index(name);
    if (i < 0) {
      bad = name;
      return false;
    }
    out.push_back(i);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Accepts null, which main passes when an option is the last argument, and reports it as false.
// The whole text must be a number within lo and hi; NaN fails the comparisons. v may be
// overwritten even when the result is false.
bool read_number(const char* text, double lo, double hi, double& v) {
  if (!text) return false;
  char* end = nullptr;
  v = std::strtod(text, &end);
  return end != text && *end == '\0' && v >= lo && v <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the sole argument; next to others it ends up as an unknown option.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(USAGE, stdout);
    std::fputs(HELP, stdout);
    return 0;
  }
  FitOptions options;
  int workers = 1;
  // max_positions is a double because read_number delivers one. Its limit of 1e12 is far below
  // 2^53, so whole numbers stay exact; 0 means no limit.
  double max_positions = 0, eval_weight = 0;
  std::string corpus, output;
  std::vector<int> fixed;
  std::vector<std::pair<int, int32_t>> start;
  bool evals = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Null at the last argument. Options that take a value check it first and then skip it with
    // ++i.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    double v = 0;
    std::string bad;
    if (a == "--workers") {
      // The range is tested first, so the cast to int cannot overflow; the comparison after it
      // refuses fractions such as 2.5.
      if (!read_number(next, 1, 256, v) || v != static_cast<int>(v)) return usage("--workers needs a number from 1 to 256");
      workers = static_cast<int>(v);
      ++i;
    } else if (a == "--k") {
      if (!read_number(next, 0.001, 100, v)) return usage("--k needs a number from 0.001 to 100");
      options.k = v;
      ++i;
    } else if (a == "--passes") {
      if (!read_number(next, 0, 10000, v) || v != static_cast<int>(v)) return usage("--passes needs a number from 0 to 10000");
      options.passes = static_cast<int>(v);
      ++i;
    } else if (a == "--minutes") {
      if (!read_number(next, 0, 1e6, v)) return usage("--minutes needs a number of minutes");
      options.minutes = v;
      ++i;
    } else if (a == "--max-positions") {
      if (!read_number(next, 1, 1e12, v) || v != static_cast<double>(static_cast<long long>(v)))
        return usage("--max-positions needs a positive number");
      max_positions = v;
      ++i;
    } else if (a == "--params" || a == "--fix") {
      if (!next) return usage(a + " needs a list of weights");
      if (!name_list(next, a == "--params" ? options.params : fixed, bad)) return usage("no such weight: " + bad);
      ++i;
    } else if (a == "--set") {
      const std::string s = next ? next : "";
      const size_t eq = s.find('=');
      // Without an equals sign the index is -1 and the condition below stops there, before eq + 1
      // is used as an offset.
      const int index = eq == std::string::npos ? -1 : param_index(s.substr(0, eq));
      if (index < 0 || !read_number(s.c_str() + eq + 1, -1e9, 1e9, v))
        return usage("--set needs NAME=VALUE of a weight, not " + (next ? s : std::string("nothing")));
      // Only noted here and written to the weights after the corpus is loaded. If a weight is set
      // twice, the later value wins.
      start.emplace_back(index, static_cast<int32_t>(v));
      ++i;
    } else if (a == "--eval-weight") {
      if (!read_number(next, 0, 1, v)) return usage("--eval-weight needs a number from 0 to 1");
      eval_weight = v;
      ++i;
    } else if (a == "--evals") {
      evals = true;
    } else if (a == "--no-early-stop") {
      options.early_stop = false;
    } else if (a == "-o") {
      if (!next) return usage("-o needs a file");
      output = next;
      ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("no such option: " + a);
    } else if (corpus.empty()) {
      // A lone "-" also comes here and is taken as a file name.
      corpus = a;
    } else {
      return usage("one corpus only");
    }
  }
  if (corpus.empty()) return usage("no corpus");
  // An empty list in options.params means every weight to fit_weights, so giving neither option
  // fits them all.
  if (!options.params.empty() && !fixed.empty()) return usage("--params and --fix do not go together");
  if (!fixed.empty()) {
    int count = 0;
    strong_eval_params(&count);
    for (int i = 0; i < count; ++i)
      if (std::find(fixed.begin(), fixed.end(), i) == fixed.end()) options.params.push_back(i);
  }

  std::vector<FitPosition> positions;
  std::string error;
  // This also initialises the engine, which the evaluations under --evals depend on.
  if (!load_corpus(corpus, positions, error, static_cast<size_t>(max_positions))) {
    std::fprintf(stderr, "quarlo-fit: %s\n", error.c_str());
    return 1;
  }
  if (positions.empty()) {
    std::fprintf(stderr, "quarlo-fit: %s holds no positions\n", corpus.c_str());
    return 1;
  }
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  // Writes through the parameter pointers into strong_weights, so these values are the start table
  // of the fit and also what --evals measures.
  for (const auto& [index, value] : start) *params[index].value = value;
  strong_eval_params_changed();
  if (evals) {
    for (const FitPosition& p : positions) {
      set_fit_position(p.fen);
      // Taken before the quiescence search, while the position is exactly the one just set.
      const int32_t static_score = strong_eval();
      const int32_t quiet = quiescence_white(nullptr, nullptr);
      // quiescence_white answers for White, so its score is turned back to the side to move: 30
      // for White with Black to move is printed as -30.
      std::printf("%d %d\n", static_score, pos.white_to_move ? quiet : -quiet);
    }
    // Flushing first makes a failed write, for example on a full disk, show up in the exit code.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  std::fprintf(stderr, "quarlo-fit: %zu positions from %s, %d workers\n", positions.size(), corpus.c_str(), workers);

  // Workers are forked here with a copy of the positions, so the vector must be complete by now.
  // The pool keeps a reference to it, and positions is declared earlier in main and so outlives
  // it.
  FitWorkers pool(positions, workers, eval_weight);
  const FitReport r = fit_weights(pool, options);
  // fit_weights returns a report even when a worker has stopped, so the failure has to be asked
  // for before the numbers are used.
  if (!pool.ok(error)) {
    std::fprintf(stderr, "quarlo-fit: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "quarlo-fit: K %.4f; error before %.6f fitted, %.6f held out; after %d passes, the table of pass "
               "%d: %.6f fitted, %.6f held out\n",
               r.k, r.before.fitted_error(), r.before.held_error(), r.passes, r.kept_pass, r.after.fitted_error(),
               r.after.held_error());
  // The changes as the engine's options, to measure the table without a
  // rebuild (bughouse-match --engine "quarlo --strong" option.NAME=VALUE ...).
  std::string changed;
  // Compares with the built-in defaults, not with the start of the fit, so values given with --set
  // are listed too unless they equal the default.
  for (int i = 0; i < count; ++i)
    if (*params[i].value != params[i].default_value)
      changed += std::string(" option.") + params[i].name + "=" + std::to_string(*params[i].value);
  std::fprintf(stderr, "quarlo-fit: changed:%s\n", changed.empty() ? " nothing" : changed.c_str());
  // fit_weights has put the kept table back into strong_weights, so this is the one the report
  // describes as "after".
  const std::string table = weights_table(strong_weights);
  std::fputs(table.c_str(), stdout);
  // The table has already gone to standard output, so a failure to write the file does not lose
  // the result of the fit.
  if (!output.empty() && !write_file_atomic(output, table, error)) {
    std::fprintf(stderr, "quarlo-fit: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
