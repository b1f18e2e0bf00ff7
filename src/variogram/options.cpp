/*
 * Turns the command line into an Options value and composes the help text. parse_arguments lets a
 * scanner split the arguments, converts each value with the checking helpers here, and tests
 * combinations of options only after the whole line has been read, so their order does not matter
 * to those tests. Bad input leaves as a UsageError whose message names the option and usually
 * quotes the text as typed. The assertions before help_text tie numbers written out in its prose
 * to the constants that the rest of the tool uses.
 */
#include "variogram/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "companion/arguments.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "variogram/experimental.h"
#include "model/search.h"
#include "variogram/chooser.h"
#include "variogram/model_fit.h"
#include "variogram/residuals.h"
#include "variogram/search_fit.h"

namespace dk::variogram {
namespace {

using companion::UsageError;

// Accepts text only if strtod consumes all of it and the result is finite. "12x" fails on the
// leftover character, "1e400" on the range, and "inf" and "nan" on the last test although strtod
// reads them. The explicit test for empty text is needed because strtod then stops at the
// terminator, just as it does after a complete number.
double parse_number(const std::string& opt, const std::string& text) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would reject a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    throw UsageError("invalid number '" + text + "' for " + opt);
  return v;
}

// Zero is refused as well as negative values; parse_number has already ruled out NaN and infinity.
double positive(const std::string& opt, const std::string& text) {
  const double v = parse_number(opt, text);
  if (!(v > 0)) throw UsageError(opt + " must be positive, not '" + text + "'");
  return v;
}

// Distinct directions (an angle and the same plus a half turn are one), at
// most kMaxDirections.
std::vector<double> angle_list(const std::string& opt, const std::string& text) {
  // Angles are stored as typed and folded only for the comparison, so 190 stays 190 in the result.
  // The list returned is never empty, because even empty text yields one item, which parse_number
  // refuses.
  std::vector<double> angles;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = text.find(',', pos);
    // For the last item comma is npos, and the count npos - pos reaches past the end, so substr
    // takes the rest of the text. A trailing comma, as in "0,45,", leaves an empty last item,
    // which is an error.
    const std::string item = text.substr(pos, comma - pos);
    const double a = parse_number(opt, item);
    // "0,180" fails here: both fold to the same direction, and since the numbers differ the
    // message also names the earlier one. For "45,45" the addition is left out.
    for (double b : angles)
      if (fold_half_turn(a) == fold_half_turn(b))
        throw UsageError("direction '" + item + "' given twice in " + opt +
                         (a == b ? "" : " (" + angle_label(b) + " is the same direction)"));
    angles.push_back(a);
    // Checked after each item, so an overlong list stops at the first angle too many.
    if (angles.size() > static_cast<std::size_t>(kMaxDirections))
      throw UsageError(opt + " takes at most " + std::to_string(kMaxDirections) + " directions");
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return angles;
}

// Decimal digits only: "1e3" or "4.0" is not a whole number.
int whole_number(const std::string& opt, const std::string& text, int lo, int hi) {
  // Five digits at most always fit a long, so strtol needs no overflow test. Signs and spaces are
  // refused, while leading zeros pass: "007" is 7.
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  // -1 stands for malformed text and falls into the range error below. This works only while lo is
  // 0 or more, as it is for every caller here.
  const long n = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
  if (!(n >= lo && n <= hi))
    throw UsageError(opt + " must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + text + "'");
  return static_cast<int>(n);
}

// Commas without spaces, the form that angle_list reads, so the default shown in the help can be
// typed back.
std::string list_text(const double* begin, const double* end) {
  std::string s;
  for (const double* a = begin; a != end; ++a) {
    if (!s.empty()) s += ',';
    s += angle_label(*a);
  }
  return s;
}

}  // namespace

// Returns a complete, cross-checked Options or throws. Options left out keep their empty optional
// or default value, so later code can tell "not given" from a given value.
Options parse_arguments(const std::vector<std::string>& args) {
  Options o;
  o.program = kProgramName;
  companion::ArgumentScanner scan(args);
  while (scan.next_option()) {
    const std::string& name = scan.name();
    // The value is asked for only in the branch that needs one; fetching it before the name is
    // known would demand a value from plain flags too.
    auto arg = [&] { return scan.value(true); };
    // An empty name is refused because an empty table, png or deck_out in Options is the default,
    // the same as the option not being given.
    auto file_arg = [&] {
      std::string f = scan.value(true);
      if (f.empty()) throw UsageError("option '" + name + "' requires a file name");
      return f;
    };
    if (scan.help_or_version(o.help, o.version)) continue;
    // --compare and --no-compare write the same field in the order they are read, so the later one
    // stands.
    if (name == "--raw") scan.flag(o.raw);
    else if (name == "--isotropic") scan.flag(o.isotropic);
    else if (name == "--record") scan.flag(o.record_only);
    else if (name == "--force") scan.flag(o.force);
    else if (name == "--cutoff") o.cutoff = positive(name, arg());
    else if (name == "--width") o.width = positive(name, arg());
    else if (name == "--tolerance") {
      // The text is kept beside the number so that the message can quote what was typed. A
      // half-width of 90 already spans the whole half turn, so more would add nothing.
      const std::string t = arg();
      o.tolerance = positive(name, t);
      if (*o.tolerance > 90) throw UsageError("--tolerance must be at most 90, not '" + t + "'");
    } else if (name == "--directions") o.directions = angle_list(name, arg());
    else if (name == "--table") o.table = file_arg();
    else if (name == "--png") o.png = file_arg();
    else if (name == "--deck-out") o.deck_out = file_arg();
    else if (name == "--keep-search") scan.flag(o.keep_search);
    else if (name == "--keep-drift") scan.flag(o.keep_drift);
    else if (name == "--drift") o.drift = whole_number(name, arg(), 0, kMaxTrendOrder);
    else if (name == "--nclose") o.nclose = whole_number(name, arg(), 1, kNcloseCap);
    else if (name == "--compare") scan.no_value(), o.compare = Options::Compare::All;
    else if (name == "--no-compare") scan.no_value(), o.compare = Options::Compare::None;
    else if (name == "--threads") o.threads = whole_number(name, arg(), 1, kMaxThreads);
    else if (name == "--all-pairs") scan.flag(o.all_pairs);
    else scan.unrecognized();
  }
  const std::vector<std::string>& operands = scan.operands();
  // Returns before the operand checks, so that --help and --version work without a deck.
  if (o.help || o.version) return o;
  if (operands.empty()) throw UsageError("missing deck operand");
  if (operands.size() > 1)
    throw UsageError("extra operand " + companion::always_quoted_name(operands[1]));
  o.deck = operands[0];
  // Both fix the drift order, one to a number and the other to the deck's own, so together they
  // could contradict each other.
  if (o.keep_drift && o.drift) throw UsageError("--drift and --keep-drift exclude each other");
  // Tested only when both options are given. Order 2 makes the limit 2 * 2 + 2 = 6, so --nclose 6
  // is refused and 7 passes; for order 3 the limit is 11. With --nclose alone the drift order is
  // not known yet.
  if (o.nclose && o.drift && *o.nclose <= *o.drift * *o.drift + 2)
    throw UsageError("--nclose must be above " + std::to_string(*o.drift * *o.drift + 2) +
                     " for drift order " + std::to_string(*o.drift));
  // A cutoff of 1000 with a width of 0.05 asks for 20000 lags and is refused; exactly kMaxLags
  // passes. Both values are positive here, so the quotient is never a division by zero. If only
  // one of them is given, the other depends on the data and cannot be checked yet.
  if (o.cutoff && o.width && *o.cutoff / *o.width > kMaxLags)
    throw UsageError("--cutoff over --width gives more than " + std::to_string(kMaxLags) + " lags");
  return o;
}

// The help states these values in words or digits typed by hand, so changing a constant stops the
// build until the text is changed with it.
static_assert(kDefaultCutoffShareOfDiagonal == 1.0 / 3.0, "the help text says one third");
// The half appears under --no-compare, the 1.25 in the line about RANGE at the end of the model
// choice.
static_assert(kMaxAnisotropicShareOfSS == 0.5 && kMaxRangeOverCutoff == 1.25,
              "the help text says half and 1.25 cutoffs");
static_assert(kMinEstimatedShare == 0.95 && kNoiseMargin == 0.02 && kMaxCrossValidated == 20000 &&
                  kMaxFitData == 10000,
              "the help text says 95 %, 2 %, 20000 and 10000 data");
static_assert(kCoveredShare == 0.95 && kEdgeShare == 0.99 && kBeyondDrift == 8 &&
                  kBaseNclose == 16 && kMaxSuggestedNclose == 30,
              "the help text states the search rule");
// The number is written twice in the text of --all-pairs, as the threshold and as the size of the
// choice.
static_assert(kMaxDataForAllPairs == 100000, "the help text says 100000 data");

// Limits and defaults such as the lag count, the directions, the tolerance and the thread limit
// are inserted from their constants and need no assertion. The line breaks are set by hand around
// them, so a much longer value would call for a new break.
std::string help_text() {
  const std::string dirs = list_text(std::begin(kDefaultDirections), std::end(kDefaultDirections));
  // The explicit std::string makes the chain a string concatenation; two character arrays cannot
  // be added.
  return std::string("Usage: ") + kProgramName + " [OPTION]... DECK\n" +
         "Experimental variograms of the data of a driftkrig deck, and the deck's model\n"
         "(nugget + spherical with geometric anisotropy) fitted to them, printed as the\n"
         "deck's variogram record NUGGET SILL RANGE ANGLE RATIO.\n"
         "\n"
         "The variogram is that of the residuals of a least-squares polynomial trend of\n"
         "the deck's order ISTAT or --drift's (0: the values less their mean). Of the\n"
         "drift orders, models and searches the one that cross-validates best is kept.\n"
         "\n"
         "Lags and directions:\n"
         "  --cutoff D         largest pair distance (default: " +
         "one third of the\n"
         "                     diagonal of the data's bounding box)\n"
         "  --width W          lag width (default: the cutoff in " +
         std::to_string(kDefaultLagCount) +
         " lags); lag k holds\n"
         "                     the pairs at distances (k-1)W < h <= kW\n"
         "  --directions LIST  directions in degrees counterclockwise from the x axis,\n"
         "                     as the deck's ANGLE (default: " +
         dirs +
         "), each once,\n"
         "                     at most " +
         std::to_string(kMaxDirections) +
         "\n"
         "  --tolerance T      half-width of each direction in degrees, 0 < T <= 90\n"
         "                     (default: " +
         angle_label(kDefaultTolerance) +
         "); a direction d takes the angles\n"
         "                     from d-T (included) to d+T (excluded)\n"
         "  --raw              the values as they are, no trend removed\n"
         "  --all-pairs        the pairs of all the data; by default, above 100000 data,\n"
         "                     those of a fixed choice of 100000 of them (the same on\n"
         "                     every run), as a note on standard error says\n"
         "\n"
         "Model choice (driftkrig-variogram.1 states the rule in full):\n"
         "  Candidates: for each drift order ISTAT 0, 1, 2 (3 with at least 100 data),\n"
         "  the pure nugget, the isotropic fit to the omnidirectional variogram of that\n"
         "  order's trend residuals and the anisotropic fit to their directional ones,\n"
         "  each with the suggested search; and the deck's own model and search; then\n"
         "  the two best orders' isotropic and anisotropic fits refined by the\n"
         "  cross-validation (nugget share and range searched, the variance scaled\n"
         "  to the errors).\n"
         "  Each is scored by driftkrig's own cross-validation (every datum, or of more\n"
         "  than 20000 data every k-th, estimated from all the others). A candidate that\n"
         "  estimates at least 95 % of them is eligible; its score is the mean squared\n"
         "  error over the data every eligible one estimates. Of those within 2 % of\n"
         "  the best score the first is kept by: fewest drift terms, then isotropic,\n"
         "  anisotropic, pure nugget (a structured model before a pure nugget, whose\n"
         "  flat variance says nothing about where the data are). The fits take\n"
         "  every k-th datum of more than 10000.\n"
         "  Suggested search: NCLOSE 16 plus 2 per drift term beyond the constant (at\n"
         "  most 30); RADIUS, in the model's anisotropic distance, the shortest within\n"
         "  which 95 % of the data have NCLOSE neighbours and 99 % have 8 more than the\n"
         "  drift's conditions (1, 3, 6, 10), or NCLOSE where that is fewer.\n"
         "  RANGE is at most 1.25 cutoffs.\n"
         "  --drift N          try drift order N only (0 to 3); the lags shown are its\n"
         "  --keep-drift       try the deck's ISTAT only\n"
         "  --nclose N         NCLOSE of every fitted candidate (1 to 30)\n"
         "  --isotropic        no anisotropic candidates\n"
         "  --compare          the same as the default (kept for old scripts)\n"
         "  --no-compare       no cross-validation: the plain fit to the lags shown is\n"
         "                     kept (isotropic unless the anisotropic fit's weighted SS\n"
         "                     is at most half the isotropic one's on the same points)\n"
         "\n"
         "Output:\n"
         "  --record           print only the kept variogram record\n"
         "  --table FILE.csv   the lag tables as CSV\n"
         "  --png FILE.png     curves per direction with the model, and a variogram map\n"
         "  --deck-out FILE    a copy of the deck with the kept candidate's variogram\n"
         "                     record, search record and ISTAT in place of its own;\n"
         "                     never replaces an existing file\n"
         "  --keep-search      --deck-out keeps the deck's search record NCLOSE RADIUS\n"
         "  --force            replace existing --table and --png files\n"
         "  --threads N        threads for the pairs and the cross-validation, 1 to " +
         std::to_string(kMaxThreads) +
         "\n"
         "                     (default: every CPU it may use)\n"
         "  --help             display this help and exit\n"
         "  --version          output version information and exit\n"
         "\n"
         "Exit status: 0 on success, 1 on failure, 2 on a usage error.\n";
}

}  // namespace dk::variogram
