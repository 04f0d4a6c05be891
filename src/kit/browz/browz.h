// BROWZ's program: opening the named file and running the pager on the terminal.
#pragma once

#include <memory>
#include <string>

#include "kit/browz/pager.h"

namespace browz {

// Opens a file named the DOS way as a document; throws kit::Failure when it cannot.
std::shared_ptr<Document> openDocument(const std::string& dosName);

int main(int argc, char** argv);

}  // namespace browz
