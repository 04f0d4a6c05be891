// quarlex: the menu system. Takes over the terminal, runs the menus until F10 and Y, and gives
// the terminal back as it was on every way out.
#include <cstdio>
#include <exception>

#include "app/menus.h"
#include "console/console.h"
#include "platform/real.h"
#include "shell/driver.h"

int main() {
  if (auto problem = platform::terminalProblem()) {
    std::fprintf(stderr, "quarlex: %s\n", problem->c_str());
    return 2;
  }
  try {
    platform::RealPlatform real = platform::openRealPlatform();
    console::Console con(*real.terminal, *real.clock, *real.runner);
    shell::Session session(con);
    app::wireMenus(session);
    try {
      shell::runQuarlex(session);
      con.present();
    } catch (const console::Failure& failure) {
      platform::closeRealPlatform();
      std::fprintf(stderr, "quarlex: stopped by failure %d (%s)\n", failure.number,
                   console::failureText(failure.number).c_str());
      return 1;
    }
    platform::closeRealPlatform();
  } catch (const std::exception& e) {
    platform::closeRealPlatform();
    std::fprintf(stderr, "quarlex: %s\n", e.what());
    return 1;
  }
  return 0;
}
