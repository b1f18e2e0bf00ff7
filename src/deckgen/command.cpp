/*
 * Runs the deck tool from parsed options: it either explains an existing deck or builds a new one
 * from point samples. For a new deck the points are read first, shifted by the origin in force and
 * narrowed to float; then the model, search and grid are gathered beside them in a DeckPlan, which
 * becomes the text of the output. Problems that leave a usable deck are warnings on stderr, while
 * the others are thrown. The output is written and committed last, after the checks made here have
 * passed.
 */
#include "deckgen/command.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/byte_source.h"
#include "base/failure.h"
#include "base/number_text.h"
#include "companion/cli.h"
#include "companion/crs_note.h"
#include "companion/deck_input.h"
#include "companion/deck_number.h"
#include "companion/file_identity.h"
#include "companion/output_set.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "companion/whole_file.h"
#include "deck/free_format.h"
#include "deckgen/deck_check.h"
#include "deckgen/deck_text.h"
#include "deckgen/default_fit.h"
#include "deckgen/points.h"
#include "deckgen/precision.h"
#include "deckgen/target_grid.h"
#include "variogram/search_fit.h"

namespace dk::deckgen {
namespace {

using companion::deck_number;
using companion::ToolFailure;

void warn(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

// The five values of the first read of FILE, as the program would read a
// variogram record there.
VariogramRecord record_from(const std::string& path) {
  // Only the file's first read is used, so the record must come first and what follows it is not
  // looked at.
  StringSource src(companion::read_whole_file(path));
  FreeFormatReader reader(src, companion::quoted_name(path));
  VariogramRecord v;
  try {
    // No end branch is asked for, so a file that ends before the fifth value fails here and is
    // reported as not being a variogram record. A null field or a slash leaves the default of
    // VariogramRecord in place.
    reader.read({&v.NUGGET, &v.SILL, &v.RANGE, &v.ANGLE, &v.RATIO});
  } catch (const RunFailure& e) {
    throw ToolFailure(companion::quoted_name(path) +
                      ": not a variogram record NUGGET SILL RANGE ANGLE RATIO (" +
                      companion::failure_line(e) + ")");
  }
  return v;
}

void report_left_out(const Points& p) {
  const std::int64_t n = p.null_values + p.not_numbers + p.not_finite;
  if (n == 0) return;
  warn(std::to_string(n) + " features left out for their " + p.field + ": " +
       std::to_string(p.null_values) + " null, " + std::to_string(p.not_numbers) +
       " not a number, " + std::to_string(p.not_finite) + " not finite as a float");
}

void report_precision(const Precision& pr, const Points& p, bool shifted) {
  // --origin auto is worth naming only where it moves the coordinates.
  const companion::Origin ll = companion::lower_left_origin(p.x, p.y);
  // The corner is taken from the unshifted points. If it is already 0, 0, the automatic origin
  // would change nothing and the advice is dropped, as it is when an origin is already in use.
  const bool would_move = ll.x != 0 || ll.y != 0;
  if (pr.too_coarse)
    warn(std::string("warning: coordinates up to ") + significant_text(pr.largest, 9) +
         " are held in float32 to " + significant_text(pr.step, 9) + ", more than 1/" +
         significant_text(1 / kPrecisionFraction, 9) +
         " of the smallest distance between points (" + significant_text(pr.smallest_distance, 9) +
         ")" +
         (shifted || !would_move ? ""
                                 : "; --origin auto (" + companion::origin_note(ll) +
                                       ") writes them relative to the lower-left corner"));
  if (pr.collapsed > 0)
    warn("warning: " + std::to_string(pr.collapsed) + (pr.collapsed == 1 ? " pair" : " pairs") +
         " of distinct points become one location in float32 (first: features " +
         std::to_string(pr.fid_a) + " and " + std::to_string(pr.fid_b) + ")");
}

// A point's coordinate as the deck holds it; one beyond float32 is refused,
// named by its feature, as a value there is left out.
float as_coordinate(const Points& p, std::size_t i, const char* axis, double v, bool shifted) {
  // A double too large for float becomes infinite, which the test below catches. The axis text
  // must begin with x or y, since its first letter picks the coordinate to report when no origin
  // is in use.
  const float f = static_cast<float>(v);
  if (!std::isfinite(f))
    throw ToolFailure("feature " + std::to_string(p.fid[i]) + ": " + axis + " = " +
                      significant_text(shifted ? v : (axis[0] == 'x' ? p.x[i] : p.y[i]), 9) +
                      (shifted ? " (relative to the origin)" : "") +
                      " lies beyond the float32 range of the deck");
  return f;
}

}  // namespace

int run_command(const Options& opt) {
  if (companion::wrote_help_or_version(kProgramName, opt.help, opt.version, help_text)) return 0;
  // A check returns before any output is set up. A deck whose IOPT selects no run still counts as
  // readable and gives status 0.
  if (!opt.check.empty()) {
    const CheckResult r = check_deck(opt.check);
    companion::write_stdout(r.text);
    return r.readable ? 0 : 1;
  }

  // The output is none of the inputs, under any name: the one it is is
  // named here, and the set checks again before the rename.
  std::vector<std::string> inputs;
  // The names are compared as well as the file identities, because the output may have no identity
  // to compare. Testing output_id first keeps two unset identities from passing for the same file.
  const auto output_id = companion::identity_of(opt.output);
  for (const std::string* in : {&opt.points, &opt.like, &opt.variogram_from}) {
    if (in->empty()) continue;
    if (*in == opt.output || (output_id && companion::identity_of(*in) == output_id))
      throw ToolFailure(companion::quoted_name(opt.output) + ": is an input (" +
                        companion::quoted_name(*in) + ")");
    inputs.push_back(*in);
  }
  companion::OutputSet outputs(inputs, "is an input");
  companion::OutputFile& out = outputs.add(opt.output, opt.force);
  std::optional<TargetGrid> grid;
  // Cross-validation has no grid, so this stays empty and is only dereferenced under plan.grid.
  // Without a grid to copy, both bounds and cell must be set, as they are dereferenced directly.
  if (!opt.cross_validation)
    grid = opt.like.empty() ? grid_over((*opt.bounds)[0], (*opt.bounds)[1], (*opt.bounds)[2],
                                        (*opt.bounds)[3], (*opt.cell)[0], (*opt.cell)[1])
                            : grid_like(opt.like);

  const Points pts = read_points(
      {opt.points, opt.layer, opt.where, opt.x_column, opt.y_column, opt.value_field, opt.t_srs});
  report_left_out(pts);
  if (pts.geographic)
    warn("warning: the points are in a geographic CRS (" + companion::printable_text(pts.crs) +
         "): distances, RANGE and RADIUS are then in degrees, unequal on the ground; "
         "--t_srs reprojects them to a projected CRS");
  // Compared only when both systems are known, and as plain text, so two spellings of one system
  // also bring the warning.
  if (grid && !grid->crs.empty() && !pts.crs.empty() && grid->crs != pts.crs)
    warn("warning: " + companion::quoted_name(opt.like) + " is in " +
         companion::printable_text(grid->crs) + ", the points in " +
         companion::printable_text(pts.crs) +
         (opt.t_srs.empty() ? " (--t_srs reprojects the points)" : ""));
  std::optional<companion::Origin> origin = opt.origin;
  // The automatic origin replaces one given by value. The optional is kept beside o because the
  // plan and the messages must tell no origin from an origin of 0, 0, while the arithmetic just
  // needs a number.
  if (opt.origin_auto) origin = companion::lower_left_origin(pts.x, pts.y);
  const companion::Origin o = origin.value_or(companion::Origin{});

  DeckPlan plan;
  plan.grid = !opt.cross_validation;
  plan.origin = origin;
  std::string date_warning;
  plan.date = today(date_warning);
  if (!date_warning.empty()) warn(date_warning);
  DataSet& d = plan.data;
  for (std::size_t i = 0; i < pts.x.size(); ++i) {
    d.VALUE.push_back(static_cast<float>(pts.value[i]));
    // The origin is subtracted before narrowing, which is what saves the digits: near 5000000 a
    // float moves in steps of 0.5, so 5000000.25 would lose its fraction, but less an origin of
    // 5000000 it is 0.25 and exact.
    d.Y.push_back(as_coordinate(pts, i, "y", pts.y[i] - o.y, origin.has_value()));
    d.X.push_back(as_coordinate(pts, i, "x", pts.x[i] - o.x, origin.has_value()));
  }
  report_precision(check_precision(pts, o), pts, origin.has_value());
  // NDATA is a signed 32-bit count, so the size is checked before the cast below.
  if (pts.x.size() > static_cast<std::size_t>(INT32_MAX))
    throw ToolFailure(companion::quoted_name(opt.points) + ": more points than driftkrig counts");
  d.NDATA = static_cast<std::int32_t>(pts.x.size());
  plan.data_note = pts.field + " of " + companion::file_name(opt.points) + " layer " + pts.layer +
                   (pts.crs.empty() ? "" : ", " + companion::crs_note(pts.crs)) +
                   (opt.where.empty() ? "" : ", where " + opt.where);
  // With no variogram given either way, the model, drift order and search all come from a fit to
  // the data. Otherwise the given model is kept and just NCLOSE and RADIUS are suggested for it.
  const bool chosen = !opt.variogram && opt.variogram_from.empty();
  if (chosen) {
    const DefaultModel m =
        fit_default(d, opt.drift, opt.nclose, companion::quoted_name(opt.points));
    plan.vg = m.vg;
    plan.vg_note = m.note;
    plan.ISTAT = m.ISTAT;
    plan.NCLOSE = m.NCLOSE;
    plan.RADIUS = m.RADIUS;
    plan.radius_note = "the suggested search for this model";
    warn("model: " + m.note);
  } else {
    if (opt.variogram) {
      plan.vg = *opt.variogram;
    } else {
      plan.vg = record_from(opt.variogram_from);
      plan.vg_note = "from " + companion::file_name(opt.variogram_from);
    }
    // A drift order not given becomes 0, and an NCLOSE not given is passed on as 0.
    plan.ISTAT = opt.drift.value_or(0);
    variogram::SearchSuggestion q;
    try {
      q = variogram::suggest_search(d, plan.vg, plan.ISTAT, opt.nclose.value_or(0));
    } catch (const RunFailure&) {
      throw ToolFailure(
          "the distances between the points overflow the float32 range, so no "
          "RADIUS can be suggested: give --radius");
    }
    plan.NCLOSE = q.NCLOSE;
    plan.RADIUS = q.RADIUS;
    plan.radius_note = "the suggested search for this model";
  }
  // Comes after both branches so that a given radius replaces either suggestion. The note is
  // cleared because it would credit the suggestion with the user's number.
  if (opt.radius) {
    plan.RADIUS = static_cast<float>(*opt.radius);
    plan.radius_note.clear();
  } else {
    // Written as a negation so that NaN is refused along with infinity.
    if (!(plan.RADIUS <= FLT_MAX))
      throw ToolFailure("the suggested RADIUS lies beyond the float32 range: give --radius");
    warn("RADIUS " + deck_number(plan.RADIUS) +
         " (in the anisotropic distance): " + plan.radius_note + " (driftkrig-variogram's rule)");
  }

  if (plan.grid) {
    const TargetGrid& g = *grid;
    // The grid is shifted by the same origin as the points; otherwise the nodes and the data would
    // lie in different coordinates.
    plan.grid_record = grid_record(g, o);
    plan.grid_note = g.note;
    const double shift = largest_node_shift(g, plan.grid_record, o);
    if (shift > 0)
      warn("warning: in float32 the grid's nodes lie up to " + significant_text(shift, 9) +
           " from the cell centres meant" + (origin ? "" : " (--origin may help)"));
  }
  out.write(deck_text(plan));
  outputs.commit();
  return 0;
}

}  // namespace dk::deckgen
