// Whole files, read at once and replaced at once: the platform's, under the
// runner's toolbox names; and the checks that name a file that cannot be
// read or written, and why.
#pragma once
#include <string>

#include "platform/files.h"

namespace quarlo::util {

using quarlo::read_whole_file;
using quarlo::write_all;
using quarlo::write_file_atomic;

// The whole file, or false with "cannot read PATH: REASON" (a directory is
// named as one).
bool read_file(const std::string& path, std::string& text, std::string& error);

// Can path be written: a file there that may be written, or none yet in a
// directory that may be written? False with "cannot write PATH: REASON".
// A directory is named as one; with regular_only, so is anything but a
// plain file (a file that is replaced as a whole, or cut back, must be one).
bool check_output_file(const std::string& path, std::string& error, bool regular_only = false);

}  // namespace quarlo::util
