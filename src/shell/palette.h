// The 30 named colour roles, filled once at start from the monochrome or the colour set.
#pragma once

namespace shell {

struct Palette {
  int BLACK_FG, BLACK_BG, BLUE_FG, BLUE_BG, GREEN_FG, GREEN_BG, CYAN, RED_FG, RED_BG, MAGENTA_FG,
      MAGENTA_BG, BROWN, WHITE_FG, WHITE_BG, GRAY_FG, GRAY_BG, LIGHT_BLUE_FG, LIGHT_BLUE_BG,
      LIGHT_GREEN, LIGHT_CYAN_FG, LIGHT_CYAN_BG, LIGHT_RED, LIGHT_MAGENTA_FG, LIGHT_MAGENTA_BG,
      YELLOW_FG, YELLOW_BG, BLINK_BLUE, BLINK_RED, BLINK_WHITE, BLINK_LIGHT_RED;

  static Palette colour() {
    return {0, 0, 1, 1,  2,  2,  3,  4,  4,  5,  5,  6,  7,  7,  8,
            8, 9, 9, 10, 11, 11, 12, 13, 13, 14, 14, 17, 20, 23, 28};
  }
  static Palette monochrome() {
    return {0, 7, 0, 0, 0, 0, 7, 0, 7, 0,  7, 7,  0,  7, 0,
            7, 0, 7, 0, 0, 7, 0, 0, 7, 14, 7, 16, 16, 0, 0};
  }
};

}  // namespace shell
