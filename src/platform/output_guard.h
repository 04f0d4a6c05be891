// A filter between a child's output and the terminal emulator: ordinary text and well-formed
// control sequences pass unchanged; what the emulator cannot take safely is defused. A control
// sequence with too many parameters or too long is dropped whole, a C1 control written in
// UTF-8 is dropped, and a string (OSC, DCS, APC, PM, SOS) longer than a bound is closed and the
// rest of it skipped up to its end or the next line feed, so that later output still shows.
// Of DCS strings only the status requests the emulator answers pass, each whole (DCS $ q m, r,
// s, " q" or "\"q"): it reads a DCS from the last write that holds its end and crashes on any
// other request it finds there; it does nothing with other DCS strings.
// Characters beyond ASCII reach the emulator only whole and valid: its decoder would otherwise
// join the bytes around controls and sequences into a C1 control.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class OutputGuard {
 public:
  static constexpr int kMaxParams = 16;        // what the emulator holds for one sequence
  static constexpr int kMaxDigits = 9;         // one parameter's digits
  static constexpr size_t kMaxSequence = 256;  // bytes of one escape or control sequence
  static constexpr size_t kMaxString = 4096;   // payload bytes of one string

  // Appends to out what the emulator may be given for the next bytes of output; a sequence
  // split between calls is held until it is complete.
  void filter(const char* bytes, size_t len, std::string& out);

 private:
  enum class State { Ground, Utf8, Esc, Csi, String, StringC2, StringEsc, Skip, SkipEsc };
  State state_ = State::Ground;
  std::string seq_;  // the escape or control sequence held until its final byte
  int params_ = 1, digits_ = 0;
  bool bad_ = false;  // the held sequence will be dropped
  size_t stringLen_ = 0;
  std::string utf8_;  // a UTF-8 character held until it is complete
  size_t utf8Need_ = 0;
  enum class Dcs { None, Held, Dropped };
  Dcs dcs_ = Dcs::None;  // inside a DCS: held while it may be a status request, or dropped
  std::string dcsHead_;

  void utf8Byte(unsigned char c, std::string& out);
  void escByte(unsigned char c, std::string& out);
  void csiByte(unsigned char c, std::string& out);
  void stringByte(unsigned char c, std::string& out);
  void dcsByte(unsigned char c);
  bool stringPasses(std::string& out);
  void toGround() { state_ = State::Ground, seq_.clear(); }
};

}  // namespace platform
