/*
 * Runs one command from options to report text: load the deck, register the outputs, analyse,
 * build the contents of the outputs in memory, then write and commit them together. Drawing the
 * picture and rewriting the deck can throw, so both come before the first write. The text is
 * returned only after the commit, so the caller gets no report when an output failed.
 */
#include "variogram/command.h"

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/output_set.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "companion/whole_file.h"
#include "plot/variogram_plots.h"
#include "variogram/analysis.h"
#include "variogram/deck_rewrite.h"
#include "variogram/picture.h"
#include "variogram/report.h"

namespace dk::variogram {
namespace {

using companion::OutputFile;
using companion::ToolFailure;

// The outputs asked for, refused before any work when they would replace the
// deck, name one file twice, or (--deck-out, whatever --force says) replace
// any file.
struct Outputs {
  companion::OutputSet set;
  // Each points into the set, or is null where that output was not asked for; the null test
  // decides below what is built and written.
  OutputFile *table = nullptr, *png = nullptr, *deck_out = nullptr;

  explicit Outputs(const Options& opt) : set({opt.deck}, "is the deck itself") {
    if (!opt.table.empty()) table = &set.add(opt.table, opt.force);
    if (!opt.png.empty()) png = &set.add(opt.png, opt.force);
    if (!opt.deck_out.empty())
      deck_out = &set.add(opt.deck_out, false, "file exists (--deck-out never replaces a file)");
  }
};

}  // namespace

std::string run_command(const Options& opt) {
  const companion::DeckContents deck = companion::load_deck(opt.deck);
  Outputs outputs(opt);
  const Analysis a = analyse(deck, opt, outputs.png != nullptr);
  const std::string record = record_text(a.kept.vg);
  const std::string text =
      opt.record_only ? record : report_text(a, companion::quoted_name(deck.path));

  std::string png_bytes, new_deck;
  if (outputs.png) {
    // The kept model over the lags shown where it is of their drift order,
    // else the fit to them, and the label says which.
    Analysis shown = a;
    std::string text;
    if (a.kept.ISTAT == a.ISTAT) {
      const VariogramRecord& k = a.kept.vg;
      // Only the copy is changed, since the deck rewrite below still reads the analysis itself.
      shown.fit.model = {k.NUGGET, k.SILL, k.RANGE, k.ANGLE, k.RATIO};
      shown.fitted_directions = k.RATIO != 1.0f;
      text = record.substr(0, record.size() - 1);
      // SILL includes the nugget, so NUGGET 2 with SILL 2 leaves nothing for the structured part.
      if (k.NUGGET == k.SILL) text += " (pure nugget)";
    } else {
      const std::string fit = record_line(a.fit.model);
      text = fit.substr(0, fit.size() - 1) + " (ISTAT " + std::to_string(a.ISTAT) +
             "; kept: ISTAT " + std::to_string(a.kept.ISTAT) + ")";
    }
    try {
      png_bytes = plot::render_variogram_png(
          variogram_picture(shown, companion::file_name(opt.deck), text));
    } catch (const std::runtime_error& e) {
      // Rethrown as the tool's own failure so that the message names the picture asked for.
      throw ToolFailure(companion::quoted_name(opt.png) + ": " + e.what());
    }
  }
  if (outputs.deck_out) {
    const std::string deck_bytes = companion::read_whole_file(opt.deck);
    const std::string deck_name = companion::quoted_name(opt.deck);
    const std::string search = search_line(a.kept.NCLOSE, a.kept.RADIUS);
    // The order is passed on only where it changes: deck 1 and kept 2 gives "2", unless the drift
    // is to be kept.
    const bool new_istat = !opt.keep_drift && a.kept.ISTAT != deck.sp.ISTAT;
    new_deck = rewrite_records(deck_bytes, deck_name, record.substr(0, record.size() - 1),
                               opt.keep_search ? "" : search.substr(0, search.size() - 1),
                               new_istat ? std::to_string(a.kept.ISTAT) : "");
  }
  if (outputs.table) outputs.table->write(table_csv(a.exp));
  if (outputs.png) outputs.png->write(png_bytes);
  if (outputs.deck_out) outputs.deck_out->write(new_deck);
  outputs.set.commit();
  return text;
}

}  // namespace dk::variogram
