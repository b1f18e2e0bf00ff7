// A command's outputs, which appear together or not at all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "companion/output_file.h"

namespace dk::companion {

// Every output, side files included, is checked against the command's
// inputs and against the set's other outputs by identity (the same device
// and inode; for a name that does not exist yet, the same name in the same
// directory), so "./a.out" and "a.out" are one file. commit() checks every
// final name before the first rename and renames only when every output is
// complete.
class OutputSet {
 public:
  // `inputs` are the files the command reads, by name, and `open_inputs`
  // those it has open, by the identity of their descriptors (a FIFO or a
  // pipe is not opened again); an output that is one of them is refused
  // with "NAME: " and `refusal`.
  OutputSet(const std::vector<std::string>& inputs, std::string refusal,
            const std::vector<FileIdentity>& open_inputs = {});

  // A new output; a UsageError when it names a file that another output of
  // the set names, a ToolFailure when it cannot be written (OutputFile).
  OutputFile& add(std::string path, bool replace, std::string exists_refusal = kFileExists);

  // Finishes the outputs not finished yet (without side files), checks
  // every final name, removes what the outputs displace and moves them all
  // into place. A failure of a rename takes back the files already placed
  // where nothing was before.
  void commit();

 private:
  std::shared_ptr<const ProtectedFiles> inputs_;
  std::vector<std::unique_ptr<OutputFile>> outputs_;
};

}  // namespace dk::companion
