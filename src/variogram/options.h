// The command line of driftkrig-variogram.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dk::vario {

inline constexpr char kProgramName[] = "driftkrig-variogram";
inline constexpr int kMaxLags = 10000;
// Each direction's lags are summed per thread: 36 directions (every 5
// degrees) of kMaxLags lags take about 120 MB per block of data.
inline constexpr int kMaxDirections = 36;
inline constexpr int kMaxThreads = 1024;
// The default cross-validation of the candidates runs for decks of at most
// this many data (well under a second each); --compare runs it for any.
inline constexpr int kMaxDataForDefaultComparison = 3000;

struct Options {
  std::string deck;
  std::optional<double> cutoff, width, tolerance;
  std::optional<std::vector<double>> directions;
  bool raw = false;
  bool isotropic = false;
  bool record_only = false;
  bool force = false;  // for --table and --png; never for --deck-out
  bool keep_search = false;  // --deck-out keeps the deck's NCLOSE and RADIUS
  // Cross-validation of the candidates: every candidate for any number of
  // data (--compare), none (--no-compare), or by default the deck's model
  // and the kept one for decks of a few thousand data.
  enum class Compare { Default, All, None } compare = Compare::Default;
  std::string table, png, deck_out;
  int threads = 0;     // 0: every CPU the process may run on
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

}  // namespace dk::vario
