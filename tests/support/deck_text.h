// A deck held in memory with the free-format reader over it, and the check
// that reading it ends with a given READ error.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/byte_source.h"
#include "deck/free_format.h"
#include "support/failures.h"

namespace dk::test {

inline const std::string kDeckName = "deck.dat";

struct DeckText {
  StringSource src;
  FreeFormatReader reader;
  explicit DeckText(std::string text) : src(std::move(text)), reader(src, kDeckName) {}
};

// Runs `body` and checks that it ends with READ error `number` on the deck.
template <class F>
void expect_read_error(F body, int number, const std::string& what) {
  SCOPED_TRACE(what);
  const std::optional<RunFailure> f = failure_of(body);
  ASSERT_TRUE(f.has_value()) << "no failure, expected " << number;
  EXPECT_EQ(f->kind, RunFailure::Kind::File);
  EXPECT_EQ(f->number, number);
  EXPECT_EQ(f->op, FileOp::Read);
  EXPECT_EQ(f->file, kDeckName);
}

}  // namespace dk::test
