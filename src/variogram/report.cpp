/*
 * Composes the tool's text output as strings: the report, the deck records and the CSV table;
 * writing them out is left to the caller. report_text runs from the settings through the lag
 * tables and the fits to the kept candidate's records. deck_record is the narrow point between the
 * fit's doubles and the deck's floats, and it throws a ToolFailure where a value does not survive
 * the change. record_line goes through that check, while record_text and search_line only format
 * values already in deck form.
 */
#include "variogram/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/number_text.h"
#include "companion/cli.h"
#include "variogram/choice_report.h"
#include "variogram/residuals.h"

namespace dk::variogram {
namespace {

// The tolerance is used only for a variogram with a direction; one labelled "all" prints no angle
// interval, so its caller may pass anything. Direction 45 with tolerance 22.5 is headed 22.5 to
// 67.5.
std::string lag_table(const DirectionalVariogram& v, double tolerance) {
  std::string s = "Direction " + v.label;
  if (v.label != "all")
    s += " (" + angle_label(v.angle - tolerance) + " to " + angle_label(v.angle + tolerance) + ")";
  s += "\n lag        pairs      distance  semivariance\n";
  for (std::size_t k = 0; k < v.lags.size(); ++k) {
    const Lag& l = v.lags[k];
    char buf[128];
    // An empty lag keeps its row, with dashes, so that nobody takes a missing mean for a measured
    // 0.
    if (l.pairs > 0)
      std::snprintf(buf, sizeof buf, "%4zu %12lld %13.6g %13.6g\n", k + 1,
                    static_cast<long long>(l.pairs), l.distance, l.semivariance);
    else std::snprintf(buf, sizeof buf, "%4zu %12d %13s %13s\n", k + 1, 0, "-", "-");
    s += buf;
  }
  return s;
}

// The label column is exactly as wide as "anisotropic" and "pure nugget"; a longer label would
// push the numbers out of line.
std::string model_row(const char* label, const SphericalModel& m, double wss) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-11s%12.6g %12.6g %12.6g %12.6g %12.6g %13.6g\n", label,
                m.NUGGET, m.SILL, m.RANGE, m.ANGLE, m.RATIO, wss);
  return buf;
}

