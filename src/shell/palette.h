// The 30 named colour roles, filled once at start from the monochrome or the colour set.
#pragma once

namespace shell {

struct Palette {
  int BLACK_FG, BLACK_BG, BLUE_FG, BLUE_BG, GREEN_FG, GREEN_BG, CYAN, RED_FG, RED_BG, MAGENTA_FG,
      MAGENTA_BG, BROWN, WHITE_FG, WHITE_BG, GRAY_FG, GRAY_BG, LIGHT_BLUE_FG, LIGHT_BLUE_BG,
      LIGHT_GREEN, LIGHT_CYAN_FG, LIGHT_CYAN_BG, LIGHT_RED, LIGHT_MAGENTA_FG, LIGHT_MAGENTA_BG,
      YELLOW_FG, YELLOW_BG, BLINK_BLUE, BLINK_RED, BLINK_WHITE, BLINK_LIGHT_RED;

  // Foreground values 16-31 blink; background values 8-15 reach the cell as the value minus 8.
  static Palette colour() {
    return {
        .BLACK_FG = 0,
        .BLACK_BG = 0,
        .BLUE_FG = 1,
        .BLUE_BG = 1,
        .GREEN_FG = 2,
        .GREEN_BG = 2,
        .CYAN = 3,
        .RED_FG = 4,
        .RED_BG = 4,
        .MAGENTA_FG = 5,
        .MAGENTA_BG = 5,
        .BROWN = 6,
        .WHITE_FG = 7,
        .WHITE_BG = 7,
        .GRAY_FG = 8,
        .GRAY_BG = 8,
        .LIGHT_BLUE_FG = 9,
        .LIGHT_BLUE_BG = 9,
        .LIGHT_GREEN = 10,
        .LIGHT_CYAN_FG = 11,
        .LIGHT_CYAN_BG = 11,
        .LIGHT_RED = 12,
        .LIGHT_MAGENTA_FG = 13,
        .LIGHT_MAGENTA_BG = 13,
        .YELLOW_FG = 14,
        .YELLOW_BG = 14,
        .BLINK_BLUE = 17,
        .BLINK_RED = 20,
        .BLINK_WHITE = 23,
        .BLINK_LIGHT_RED = 28,
    };
  }
  // Dark text on light grey, except bright YELLOW_FG on black GREEN_BG and a black border.
  static Palette monochrome() {
    return {
        .BLACK_FG = 0,
        .BLACK_BG = 7,
        .BLUE_FG = 0,
        .BLUE_BG = 0,
        .GREEN_FG = 0,
        .GREEN_BG = 0,
        .CYAN = 7,
        .RED_FG = 0,
        .RED_BG = 7,
        .MAGENTA_FG = 0,
        .MAGENTA_BG = 7,
        .BROWN = 7,
        .WHITE_FG = 0,
        .WHITE_BG = 7,
        .GRAY_FG = 0,
        .GRAY_BG = 7,
        .LIGHT_BLUE_FG = 0,
        .LIGHT_BLUE_BG = 7,
        .LIGHT_GREEN = 0,
        .LIGHT_CYAN_FG = 0,
        .LIGHT_CYAN_BG = 7,
        .LIGHT_RED = 0,
        .LIGHT_MAGENTA_FG = 0,
        .LIGHT_MAGENTA_BG = 7,
        .YELLOW_FG = 14,
        .YELLOW_BG = 7,
        .BLINK_BLUE = 16,
        .BLINK_RED = 16,
        .BLINK_WHITE = 0,
        .BLINK_LIGHT_RED = 0,
    };
  }
};

}  // namespace shell
