// SKIVER: splits a file into numbered pieces of at most a given size, in the file's directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/common/tool.h"

namespace skiver {

extern const kit::ToolInfo kInfo;

// The name of piece n, made from the file's name as typed: "A:\TEXTS\NOVEL.TXT" ->
// "A:\TEXTS\NOVEL.3".
std::string pieceName(const std::string& dosName, uint64_t n);

// The piece size: a positive decimal number; throws kit::Failure otherwise.
uint64_t parseSize(const std::string& text);

// Where the pieces go: begin(n) starts piece n, write adds bytes to it, end(n) finishes it.
struct PieceSink {
  std::function<void(uint64_t n)> begin;
  std::function<void(std::string_view bytes)> write;
  std::function<void(uint64_t n)> end;
};

// Cuts the text of fd into pieces of at most `size` bytes; with `atLines` only after a line
// end, except a line longer than a piece, which is cut (between characters where it can be).
// Returns the number of pieces.
uint64_t split(int fd, uint64_t size, bool atLines, const PieceSink& sink,
               size_t blockSize = 1 << 20);

int runSkiver(const kit::Args& args);

}  // namespace skiver
