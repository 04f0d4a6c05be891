// A descriptor reading given bytes, for the kit's tests: a memory file, so it is also mappable.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

inline int memFd(const std::string& bytes) {
  int fd = ::memfd_create("text", 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}
