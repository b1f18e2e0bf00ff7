#include "variogram/command.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/output_file.h"
#include "plot/variogram_plots.h"
#include "variogram/analysis.h"
#include "variogram/compare.h"
#include "variogram/deck_rewrite.h"
#include "variogram/picture.h"
#include "variogram/report.h"

namespace dk::vario {
namespace {

using tool::OutputFile;
using tool::ToolFailure;
using tool::UsageError;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string read_whole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  if (!f && !f.eof()) throw ToolFailure(path + ": cannot read the deck again");
  return s.str();
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The outputs asked for, refused before any work when they would replace the
// deck, name one file twice, or (--deck-out, whatever --force says) replace
// any file.
struct Outputs {
  std::unique_ptr<OutputFile> table, png, deck_out;

  Outputs(const Options& opt) {
    struct stat deck_st {};
    const bool deck_known = ::stat(opt.deck.c_str(), &deck_st) == 0;
    const std::string* names[] = {&opt.table, &opt.png, &opt.deck_out};
    for (int i = 0; i < 3; ++i) {
      if (names[i]->empty()) continue;
      for (int j = 0; j < i; ++j)
        if (*names[j] == *names[i]) throw UsageError("'" + *names[i] + "' named for two outputs");
      struct stat st {};
      if (::lstat(names[i]->c_str(), &st) == 0 || ::stat(names[i]->c_str(), &st) == 0) {
        if (deck_known && ::stat(names[i]->c_str(), &st) == 0 && same_file(st, deck_st))
          throw ToolFailure(*names[i] + ": is the deck itself");
        if (names[i] == &opt.deck_out)
          throw ToolFailure(*names[i] + ": file exists (--deck-out never replaces a file)");
      }
    }
    if (!opt.table.empty()) table = std::make_unique<OutputFile>(opt.table, opt.force);
    if (!opt.png.empty()) png = std::make_unique<OutputFile>(opt.png, opt.force);
    if (!opt.deck_out.empty()) deck_out = std::make_unique<OutputFile>(opt.deck_out, false);
  }
};

}  // namespace

std::string run_command(const Options& opt) {
  const tool::DeckContents deck = tool::load_deck(opt.deck);
  Outputs outputs(opt);
  const Analysis a = analyse(deck, opt, outputs.png != nullptr);
  const std::string record = record_line(a.fit.model);
  const std::string text = opt.record_only ? record : report_with_comparison(a, deck, opt);

  std::string png_bytes, new_deck;
  if (outputs.png) {
    std::string text = record.substr(0, record.size() - 1);
    if (a.fit.pure_nugget) text += " (pure nugget)";
    try {
      png_bytes = plot::render_variogram_png(variogram_picture(a, base_name(opt.deck), text));
    } catch (const std::runtime_error& e) {
      throw ToolFailure(opt.png + ": " + e.what());
    }
  }
  if (outputs.deck_out) {
    const std::string search = search_line(a.search.NCLOSE, a.search.RADIUS);
    new_deck = opt.keep_search
                   ? rewrite_variogram_record(read_whole(opt.deck), opt.deck,
                                              record.substr(0, record.size() - 1))
                   : rewrite_model_records(read_whole(opt.deck), opt.deck,
                                           record.substr(0, record.size() - 1),
                                           search.substr(0, search.size() - 1));
  }
  if (outputs.table) outputs.table->write(table_csv(a.exp));
  if (outputs.png) outputs.png->write(png_bytes);
  if (outputs.deck_out) outputs.deck_out->write(new_deck);
  for (OutputFile* f : {outputs.table.get(), outputs.png.get(), outputs.deck_out.get()})
    if (f) f->commit();
  return text;
}

}  // namespace dk::vario
