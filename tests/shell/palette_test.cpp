// Every colour role of both sets against the table of colours, role by role, so a swapped or
// forgotten role shows by name.
#include <gtest/gtest.h>

#include <set>

#include "shell/palette.h"

namespace {

using shell::Palette;

struct Role {
  const char* name;
  int Palette::*role;
  int mono, colour;
};

#define ROLE(name, mono, colour) \
  { #name, &Palette::name, mono, colour }
const Role kRoles[] = {
    ROLE(BLACK_FG, 0, 0),
    ROLE(BLACK_BG, 7, 0),
    ROLE(BLUE_FG, 0, 1),
    ROLE(BLUE_BG, 0, 1),
    ROLE(GREEN_FG, 0, 2),
    ROLE(GREEN_BG, 0, 2),
    ROLE(CYAN, 7, 3),
    ROLE(RED_FG, 0, 4),
    ROLE(RED_BG, 7, 4),
    ROLE(MAGENTA_FG, 0, 5),
    ROLE(MAGENTA_BG, 7, 5),
    ROLE(BROWN, 7, 6),
    ROLE(WHITE_FG, 0, 7),
    ROLE(WHITE_BG, 7, 7),
    ROLE(GRAY_FG, 0, 8),
    ROLE(GRAY_BG, 7, 8),
    ROLE(LIGHT_BLUE_FG, 0, 9),
    ROLE(LIGHT_BLUE_BG, 7, 9),
    ROLE(LIGHT_GREEN, 0, 10),
    ROLE(LIGHT_CYAN_FG, 0, 11),
    ROLE(LIGHT_CYAN_BG, 7, 11),
    ROLE(LIGHT_RED, 0, 12),
    ROLE(LIGHT_MAGENTA_FG, 0, 13),
    ROLE(LIGHT_MAGENTA_BG, 7, 13),
    ROLE(YELLOW_FG, 14, 14),
    ROLE(YELLOW_BG, 7, 14),
    ROLE(BLINK_BLUE, 16, 17),
    ROLE(BLINK_RED, 16, 20),
    ROLE(BLINK_WHITE, 0, 23),
    ROLE(BLINK_LIGHT_RED, 0, 28),
};
#undef ROLE

TEST(Palette, EveryRoleOfBothSetsIsTheTablesColour) {
  // The table names every role once, and the palette has no role the table lacks.
  static_assert(sizeof(Palette) == std::size(kRoles) * sizeof(int));
  const Palette mono = Palette::monochrome(), colour = Palette::colour();
  std::set<const int*> seen;
  for (const Role& r : kRoles) {
    EXPECT_TRUE(seen.insert(&(mono.*r.role)).second) << r.name << " is in the table twice";
    EXPECT_EQ(mono.*r.role, r.mono) << "monochrome " << r.name;
    EXPECT_EQ(colour.*r.role, r.colour) << "colour " << r.name;
  }
}

}  // namespace
