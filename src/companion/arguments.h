// Reading a companion's command line the GNU way: options anywhere before
// "--", long options with "--name=value" or "--name value", operands kept
// in order. What each option means is the command's business.
#pragma once

#include <string>
#include <vector>

namespace dk::companion {

class ArgumentScanner {
 public:
  explicit ArgumentScanner(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next option, collecting the operands on the way; false
  // when the words are used up.
  bool next_option();

  // The option as named ("--cutoff" of "--cutoff=5", "-of"), and the whole
  // word as given.
  const std::string& name() const { return name_; }
  const std::string& word() const { return args_[i_]; }
  bool is_long() const { return name_.rfind("--", 0) == 0; }

  // For an option without a value: a UsageError if one came with "=".
  void no_value() const;
  // Such an option, setting `f`.
  void flag(bool& f) const {
    no_value();
    f = true;
  }
  // --help and --version, which every companion takes: sets the flag of the
  // one given and returns true; false for any other option.
  bool help_or_version(bool& help, bool& version) const;
  // For an option the command does not take: the usage error, "unrecognized
  // option '--name'" or "invalid option -- 'x'" for a short one.
  [[noreturn]] void unrecognized() const;
  // The option's value: after "=", else the next word (a UsageError when
  // there is none). An empty value is refused when `may_be_empty` is false.
  std::string value(bool may_be_empty = false);
  // The word after the current option and its values, or null; for options
  // that take an optional further value.
  const std::string* peek() const {
    return !has_inline_value_ && next_ < args_.size() ? &args_[next_] : nullptr;
  }

  // The operands, once next_option() has returned false.
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;  // the word after the current option (and its value)
  std::size_t i_ = 0;     // the current option's word
  bool options_ended_ = false;
  std::string name_, inline_value_;
  bool has_inline_value_ = false;
  std::vector<std::string> operands_;
};

}  // namespace dk::companion
