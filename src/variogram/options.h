// The command line of driftkrig-variogram.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dk::variogram {

inline constexpr char kProgramName[] = "driftkrig-variogram";
inline constexpr int kMaxLags = 10000;
// Each direction's lags are summed per thread: 36 directions (every 5
// degrees) of kMaxLags lags take about 120 MB per block of data.
inline constexpr int kMaxDirections = 36;
inline constexpr int kMaxThreads = 1024;

struct Options {
  std::string deck;
  std::optional<double> cutoff, width, tolerance;
  std::optional<std::vector<double>> directions;
  bool raw = false;
  bool isotropic = false;
  bool record_only = false;
  bool force = false;         // for --table and --png; never for --deck-out
  bool keep_search = false;   // --deck-out keeps the deck's NCLOSE and RADIUS
  bool keep_drift = false;    // the deck's ISTAT is the only drift order tried, and kept
  std::optional<int> drift;   // the one drift order tried (and of the lags shown)
  std::optional<int> nclose;  // NCLOSE of every fitted candidate
  bool progress = true;       // a progress line where standard error is a terminal
  // The model chooser by cross-validation (default, or --compare), or none
  // (--no-compare: the plain fit to the lags shown).
  enum class Compare { Default, All, None } compare = Compare::Default;
  std::string table, png, deck_out;
  int threads = 0;         // 0: every CPU the process may run on
  bool all_pairs = false;  // --all-pairs: every pair, whatever the number of data
  // The name that notes and progress lines on standard error begin with;
  // null: none (a library caller's own analysis).
  const char* program = nullptr;
  bool help = false, version = false;
};

// GNU style: options before or after the deck, "--name value" or
// "--name=value", "--" ends the options. Throws UsageError.
Options parse_arguments(const std::vector<std::string>& args);

std::string help_text();

}  // namespace dk::variogram
