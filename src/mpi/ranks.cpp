#include "mpi/ranks.h"

#include <memory>
#include <optional>

#include "driver/program.h"
#include "mpi/comm.h"
#include "mpi/deck_relay.h"
#include "mpi/launcher_output.h"
#include "mpi/messages.h"
#include "mpi/share_out.h"

namespace dk::mpi {
namespace {

class DiscardSink final : public ByteSink {
 public:
  void write(std::string_view) override {}
};

// Rank 0: the job's status to every other rank; then whatever they still
// send (blocks computed beyond a failure) is dropped until each has said
// it is done.
void end_job(int ranks, int status) {
  const std::string bytes = encode_status(status);
  for (int r = 1; r < ranks; ++r) send(r, kEnd, bytes);
  for (int done = 0; done < ranks - 1;)
    if (receive(kAnySource, kAnyTag).tag == kBye) ++done;
}

// Another rank whose run is over (or failed before its points): it waits
// for rank 0's end. A block handed to it still is answered with that
// failure, so that rank 0 reports it rather than waiting.
int await_end(const std::optional<RunFailure>& failed) {
  for (;;) {
    const Message m = receive(0, kAnyTag);
    if (m.tag == kEnd) {
      send(0, kBye, {});
      return decode_status(m.bytes);
    }
    if (m.tag == kAssign) {
      const BlockResult r =
          failed_block(decode_assignment(m.bytes).block.first,
                       failed.value_or(failure_of(std::make_exception_ptr(
                           std::runtime_error("a rank handed points after its run had ended")))));
      send(0, kResult, encode(r));
    }
  }
}

}  // namespace

int run_rank0(int argc, char** argv, int ranks) {
  SharedOutPoints points(ranks);
  ProgramHooks hooks;
  hooks.deck_source = [ranks](int fd) { return std::make_unique<DeckSender>(fd, ranks); };
  hooks.runner = &points;
  hooks.stdout_error = follow_launcher_output();
  const int status = run_main(argc, argv, EngineSettings{}, hooks);
  end_job(ranks, status);
  return status;
}

int run_other_rank() {
  DeckReceiver source;
  DiscardSink out, err;
  Report report(out);
  GridFile grid;  // never opened here
  BlockPoints points;
  std::optional<RunFailure> failed;
  try {
    FreeFormatReader deck(source, "");
    run_selected(deck, report, err, grid, EngineSettings{}, points);
  } catch (const JobEnded& end) {
    send(0, kBye, {});
    return end.status;
  } catch (...) {
    // The same deck fails the same way on rank 0, which reports it.
    failed = failure_of(std::current_exception());
  }
  return await_end(failed);
}

}  // namespace dk::mpi