// Appends the plain fit to s. report_text uses it when there is no cross-validated choice, and
// also when that choice has no fit made on the lags shown.
void plain_fit_text(const Analysis& a, std::string& s) {
  const Experimental& e = a.exp;
  const FitResult& f = a.fit;
  const FitChoice& c = a.choice;
  s +=
      "\nModel             NUGGET         SILL        RANGE        ANGLE        RATIO   weighted SS\n";
  s += model_row("deck", a.deck_model, a.deck_wss);
  // Both fits are listed when both were made, whichever was kept. The weighted sums in the rows
  // can come from different points, so the note below says which variogram each one belongs to;
  // they are not to be ranked against each other.
  if (c.anisotropic_tried) {
    s += model_row("isotropic", c.isotropic.model, c.isotropic.wss);
    s += model_row("anisotropic", c.anisotropic.model, c.anisotropic.wss);
  } else {
    s += model_row("fitted", f.model, f.wss);
  }
  std::string weights =
      std::string("Weights pairs/distance^2; the weighted SS of the deck's model on the ") +
      (a.fitted_directions ? "directional variograms" : "omnidirectional variogram");
  if (c.anisotropic_tried)
    weights +=
        ", of the isotropic fit on the omnidirectional, of the anisotropic on the directional";
  s += wrapped(weights + ".");
  // Left out when a cross-validated choice exists, because the kept candidate then follows another
  // rule, which choice_text reports.
  if (!a.chosen) s += wrapped("Kept (--no-compare, the plain fit): " + c.why + ".");
  // For a pure nugget the convergence, the starts and the bounds are not printed: they describe
  // the structured fit that was set aside, not the constant shown in the row.
  if (f.pure_nugget) {
    s += "The fit shows no spatial structure (the fitted rise across the lags is within\n"
         "the scatter of the experimental points).\n";
  } else {
    s += "Fit: " + std::string(f.converged ? "converged" : "not converged") + " (" + f.stop_reason +
         "), best of " + std::to_string(f.starts) + " starts.\n";
    if (f.range_at_bound) {
      // The advice depends on the trend already removed: with --raw it is to drop that option,
      // after order 1 it is "try ISTAT 2", and at the highest order only the longer cutoff is left
      // to suggest.
      std::string rise = "The variogram still rises at the cutoff: RANGE is at its bound of " +
                         significant_text(kMaxRangeOverCutoff, 6) +
                         " cutoffs. A trend is likely left in the values: ";
      if (a.raw) rise += "try without --raw";
      else if (a.ISTAT >= 0 && a.ISTAT < kMaxTrendOrder)
        rise += "try ISTAT " + std::to_string(a.ISTAT + 1) + " (the next drift order)";
      else rise += "the drift order cannot go higher";
      s += wrapped(rise + ", or a longer --cutoff (now " + significant_text(e.plan.cutoff, 6) +
                   ") if the range is longer than the lags show.");
    }
    if (f.ratio_at_bound)
      s += "RATIO is at its bound of " + significant_text(kMaxRatio, 6) +
           ": no structure across ANGLE within the lags.\n";
    // A RANGE of 100 with RATIO 4 gives 100 / 2 = 50 across. With RATIO 1 the two ranges are equal
    // and the line is left out.
    if (f.model.RATIO > 1)
      s += "Minor range RANGE/sqrt(RATIO) = " +
           significant_text(f.model.RANGE / std::sqrt(f.model.RATIO), 6) + " across ANGLE " +
           significant_text(f.model.ANGLE, 6) + ".\n";
  }
}

}  // namespace

// Fills lines greedily up to 78 characters and always ends with a newline, so callers add none.
// Only spaces separate words: a newline inside the text does not reset the count, and a word
// longer than 78 stays whole on its own line.
std::string wrapped(const std::string& text) {
  std::string out, line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    // The 1 is the space before the word: 70 characters and a word of 7 make 78 and fit, while a
    // word of 8 starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > 78) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    pos = end + 1;
  }
  return out + line + "\n";
}

// Gives the fit as the deck can hold it, or throws with advice on scaling the data. Values are
// rounded to float here, so a record can differ slightly from the model row in the report.
VariogramRecord deck_record(const SphericalModel& m) {
  // The order is that of the deck record and must stay so: the checks below pick SILL and RANGE by
  // the positions 1 and 2, and the result is built by position too.
  const std::pair<const char*, double> fields[] = {{"NUGGET", m.NUGGET},
                                                   {"SILL", m.SILL},
                                                   {"RANGE", m.RANGE},
                                                   {"ANGLE", m.ANGLE},
                                                   {"RATIO", m.RATIO}};
  float v[5] = {};
  for (int k = 0; k < 5; ++k) {
    const double x = fields[k].second;
    // Must come before the cast, since converting a double beyond the float range is undefined.
    // The negated comparison also catches NaN, which would pass a plain "greater than" test.
    if (!(std::fabs(x) <= std::numeric_limits<float>::max()))
      throw companion::ToolFailure(
          std::string("the fitted ") + fields[k].first + " " + significant_text(x, 6) +
          " is beyond the largest number a deck holds (" +
          significant_text(std::numeric_limits<float>::max(), 6) + "): scale the " +
          (k == 2 ? "coordinates or give a shorter --cutoff" : "values"));
    v[k] = static_cast<float>(x);
  }
  // SILL and RANGE scale the whole model: below the smallest normal float
  // they lose their digits or print as 0, a record the program cannot use.
  for (int k : {1, 2})
    if (fields[k].second > 0 && !(v[k] >= std::numeric_limits<float>::min()))
      throw companion::ToolFailure(std::string("the fitted ") + fields[k].first + " " +
                                   significant_text(fields[k].second, 6) +
                                   " is below the smallest number a deck holds in full (" +
                                   significant_text(std::numeric_limits<float>::min(), 6) +
                                   "; it would print as " + deck_number(v[k]) + "): scale the " +
                                   (k == 1 ? "values" : "coordinates"));
  // A SILL or RANGE of exactly 0 gets this far, and so does a NUGGET too small for a float, which
  // may simply become 0.
  return {v[0], v[1], v[2], v[3], v[4]};
}

