#include "variogram/report.h"

#include <charconv>
#include <cmath>
#include <cstdio>


namespace dk::vario {
namespace {

std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string lag_table(const DirectionalVariogram& v, double tolerance) {
  std::string s = "Direction " + v.label;
  if (v.label != "all")
    s += " (" + angle_label(v.angle - tolerance) + " to " + angle_label(v.angle + tolerance) + ")";
  s += "\n lag        pairs      distance  semivariance\n";
  for (std::size_t k = 0; k < v.lags.size(); ++k) {
    const Lag& l = v.lags[k];
    char buf[128];
    if (l.pairs > 0)
      std::snprintf(buf, sizeof buf, "%4zu %12lld %13.6g %13.6g\n", k + 1,
                    static_cast<long long>(l.pairs), l.distance, l.semivariance);
    else
      std::snprintf(buf, sizeof buf, "%4zu %12d %13s %13s\n", k + 1, 0, "-", "-");
    s += buf;
  }
  return s;
}

std::string model_row(const char* label, const SphericalModel& m, double wss) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-8s %12.6g %12.6g %12.6g %12.6g %12.6g %13.6g\n", label,
                m.NUGGET, m.SILL, m.RANGE, m.ANGLE, m.RATIO, wss);
  return buf;
}

}  // namespace

std::string record_line(const SphericalModel& m) {
  return deck_number(static_cast<float>(m.NUGGET)) + " " +
         deck_number(static_cast<float>(m.SILL)) + " " +
         deck_number(static_cast<float>(m.RANGE)) + " " +
         deck_number(static_cast<float>(m.ANGLE)) + " " +
         deck_number(static_cast<float>(m.RATIO)) + "\n";
}

std::string report_text(const Analysis& a, const std::string& deck_name) {
  const Experimental& e = a.exp;
  std::string s = "Deck " + deck_name + ": " + std::to_string(a.sample.size()) + " data\n";
  s += "Drift: " + a.drift_note + "\n";
  s += "Lags: cutoff " + format("%.6g", e.plan.cutoff) + ", " + std::to_string(e.plan.lags) +
       " lags of width " + format("%.6g", e.plan.width) + "\n";
  s += "Directions:";
  for (double d : a.dirs.angles) {
    s += ' ';
    s += angle_label(d);
  }
  s += ", tolerance " + angle_label(a.dirs.tolerance) + " degrees\n";
  s += "Pairs at distance 0: " + std::to_string(e.zero_pairs);
  if (e.zero_pairs > 0) s += ", semivariance " + format("%.6g", e.zero_semivariance);
  s += "\n\n";
  s += lag_table(e.all, 0);
  for (const DirectionalVariogram& v : e.directions) {
    s += '\n';
    s += lag_table(v, a.dirs.tolerance);
  }

  const FitResult& f = a.fit;
  s += "\nModel          NUGGET         SILL        RANGE        ANGLE        RATIO   weighted SS\n";
  s += model_row("deck", a.deck_model, a.deck_wss);
  s += model_row("fitted", f.model, f.wss);
  s += std::string("Weights pairs/distance^2, on the ") +
       (a.fitted_directions ? "directional variograms" : "omnidirectional variogram");
  if (f.pure_nugget) {
    s += ".\nPure nugget: no spatial structure (the fitted rise across the lags is within the\n"
         "scatter of the experimental points): NUGGET = SILL = " +
         format("%.6g", f.model.SILL) +
         "; RANGE has no effect\n(the cutoff is given) and the search is isotropic.\n";
  } else {
    s += ".\nFit: " + std::string(f.converged ? "converged" : "not converged") + " (" +
         f.stop_reason + "), best of " + std::to_string(f.starts) + " starts.\n";
    if (f.range_at_bound)
      s += "RANGE is at its bound of " + format("%g", kMaxRangeOverCutoff) +
           " cutoffs: the variogram still rises at the cutoff (a trend\nleft in the "
           "values, or a range beyond the cutoff).\n";
    if (f.ratio_at_bound)
      s += "RATIO is at its bound of " + format("%g", kMaxRatio) +
           ": no structure across ANGLE within the lags.\n";
    if (f.model.RATIO > 1)
      s += "Minor range RANGE/sqrt(RATIO) = " + format("%.6g", f.model.RANGE / std::sqrt(f.model.RATIO)) +
           " across ANGLE " + format("%.6g", f.model.ANGLE) + ".\n";
  }
  s += "\nVariogram record (NUGGET SILL RANGE ANGLE RATIO):\n" + record_line(a.fit.model);
  return s;
}

std::string table_csv(const Experimental& e) {
  std::string s = "direction,lag,pairs,distance,semivariance\n";
  s += "all,0," + std::to_string(e.zero_pairs) + "," +
       (e.zero_pairs > 0 ? "0," + shortest(e.zero_semivariance) : ",") + "\n";
  auto rows = [&](const DirectionalVariogram& v) {
    for (std::size_t k = 0; k < v.lags.size(); ++k) {
      const Lag& l = v.lags[k];
      s += v.label + "," + std::to_string(k + 1) + "," + std::to_string(l.pairs) + ",";
      s += l.pairs > 0 ? shortest(l.distance) + "," + shortest(l.semivariance) : ",";
      s += "\n";
    }
  };
  rows(e.all);
  for (const DirectionalVariogram& v : e.directions) rows(v);
  return s;
}

}  // namespace dk::vario
