/*
 * Checks that ColumnLetters writes a count as spreadsheet column letters with no zero digit: 0
 * gives the empty text, 26 gives "Z", 27 gives "AA", and 16384 gives "XFD".
 */
#include "log/column_letters.h"

#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <utility>

namespace orvex {
namespace {

TEST(ColumnLettersTest, CountsInLetters) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},     {1, "A"},     {11, "K"},     {25, "Y"},      {26, "Z"},  {27, "AA"},
      {51, "AY"},  {52, "AZ"},   {53, "BA"},    {78, "BZ"},     {79, "CA"}, {676, "YZ"},
      {702, "ZZ"}, {703, "AAA"}, {1000, "ALL"}, {16384, "XFD"},
  };
  for (const auto& [n, letters] : cases) EXPECT_EQ(ColumnLetters(n), letters) << n;
}

}  // namespace
}  // namespace orvex
