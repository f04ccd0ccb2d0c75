# Turns a page's scripts and styles (and markup, when given) into one C++
# source of zero-terminated character arrays, PREFIX_js, PREFIX_css and
# PREFIX_html: each the files given, "|" between them, joined in that order,
# in NAMESPACE. The report's page is the default: page_js and page_css in
# quarlo::report.
#   cmake -DOUTPUT=out.cpp -DJS_FILES="a.js|page.js" -DCSS_FILES="page.css|b.css" -P embed.cmake
#   cmake -DOUTPUT=out.cpp -DPREFIX=play -DNAMESPACE=quarlo::play -DHTML_FILES=play.html ... -P embed.cmake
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

if(NOT PREFIX)
  set(PREFIX page)
endif()
if(NOT NAMESPACE)
  set(NAMESPACE quarlo::report)
endif()
set(text "// Generated at build time from the page's scripts and styles.\nnamespace ${NAMESPACE} {\n")
append_array(${PREFIX}_js "${JS_FILES}")
append_array(${PREFIX}_css "${CSS_FILES}")
if(HTML_FILES)
  append_array(${PREFIX}_html "${HTML_FILES}")
endif()
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
