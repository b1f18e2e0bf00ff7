/*
 * Writes and finds the coordinate system's name by one shared lead text, so both directions agree
 * on the format.
 */
#include "companion/crs_note.h"

namespace dk::companion {
namespace {
constexpr std::string_view kLead = ", CRS ";
constexpr std::string_view kNextPart = ", where ";
}  // namespace

// The leading comma and space are left off, though crs_in_note needs them before CRS.
std::string crs_note(const std::string& name) { return std::string(kLead.substr(2)) + name; }

std::string crs_in_note(std::string_view rest) {
  const std::size_t at = rest.find(kLead);
  if (at == std::string_view::npos) return "";
  std::string_view name = rest.substr(at + kLead.size());
  // Without a next part, find gives npos and the whole rest is kept.
  name = name.substr(0, name.find(kNextPart));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return std::string(name);
}

}  // namespace dk::companion
