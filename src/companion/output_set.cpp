/*
 * Gathers the outputs of one command so that they are checked against the same inputs and against
 * each other, then committed in a single call.
 */
#include "companion/output_set.h"

#include <optional>

#include "companion/cli.h"
#include "companion/quoting.h"

namespace dk::companion {

OutputSet::OutputSet(const std::vector<std::string>& inputs, std::string refusal,
                     const std::vector<FileIdentity>& open_inputs) {
  auto p = std::make_shared<ProtectedFiles>();
  for (const auto& in : inputs)
    if (const auto id = identity_of(in)) p->files.push_back(*id);
  // Descriptors already open are added by identity, as their names may lead elsewhere by now.
  p->files.insert(p->files.end(), open_inputs.begin(), open_inputs.end());
  p->refusal = std::move(refusal);
  inputs_ = std::move(p);
}

OutputFile& OutputSet::add(std::string path, bool replace, std::string exists_refusal) {
  const auto place = place_of(path);
  for (const auto& other : outputs_) {
    // Equal spellings are caught here even when the directory does not exist and place_of() gives
    // nothing to compare.
    if (other->path() == path)
      throw UsageError(always_quoted_name(path) + " named for two outputs");
    if (place && place == place_of(other->path()))
      throw UsageError(always_quoted_name(other->path()) + " and " + always_quoted_name(path) +
                       " are one file, named for two outputs");
  }
  outputs_.push_back(
      std::make_unique<OutputFile>(std::move(path), replace, std::move(exists_refusal), inputs_));
  // The vector holds pointers, so this reference stays valid when later outputs make it grow.
  return *outputs_.back();
}

void OutputSet::commit() {
  std::vector<OutputFile*> files;
  for (const auto& f : outputs_) files.push_back(f.get());
  commit_outputs(files);
}

}  // namespace dk::companion
