// The shared drawing routines: backdrops, frames, boxes and the two press-any-key boxes.
#pragma once

#include "shell/session.h"

namespace shell {

void paintBackdrop(Session& s);
void paintHelpBackdrop(Session& s);
void drawMenuFrame(Session& s);   // rows 11-22, caller's colours
void drawFilesFrame(Session& s);  // rows 13-22, caller's colours
void clearLowerRows(Session& s);  // rows 13-22 blank, caller's colours
void drawDialogBox(Session& s);
void drawTintedBox(Session& s);
void drawSideTab(Session& s);
void drawTreePanel(Session& s);
void waitContinue(Session& s);
void waitContinueTop(Session& s);

// The pieces the boxes are built from, for a screen's own box. A double-line box with its
// corners at columns left and left + inside + 1, in the caller's colours.
void drawDoubleBox(Session& s, int top, int left, int bottom, int inside);
// The shadow a box casts, "▒" in BLACK_FG on BLACK_BG: in column col from row first to row last,
// and a run of runLength from that column on the row below. shadowBelow is the run alone, for a
// box at the left edge of the screen.
void shadow(Session& s, int col, int first, int last, int runLength);
void shadowBelow(Session& s, int row, int col, int runLength);

}  // namespace shell
