# Turns the default network's weights file into a C++ source holding its
# bytes, quarlo::nnue_default_data and quarlo::nnue_default_size.
#   cmake -DINPUT=net/default.nnue -DOUTPUT=out.cpp -P embed_net.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
set(text "// Generated at build time from the default network's weights file.\n#include <cstddef>\n#include <cstdint>\nnamespace quarlo {\nextern const uint8_t nnue_default_data[];\nextern const size_t nnue_default_size;\nalignas(64) const uint8_t nnue_default_data[] = {\n${bytes}};\nconst size_t nnue_default_size = ${size};\n}  // namespace quarlo\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
