// Keys as DOS key strings: one character, or character 0 followed by the keyboard scan code.
#pragma once

#include <string>

namespace platform::keys {

inline std::string extended(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

inline constexpr int kScanF1 = 59;  // F1-F10 are 59-68
inline constexpr int kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75;
inline constexpr int kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81;
inline constexpr int kScanIns = 82, kScanDel = 83;

// F(1) .. F(10)
inline std::string F(int n) {
  return extended(kScanF1 + n - 1);
}
inline const std::string kEsc = "\x1b";
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline std::string up() {
  return extended(kScanUp);
}
inline std::string down() {
  return extended(kScanDown);
}
inline std::string left() {
  return extended(kScanLeft);
}
inline std::string right() {
  return extended(kScanRight);
}
inline std::string home() {
  return extended(kScanHome);
}
inline std::string end() {
  return extended(kScanEnd);
}
inline std::string pgUp() {
  return extended(kScanPgUp);
}
inline std::string pgDn() {
  return extended(kScanPgDn);
}

// The function-key number 1-10 of a key string, or 0 for any other key.
inline int functionKeyNumber(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    int scan = static_cast<unsigned char>(key[1]);
    if (scan >= kScanF1 && scan < kScanF1 + 10) return scan - kScanF1 + 1;
  }
  return 0;
}

}  // namespace platform::keys
