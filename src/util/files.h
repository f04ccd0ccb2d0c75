// Whole files, read at once and replaced at once: the platform's, under the
// runner's toolbox names.
#pragma once
#include "platform/files.h"

namespace quarlo::util {

using quarlo::read_whole_file;
using quarlo::write_all;
using quarlo::write_file_atomic;

}  // namespace quarlo::util
