# Splits the one manual source into its pages: each page starts at a line
#   .\" page NAME SECTION
# and is written to OUTPUT_DIR/NAME.SECTION with @VERSION@ filled in, and
# the line @RUNNER_SWITCHES@ replaced by the file RUNNER_SWITCHES.
#   cmake -DSOURCE=doc/manual.in -DOUTPUT_DIR=DIR -DVERSION=X.Y.Z -DRUNNER_SWITCHES=FILE -P man-pages.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${SOURCE} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
file(READ ${RUNNER_SWITCHES} switches)
string(REPLACE "@RUNNER_SWITCHES@\n" "${switches}" text "${text}")
# Keep the semicolons and brackets of the text: the list below is split on
# line ends, and a bracket would hold list items together.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "[" "@OPEN@" text "${text}")
string(REPLACE "]" "@CLOSE@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(page "")
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.\\\\\" page ([a-z-]+) ([0-9])$")
    if(page)
      file(WRITE ${OUTPUT_DIR}/${page} "${body}")
    endif()
    set(page "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    set(body "")
  elseif(page)
    string(REPLACE "@SEMICOLON@" ";" line "${line}")
    string(REPLACE "@OPEN@" "[" line "${line}")
    string(REPLACE "@CLOSE@" "]" line "${line}")
    string(APPEND body "${line}\n")
  endif()
endforeach()
if(page)
  file(WRITE ${OUTPUT_DIR}/${page} "${body}")
endif()