// Can throw, because it goes through deck_record.
std::string record_line(const SphericalModel& m) { return record_text(deck_record(m)); }

std::string record_text(const VariogramRecord& r) {
  return deck_number(r.NUGGET) + " " + deck_number(r.SILL) + " " + deck_number(r.RANGE) + " " +
         deck_number(r.ANGLE) + " " + deck_number(r.RATIO) + "\n";
}

std::string search_line(std::int32_t NCLOSE, float RADIUS) {
  return std::to_string(NCLOSE) + " " + deck_number(RADIUS) + "\n";
}

// Reads the analysis without changing it. The records near the end come from a.kept, the fit
// tables from the fits, so a candidate refined by cross-validation need not match any row.
std::string report_text(const Analysis& a, const std::string& deck_name) {
  const Experimental& e = a.exp;
  std::string s = "Deck " + deck_name + ": " + std::to_string(a.sample.size()) + " data\n";
  s += "Drift: " + a.drift_note + "\n";
  s += "Lags: cutoff " + significant_text(e.plan.cutoff, 6) + ", " + std::to_string(e.plan.lags) +
       " lags of width " + significant_text(e.plan.width, 6) + "\n";
  s += "Directions:";
  for (double d : a.dirs.angles) {
    s += ' ';
    s += angle_label(d);
  }
  s += ", tolerance " + angle_label(a.dirs.tolerance) + " degrees\n";
  // These pairs are listed apart because lag k starts above (k-1) widths, so distance 0 falls in
  // no lag. Their semivariance is printed only if there are any.
  s += "Pairs at distance 0: " + std::to_string(e.zero_pairs);
  if (e.zero_pairs > 0) s += ", semivariance " + significant_text(e.zero_semivariance, 6);
  s += "\n\n";
  s += lag_table(e.all, 0);
  for (const DirectionalVariogram& v : e.directions) {
    s += '\n';
    s += lag_table(v, a.dirs.tolerance);
  }

  // With the model choice, its fits to the lags shown (the same order and
  // lags); without it, the plain fit and the rule that picked it.
  const OrderFit* chosen_fit = nullptr;
  // fit_step 1 means that the fit used every datum; with a larger step its lags would not be those
  // printed above. The pointer refers into a.chosen and is used only within this call. If no order
  // matches, the plain fit is shown instead.
  if (a.chosen && !a.raw)
    for (const OrderFit& o : a.chosen->orders)
      if (o.ISTAT == a.ISTAT && a.chosen->fit_step == 1) chosen_fit = &o;
  if (chosen_fit) {
    const OrderFit& o = *chosen_fit;
    s +=
        "\nModel             NUGGET         SILL        RANGE        ANGLE        RATIO   weighted SS\n";
    // Computed anew on the omnidirectional points, because a.deck_wss refers to the directional
    // ones when directions were fitted and could not be set beside the rows below.
    s += model_row("deck", a.deck_model, weighted_squares(a.deck_model, a.omni_points));
    s += model_row("pure nugget", o.isotropic.flat_model, o.isotropic.flat_wss);
    s += model_row("isotropic", o.isotropic.model, o.isotropic.wss);
    if (o.anisotropic_tried) s += model_row("anisotropic", o.anisotropic.model, o.anisotropic.wss);
    s += wrapped(std::string("Weights pairs/distance^2; the weighted SS on the omnidirectional "
                             "variogram") +
                 (o.anisotropic_tried ? ", of the anisotropic fit on the directional ones" : "") +
                 ". Each fit is the best of its starts.");
    for (const FitResult* f : {&o.isotropic, &o.anisotropic}) {
      if (f == &o.anisotropic && !o.anisotropic_tried) continue;
      s +=
          wrapped(std::string(f == &o.isotropic ? "The isotropic fit: " : "The anisotropic fit: ") +
                  (f->converged ? "converged" : "not converged") + " (" + f->stop_reason + "), " +
                  std::to_string(f->starts) + " starts" +
                  (f->range_at_bound ? ", RANGE at its bound of " +
                                           significant_text(kMaxRangeOverCutoff, 6) + " cutoffs"
                                     : std::string()) +
                  (f->ratio_at_bound ? ", RATIO at its bound of " + significant_text(kMaxRatio, 6)
                                     : std::string()) +
                  ".");
    }
  } else {
    plain_fit_text(a, s);
  }
  if (a.chosen) s += "\n" + choice_text(*a.chosen);
  const Candidate& k = a.kept;
  s += "\nVariogram record (NUGGET SILL RANGE ANGLE RATIO):\n" + record_text(k.vg);
  s += "Search record (NCLOSE RADIUS):\n" + search_line(k.NCLOSE, k.RADIUS);
  s += "Drift order (ISTAT):\n" + std::to_string(k.ISTAT) + "\n";
  // The deck's search record is then kept as it stands, so the notes on how a suggested RADIUS was
  // reached would not apply to it.
  if (k.name == "deck") {
    s += wrapped("The deck's own records are kept.");
    return s;
  }
  const SearchSuggestion& q = a.search;
  // With RATIO 4 a separation of 10 across ANGLE counts as 20, so the search reaches only half as
  // far that way as along ANGLE.
  std::string note =
      "RADIUS is measured in the model's anisotropic distance (across ANGLE a "
      "length counts sqrt(RATIO) times). ";
  if (q.enough_data)
    note += "Within it " + std::to_string(q.covered) + " of " + std::to_string(q.queried) +
            " data asked have " + std::to_string(q.NCLOSE) + " neighbours (NCLOSE) and " +
            std::to_string(q.edge_covered) + " have at least " + std::to_string(q.edge_wanted) +
            ". " + "The deck's own search record is " + std::to_string(a.deck_search.NCLOSE) + " " +
            deck_number(a.deck_search.RADIUS) + ".";
  else
    note +=
        "No datum has " + std::to_string(q.edge_wanted) + " other data: RADIUS takes in all data.";
  s += wrapped(note);
  return s;
}

// The row for lag 0 holds the pairs at distance 0. Each row has five fields even without pairs:
// the last two are then empty, as in "all,0,0,,", so a reader sees missing values and not zeros.
std::string table_csv(const Experimental& e) {
  std::string s = "direction,lag,pairs,distance,semivariance\n";
  s += "all,0," + std::to_string(e.zero_pairs) + "," +
       (e.zero_pairs > 0 ? "0," + shortest_text(e.zero_semivariance) : ",") + "\n";
  // Lags are numbered from 1 as in the report's tables, and empty ones are written too, so the
  // variograms can be joined by lag number.
  auto rows = [&](const DirectionalVariogram& v) {
    for (std::size_t k = 0; k < v.lags.size(); ++k) {
      const Lag& l = v.lags[k];
      s += v.label + "," + std::to_string(k + 1) + "," + std::to_string(l.pairs) + ",";
      s += l.pairs > 0 ? shortest_text(l.distance) + "," + shortest_text(l.semivariance) : ",";
      s += "\n";
    }
  };
  rows(e.all);
  for (const DirectionalVariogram& v : e.directions) rows(v);
  return s;
}

}  // namespace dk::variogram
