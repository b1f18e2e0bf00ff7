// The origin note on a deck's first line: written, and found again only
// where it stands as written.
#include <gtest/gtest.h>

#include "companion/origin_note.h"

namespace dk::companion {
namespace {

TEST(OriginNote, ReadsBackWhatItWrites) {
  for (const Origin o : {Origin{500000, 5000000}, Origin{-123.25, 0.1}, Origin{1e-7, 4e15}}) {
    const std::string note = origin_note(o);
    EXPECT_EQ(note.find('e'), std::string::npos) << note;  // plain digits
    const auto back = origin_in_note("    grid estimation; " + note + " (relative)");
    ASSERT_TRUE(back) << note;
    EXPECT_EQ(back->x, o.x);
    EXPECT_EQ(back->y, o.y);
  }
  EXPECT_EQ(origin_note({500000, 5000000}), "origin 500000 5000000");
}

TEST(OriginNote, OnlyTheWordWithTwoNumbersCounts) {
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"", false},
      {"origin 1", false},
      {"origin one two", false},
      {"borigin 1 2", false},
      {"IOPT: the origin of the grid", false},
      {"origin 1 2", true},
      {"a; origin 1 2", true},
      {"the origin of it; origin 1 2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_in_note(c.text).has_value(), c.found) << c.text;
}

}  // namespace
}  // namespace dk::companion
