// The tinted box that the editor and DOS-exit screens are drawn in, with their text colours.
#pragma once

#include "shell/routines.h"

namespace shell {

// The box in BLUE_FG on LIGHT_CYAN_BG, then RED_FG on LIGHT_CYAN_BG for the texts inside.
inline void openTintedScreen(Session& s) {
  s.colors(s.pal().BLUE_FG, s.pal().LIGHT_CYAN_BG);
  drawTintedBox(s);
  s.colors(s.pal().RED_FG, s.pal().LIGHT_CYAN_BG);
}

}  // namespace shell
