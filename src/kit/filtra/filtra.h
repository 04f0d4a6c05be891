// FILTRA: the table-driven filter and the concordance, from standard input to standard output.
#pragma once

#include "kit/common/tool.h"

namespace filtra {

extern const kit::ToolInfo kInfo;

// The tool's body: reads the switches and the first argument, then streams standard input.
int runFiltra(const kit::Args& args);

}  // namespace filtra
