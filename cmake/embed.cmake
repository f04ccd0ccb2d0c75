# Turns the report page's scripts and styles into one C++ source of
# zero-terminated character arrays, page_js and page_css: each the files
# given, "|" between them, joined in that order.
#   cmake -DOUTPUT=out.cpp -DJS_FILES="a.js|page.js" -DCSS_FILES="page.css|b.css" -P embed.cmake
function(append_array name files)
  string(REPLACE "|" ";" files "${files}")
  set(hex "")
  foreach(file IN LISTS files)
    file(READ "${file}" part HEX)
    string(APPEND hex "${part}0a")
  endforeach()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  set(text "${text}extern const char ${name}[];\nconst char ${name}[] = {\n${bytes}0};\n" PARENT_SCOPE)
endfunction()

set(text "// Generated at build time from the report's scripts and styles.\nnamespace quarlo::report {\n")
append_array(page_js "${JS_FILES}")
append_array(page_css "${CSS_FILES}")
string(APPEND text "}  // namespace quarlo::report\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
