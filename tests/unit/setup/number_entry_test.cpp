#include "setup/number_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tac {
namespace {

struct EntryCase {
  std::string entry;
  std::optional<int16_t> value;
};

TEST(ReadEntryNumber, ReadsRoundsAndRefuses) {
  const EntryCase cases[] = {
      {"", 0},
      {"   ", 0},
      {"5", 5},
      {"  -5  ", -5},
      {"+7", 7},
      {"0", 0},
      {"007", 7},
      {"2.5", 2},  // half way goes to the even neighbour
      {"3.5", 4},
      {"-2.5", -2},
      {"2.6", 3},
      {".5", 0},
      {"4.", 4},
      {"1E2", 100},
      {"1e+2", 100},
      {"1d2", 100},
      {"1.5E1", 15},
      {"25E-1", 2},
      {"1E-400", 0},
      {"32767", 32767},
      {"32767.4", 32767},
      {"-32768", -32768},
      {"-32768.5", -32768},
      {"32768", std::nullopt},
      {"32767.5", std::nullopt},
      {"-32769", std::nullopt},
      {"1E5", std::nullopt},
      {"1E400", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"12A", std::nullopt},
      {"1,2", std::nullopt},
      {"\"5\"", std::nullopt},
      {"5 5", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"E2", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(ReadEntryNumber(c.entry), c.value) << "entry \"" << c.entry << "\"";
  }
}

}  // namespace
}  // namespace tac
