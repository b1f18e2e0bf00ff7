#include "variogram/picture.h"

#include <cmath>

namespace dk::variogram {
namespace {

plot::VariogramCurve curve(const DirectionalVariogram& v, std::string label) {
  plot::VariogramCurve c;
  c.label = std::move(label);
  for (const Lag& l : v.lags)
    if (l.pairs > 0) c.lags.push_back({l.distance, l.semivariance, l.pairs});
  return c;
}

// The model along a direction, from 0 (NUGGET) to the cutoff.
std::vector<std::pair<double, double>> sampled(const SphericalModel& m, double degrees,
                                               double cutoff) {
  std::vector<std::pair<double, double>> pts;
  const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  for (int i = 0; i <= kModelSamples; ++i) {
    const double h = cutoff * i / kModelSamples;
    pts.emplace_back(h, model_gamma(m, h * c, h * s));
  }
  return pts;
}

}  // namespace

plot::VariogramPicture variogram_picture(const Analysis& a, const std::string& title,
                                         const std::string& record_text) {
  plot::VariogramPicture p;
  p.title = title;
  const double cutoff = a.exp.plan.cutoff;
  plot::VariogramCurve all = curve(a.exp.all, "all");
  // The omnidirectional variogram mixes directions: it gets the model only
  // when the model is the same in every direction.
  if (!a.fitted_directions) all.model = sampled(a.fit.model, 0, cutoff);
  p.curves.push_back(std::move(all));
  for (const DirectionalVariogram& v : a.exp.directions) {
    plot::VariogramCurve c = curve(v, v.label + "\u00b0");
    c.model = sampled(a.fit.model, v.angle, cutoff);
    p.curves.push_back(std::move(c));
  }
  p.map.n = a.exp.map.n;
  p.map.cell = a.exp.map.cell;
  p.map.gamma = a.exp.map.gamma;
  p.model_text = record_text;
  return p;
}

}  // namespace dk::variogram
