#include "sweeper/telegram_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tac {
namespace {

TEST(ReadLeadingNumber, StopsAtTheFirstCharacterThatDoesNotFit) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"12", 12},   {"345", 345}, {"012", 12},    {"0", 0},     {"12A", 12}, {"1E2", 100},
      {"1e2", 100}, {"1D2", 100}, {"1d3", 1000},  {"-5", -5},   {"+7", 7},   {"GUEST", 0},
      {"", 0},      {"-", 0},     {"+", 0},       {".", 0},     {"E2", 0},   {"2.5", 2.5},
      {".5", 0.5},  {"7.", 7},    {"1.5E1", 15},  {"3E", 3},    {"3EX", 3},  {"3E-2", 3},
      {"3E+2", 3},  {"12 3", 12}, {"1E2E3", 100}, {"--5", 0},   {"4-4", 4},  {"0x1F", 0},
      {"inf", 0},   {"nan", 0},   {"1,5", 1},     {"99E0", 99}, {"5D", 5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
  EXPECT_TRUE(std::isinf(ReadLeadingNumber("9E999")));
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("9E99"), 9e99);
}

TEST(BaseName, PartBeforeTheFirstDot) {
  EXPECT_EQ(BaseName("12.BBS"), "12");
  EXPECT_EQ(BaseName("3.X.BBS"), "3");
  EXPECT_EQ(BaseName(".BBS"), "");
  EXPECT_EQ(BaseName("NODOT"), "NODOT");
}

TEST(IsTelegramBase, UserNumbersOnly) {
  struct Case {
    std::string base;
    bool telegram;
  };
  const Case cases[] = {
      {"12", true},           {"345", true},         {"7", true},
      {"1234", true},         {"2147483647", true},  {"1E2", true},
      {"1D2", true},          {"GUEST", false},      {"012", false},
      {"0", false},           {"00", false},         {"12A", false},
      {"-5", false},          {"+7", false},         {"9E99", false},
      {"9E999", false},       {"2147483648", false}, {"-2147483648", false},
      {"99999999999", false}, {"", false},           {"1E", false},
      {"5E0", false},         {"1E10", false},       {"2E9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTelegramBase(c.base), c.telegram) << "base \"" << c.base << "\"";
  }
}

}  // namespace
}  // namespace tac
