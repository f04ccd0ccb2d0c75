# Turns the report page's script and styles into one C++ source of
# zero-terminated character arrays, page_js and page_css.
#   cmake -DOUTPUT=out.cpp -DJS_FILE=page.js -DCSS_FILE=page.css -P embed.cmake
function(append_array name file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  set(text "${text}extern const char ${name}[];\nconst char ${name}[] = {\n${bytes}0};\n" PARENT_SCOPE)
endfunction()

set(text "// Generated at build time from the report's page.js and page.css.\nnamespace quarlo::report {\n")
append_array(page_js "${JS_FILE}")
append_array(page_css "${CSS_FILE}")
string(APPEND text "}  // namespace quarlo::report\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
