#include "deckgen/command.h"

#include <cmath>
#include <cstdio>

#include "base/byte_source.h"
#include "base/failure.h"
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
#include "deckgen/target_grid.h"
#include "deckgen/points.h"
#include "deckgen/precision.h"

namespace dk::deckgen {
namespace {

using tool::deck_number;
using tool::ToolFailure;

void warn(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The five values of the first read of FILE, as the program would read a
// variogram record there.
VariogramRecord record_from(const std::string& path) {
  StringSource src(tool::read_whole_file(path));
  FreeFormatReader reader(src, tool::quoted_name(path));
  VariogramRecord v;
  try {
    reader.read({&v.NUGGET, &v.SILL, &v.RANGE, &v.ANGLE, &v.RATIO});
  } catch (const RunFailure& e) {
    throw ToolFailure(tool::quoted_name(path) + ": not a variogram record NUGGET SILL RANGE ANGLE RATIO (" +
                      tool::failure_line(e) + ")");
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
  if (pr.too_coarse)
    warn(std::string("warning: coordinates up to ") + number(pr.largest) +
         " are held in float32 to " + number(pr.step) + ", more than 1/" +
         number(1 / kPrecisionFraction) + " of the smallest distance between points (" +
         number(pr.smallest_distance) + ")" +
         (shifted ? "" : "; --origin auto (" + tool::origin_note(lower_left_origin(p)) +
                             ") writes them relative to the lower-left corner"));
  if (pr.collapsed > 0)
    warn("warning: " + std::to_string(pr.collapsed) +
         (pr.collapsed == 1 ? " pair" : " pairs") +
         " of distinct points become one location in float32 (first: features " +
         std::to_string(pr.fid_a) + " and " + std::to_string(pr.fid_b) + ")");
}

}  // namespace

int run_command(const Options& opt) {
  if (opt.help) {
    tool::write_stdout(help_text());
    return 0;
  }
  if (opt.version) {
    tool::write_stdout(tool::version_text(kProgramName));
    return 0;
  }
  if (!opt.check.empty()) {
    const CheckResult r = check_deck(opt.check);
    tool::write_stdout(r.text);
    return r.readable ? 0 : 1;
  }

  // The output is none of the inputs, under any name: the one it is is
  // named here, and the set checks again before the rename.
  std::vector<std::string> inputs;
  const auto output_id = tool::identity_of(opt.output);
  for (const std::string* in : {&opt.points, &opt.like, &opt.variogram_from}) {
    if (in->empty()) continue;
    if (*in == opt.output || (output_id && tool::identity_of(*in) == output_id))
      throw ToolFailure(tool::quoted_name(opt.output) + ": is an input (" + tool::quoted_name(*in) +
                        ")");
    inputs.push_back(*in);
  }
  tool::OutputSet outputs(inputs, "is an input");
  tool::OutputFile& out = outputs.add(opt.output, opt.force);
  std::optional<TargetGrid> grid;
  if (!opt.cross_validation)
    grid = opt.like.empty() ? grid_over((*opt.bounds)[0], (*opt.bounds)[1], (*opt.bounds)[2],
                                        (*opt.bounds)[3], (*opt.cell)[0], (*opt.cell)[1])
                            : grid_like(opt.like);

  const Points pts = read_points({opt.points, opt.layer, opt.where, opt.x_column, opt.y_column,
                                  opt.value_field, opt.t_srs});
  report_left_out(pts);
  if (grid && !grid->crs.empty() && !pts.crs.empty() && grid->crs != pts.crs)
    warn("warning: " + tool::quoted_name(opt.like) + " is in " + grid->crs + ", the points in " + pts.crs +
         (opt.t_srs.empty() ? " (--t_srs reprojects the points)" : ""));
  std::optional<tool::Origin> origin = opt.origin;
  if (opt.origin_auto) origin = lower_left_origin(pts);
  const tool::Origin o = origin.value_or(tool::Origin{});
  report_precision(check_precision(pts, o), pts, origin.has_value());

  DeckPlan plan;
  plan.grid = !opt.cross_validation;
  plan.origin = origin;
  plan.date = today();
  DataSet& d = plan.data;
  for (std::size_t i = 0; i < pts.x.size(); ++i) {
    d.VALUE.push_back(static_cast<float>(pts.value[i]));
    d.Y.push_back(static_cast<float>(pts.y[i] - o.y));
    d.X.push_back(static_cast<float>(pts.x[i] - o.x));
  }
  if (pts.x.size() > static_cast<std::size_t>(INT32_MAX))
    throw ToolFailure(tool::quoted_name(opt.points) + ": more points than driftkrig counts");
  d.NDATA = static_cast<std::int32_t>(pts.x.size());
  plan.data_note = pts.field + " of " + tool::file_name(opt.points) + " layer " + pts.layer +
                   (pts.crs.empty() ? "" : ", " + tool::crs_note(pts.crs)) +
                   (opt.where.empty() ? "" : ", where " + opt.where);
  plan.ISTAT = opt.drift;
  plan.NCLOSE = opt.nclose;

  if (opt.variogram) {
    plan.vg = *opt.variogram;
  } else if (!opt.variogram_from.empty()) {
    plan.vg = record_from(opt.variogram_from);
    plan.vg_note = "from " + tool::file_name(opt.variogram_from);
  } else {
    tool::DeckContents fit_input;
    fit_input.path = opt.points;
    fit_input.IOPT = plan.grid ? tool::kGridEstimation : tool::kCrossValidation;
    fit_input.sp.ISTAT = plan.ISTAT;
    fit_input.data = d;
    plan.vg = fit_default(fit_input, plan.vg_note);
  }

  if (opt.radius) {
    plan.RADIUS = static_cast<float>(*opt.radius);
  } else {
    plan.RADIUS = static_cast<float>(default_radius(d, plan.NCLOSE, plan.vg.RATIO));
    plan.radius_note = "about " + std::to_string(2 * plan.NCLOSE) +
                       " data within RADIUS at the points' mean density";
    warn("RADIUS " + deck_number(plan.RADIUS) + " (in the anisotropic distance): about " +
         std::to_string(2 * plan.NCLOSE) + " data within it at the points' mean density");
  }

  if (plan.grid) {
    const TargetGrid& g = *grid;
    plan.grid_record = grid_record(g, o);
    plan.grid_note = g.note;
    const double shift = largest_node_shift(g, plan.grid_record, o);
    if (shift > 0)
      warn("warning: in float32 the grid's nodes lie up to " + number(shift) +
           " from the cell centres meant" + (origin ? "" : " (--origin may help)"));
  }
  out.write(deck_text(plan));
  outputs.commit();
  return 0;
}

}  // namespace dk::deckgen
