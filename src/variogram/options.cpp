#include "variogram/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "companion/arguments.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "variogram/experimental.h"

namespace dk::vario {
namespace {

using tool::UsageError;

double parse_number(const std::string& opt, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    throw UsageError("invalid number '" + text + "' for " + opt);
  return v;
}

double positive(const std::string& opt, const std::string& text) {
  const double v = parse_number(opt, text);
  if (!(v > 0)) throw UsageError(opt + " must be positive, not '" + text + "'");
  return v;
}

std::vector<double> angle_list(const std::string& opt, const std::string& text) {
  std::vector<double> angles;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = text.find(',', pos);
    angles.push_back(parse_number(opt, text.substr(pos, comma - pos)));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return angles;
}

std::string list_text(const double* begin, const double* end) {
  std::string s;
  for (const double* a = begin; a != end; ++a) {
    if (!s.empty()) s += ',';
    s += angle_label(*a);
  }
  return s;
}

}  // namespace

Options parse_arguments(const std::vector<std::string>& args) {
  Options o;
  tool::ArgumentScanner scan(args);
  while (scan.next_option()) {
    const std::string& name = scan.name();
    auto flag = [&](bool& f) {
      scan.no_value();
      f = true;
    };
    auto arg = [&] { return scan.value(true); };
    auto file_arg = [&] {
      std::string f = scan.value(true);
      if (f.empty()) throw UsageError("option '" + name + "' requires a file name");
      return f;
    };
    if (name == "--help") flag(o.help);
    else if (name == "--version") flag(o.version);
    else if (name == "--raw") flag(o.raw);
    else if (name == "--isotropic") flag(o.isotropic);
    else if (name == "--record") flag(o.record_only);
    else if (name == "--force") flag(o.force);
    else if (name == "--cutoff") o.cutoff = positive(name, arg());
    else if (name == "--width") o.width = positive(name, arg());
    else if (name == "--tolerance") {
      const std::string t = arg();
      o.tolerance = positive(name, t);
      if (*o.tolerance > 90) throw UsageError("--tolerance must be at most 90, not '" + t + "'");
    } else if (name == "--directions") o.directions = angle_list(name, arg());
    else if (name == "--table") o.table = file_arg();
    else if (name == "--png") o.png = file_arg();
    else if (name == "--deck-out") o.deck_out = file_arg();
    else if (name == "--threads") {
      const std::string t = arg();
      const double n = parse_number(name, t);
      if (!(n >= 1 && n <= 1024 && n == std::floor(n)))
        throw UsageError("--threads must be a whole number from 1 to 1024, not '" + t + "'");
      o.threads = static_cast<int>(n);
    } else if (scan.is_long()) {
      throw UsageError("unrecognized option '" + scan.word() + "'");
    } else {
      throw UsageError("invalid option -- '" + scan.word().substr(1) + "'");
    }
  }
  const std::vector<std::string>& operands = scan.operands();
  if (o.help || o.version) return o;
  if (operands.empty()) throw UsageError("missing deck operand");
  if (operands.size() > 1) throw UsageError("extra operand " + tool::always_quoted_name(operands[1]));
  o.deck = operands[0];
  if (o.cutoff && o.width && *o.cutoff / *o.width > kMaxLags)
    throw UsageError("--cutoff over --width gives more than " + std::to_string(kMaxLags) + " lags");
  return o;
}

static_assert(kDefaultCutoffShareOfDiagonal == 1.0 / 3.0, "the help text says one third");

std::string help_text() {
  const std::string dirs = list_text(std::begin(kDefaultDirections), std::end(kDefaultDirections));
  return std::string("Usage: ") + kProgramName + " [OPTION]... DECK\n" +
         "Experimental variograms of the data of a driftkrig deck, and the deck's model\n"
         "(nugget + spherical with geometric anisotropy) fitted to them, printed as the\n"
         "deck's variogram record NUGGET SILL RANGE ANGLE RATIO.\n"
         "\n"
         "The variogram is that of the residuals of a least-squares polynomial trend of\n"
         "the deck's order ISTAT (0: the values less their mean).\n"
         "\n"
         "Lags and directions:\n"
         "  --cutoff D         largest pair distance (default: " +
         "one third of the\n"
         "                     diagonal of the data's bounding box)\n"
         "  --width W          lag width (default: the cutoff in " +
         std::to_string(kDefaultLagCount) + " lags); lag k holds\n"
         "                     the pairs at distances (k-1)W < h <= kW\n"
         "  --directions LIST  directions in degrees counterclockwise from the x axis,\n"
         "                     as the deck's ANGLE (default: " + dirs + ")\n"
         "  --tolerance T      half-width of each direction in degrees, 0 < T <= 90\n"
         "                     (default: " + angle_label(kDefaultTolerance) +
         "); a direction d takes the angles\n"
         "                     from d-T (included) to d+T (excluded)\n"
         "  --raw              the values as they are, no trend removed\n"
         "\n"
         "Fit:\n"
         "  --isotropic        fit the omnidirectional variogram, RATIO 1\n"
         "\n"
         "Output:\n"
         "  --record           print only the fitted record\n"
         "  --table FILE.csv   the lag tables as CSV\n"
         "  --png FILE.png     curves per direction with the model, and a variogram map\n"
         "  --deck-out FILE    a copy of the deck with the fitted record in place of its\n"
         "                     variogram record; never replaces an existing file\n"
         "  --force            replace existing --table and --png files\n"
         "  --threads N        threads for the pairs (default: every CPU it may use)\n"
         "  --help             display this help and exit\n"
         "  --version          output version information and exit\n"
         "\n"
         "Exit status: 0 on success, 1 on failure, 2 on a usage error.\n";
}

}  // namespace dk::vario
