/*
 * Walks the words once, setting operands aside and stopping at each option. value() moves the same
 * cursor on, so it must be called before the following next_option(), which would otherwise read
 * the value as an operand or option. The words are held by reference and must outlive the scanner.
 */
#include "companion/arguments.h"

#include "companion/cli.h"

namespace dk::companion {

bool ArgumentScanner::next_option() {
  while (next_ < args_.size()) {
    const std::string& a = args_[next_];
    // A lone - is an operand, as is every word after --.
    if (options_ended_ || a.size() < 2 || a[0] != '-') {
      operands_.push_back(a);
      ++next_;
      continue;
    }
    if (a == "--") {
      options_ended_ = true;
      ++next_;
      continue;
    }
    i_ = next_++;
    name_ = a;
    has_inline_value_ = false;
    // Only long options split at the equals sign: --cutoff=5 gives --cutoff and 5, while -o=5
    // stays whole.
    if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name_ = a.substr(0, eq);
      inline_value_ = a.substr(eq + 1);
      has_inline_value_ = true;
    }
    return true;
  }
  return false;
}

void ArgumentScanner::no_value() const {
  if (has_inline_value_) throw UsageError("option '" + name_ + "' doesn't allow an argument");
}

bool ArgumentScanner::help_or_version(bool& help, bool& version) const {
  if (name_ == "--help") flag(help);
  else if (name_ == "--version") flag(version);
  else return false;
  return true;
}

void ArgumentScanner::unrecognized() const {
  if (is_long()) throw UsageError("unrecognized option '" + word() + "'");
  throw UsageError("invalid option -- '" + word().substr(1) + "'");
}

std::string ArgumentScanner::value(bool may_be_empty) {
  std::string v;
  if (has_inline_value_) {
    v = inline_value_;
  } else {
    if (next_ >= args_.size()) throw UsageError("option '" + name_ + "' requires an argument");
    // The next word is taken as it stands, even when it begins with a dash.
    v = args_[next_++];
  }
  if (v.empty() && !may_be_empty)
    throw UsageError("option '" + name_ + "' requires a non-empty argument");
  return v;
}

}  // namespace dk::companion
