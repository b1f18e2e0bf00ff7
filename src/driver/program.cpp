#include "driver/program.h"

#include <new>
#include <optional>
#include <unistd.h>

#include "deck/deck.h"
#include "base/failure.h"
#include "deck/free_format.h"
#include "deck/readers.h"
#include "base/fd_sink.h"
#include "base/standard_streams.h"
#include "report/grid_file.h"
#include "report/report.h"
#include "runs/cross_validation.h"
#include "runs/grid_run.h"
#include "runs/run_context.h"

namespace dk {
namespace {

// One answer line from standard input without its line end; nullopt when the
// input is exhausted before any character of a line.
std::optional<std::string> read_answer(ByteSource& in) {
  std::string line;
  char c;
  bool any = false;
  for (;;) {
    const long got = in.read(&c, 1);
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The deck name from the argument or, failing that, from the prompt, asked
// again while the answer is blank.
std::string obtain_deck_name(const std::vector<std::string>& args, ProgramIo& io) {
  if (!args.empty()) {
    std::string name = deck_name_from_argument(args[0]);
    if (!name.empty()) return name;
  }
  for (;;) {
    io.out.write(kPrompt);
    io.out.flush();
    const std::optional<std::string> answer = read_answer(io.in);
    if (!answer) fail_refuse("no deck name given: standard input ended at the file-name prompt");
    std::string name = deck_name_from_argument(*answer);
    if (!name.empty()) return name;
  }
}

// The files that stay open to the end of the program.
struct OpenFiles {
  int deck_fd = -1;
  GridFile grid;

  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() { close_deck(); }

  void close_deck() {
    if (deck_fd >= 0) ::close(deck_fd);
    deck_fd = -1;
  }
};

// Failure exit: files closed, the open report line ended, then the report.
int failure_exit(const RunFailure& failure, Report& report, OpenFiles& files, ProgramIo& io) {
  files.grid.close_quietly();
  files.close_deck();
  try {
    if (report.any_record_written()) io.out.write("\r\n");
    io.out.flush();
  } catch (...) {
    // Standard output is gone; the report below still goes out.
  }
  try {
    io.err.write(failure.report());
    io.err.flush();
  } catch (...) {
  }
  return failure.exit_status();
}

// The run's own steps between the deck's reads: GRID.OUT opened as soon as
// IOPT selects a grid, so that its failure comes before any later read's;
// the neighbour limit checked before the grid record or the data.
class RunSteps final : public DeckTrace {
 public:
  RunSteps(const std::int32_t& IOPT, PointRunner& runner, GridFile& grid)
      : IOPT_(IOPT), runner_(runner), grid_(grid) {}
  void took(DeckRecord record, FreeFormatReader::Span) override {
    if (record == DeckRecord::Iopt && IOPT_ == kGridEstimation) runner_.open_grid(grid_);
  }
  void parameters_set(const SearchParams& sp) override { check_nclose_limit(sp); }

 private:
  const std::int32_t& IOPT_;
  PointRunner& runner_;
  GridFile& grid_;
};

RunFailure refusal(std::string message) {
  RunFailure f;
  f.kind = RunFailure::Kind::Refusal;
  f.message = std::move(message);
  return f;
}

}  // namespace

void run_selected(FreeFormatReader& deck, Report& report, ByteSink& warnings, GridFile& grid,
                  const EngineSettings& engine, PointRunner& runner) {
  std::int32_t IOPT = 0;
  SearchParams sp;
  GridRecord rec;
  SharedState shared;
  RunSteps steps(IOPT, runner, grid);
  read_deck(deck, {IOPT, shared.vg_as_read, sp, rec, shared.holder, shared.data, shared.maxima},
            steps);
  RunContext ctx{report, warnings, grid, shared, engine};
  if (IOPT == kCrossValidation) cross_validation_run(ctx, runner, sp);
  else if (IOPT == kGridEstimation) grid_run(ctx, runner, sp, rec);
}

RunFailure failure_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const RunFailure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    // A deck too large for this machine's memory ends like any failure.
    return refusal("not enough memory for this deck");
  } catch (const std::exception& x) {
    // Nothing else is expected here; if it comes, it still ends the program
    // through the failure exit, never through std::terminate.
    return refusal(std::string("unexpected failure: ") + x.what());
  } catch (...) {
    return refusal("unexpected failure");
  }
}

int run_program(const std::vector<std::string>& args, ProgramIo& io, const EngineSettings& engine,
                const ProgramHooks& hooks) {
  Report report(io.out);
  OpenFiles files;
  try {
    const std::string name = obtain_deck_name(args, io);
    files.deck_fd = open_deck(name);
    FdSource fd_source(files.deck_fd);
    std::unique_ptr<ByteSource> hooked;
    if (hooks.deck_source) hooked = hooks.deck_source(files.deck_fd);
    FreeFormatReader deck(hooked ? *hooked : static_cast<ByteSource&>(fd_source), name);
    LocalPointRunner local;
    run_selected(deck, report, io.err, files.grid, engine, hooks.runner ? *hooks.runner : local);

    // Normal stop. Line ends come before lines, so the report's last line
    // is still open: end it, then the stop message; closing the report
    // channel ends one more line after any report.
    if (report.any_record_written()) io.out.write("\r\n");
    io.out.write(kStopMessage);
    files.grid.close();
    files.close_deck();
    if (report.any_record_written()) io.out.write("\r\n");
    io.out.flush();
    io.err.flush();
    return 0;
  } catch (...) {
    return failure_exit(failure_of(std::current_exception()), report, files, io);
  }
}

int run_main(int argc, char** argv, const EngineSettings& engine, const ProgramHooks& hooks) {
  // Before any file is opened: a file opened on a closed standard
  // descriptor would receive that stream (the report appended to the deck).
  int out_error = secure_standard_streams();
  if (out_error == 0) out_error = hooks.stdout_error;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  FdSource in(0);
  FdSink out(1);
  FdSink err(2);
  if (out_error != 0) {
    // The failure the first write of the report would meet, before it.
    const RunFailure failure = stream_write_failure(1, out_error);
    try {
      err.write(failure.report());
      err.flush();
    } catch (...) {
    }
    return failure.exit_status();
  }
  ProgramIo io{in, out, err};
  return run_program(args, io, engine, hooks);
}

}  // namespace dk
