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

}  // namespace shell
