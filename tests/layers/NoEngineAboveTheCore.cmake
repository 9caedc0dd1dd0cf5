# The windows (src/gui) and the command-line tool (src/cli) reach the tables
# only through the core: a source of theirs that includes an engine header
# ("xbase/...") or calls the engine (d4*, f4*, code4*, t4*, i4*, error4*) makes this
# script fail, naming each file and what it does. Comments are not read.
#   cmake -DROOT=<source folder> [-DSTAMP=<file touched when all is well>] -P NoEngineAboveTheCore.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT (the folder that holds src/) is needed")
endif()
file(GLOB_RECURSE sources "${ROOT}/src/gui/*.cpp" "${ROOT}/src/gui/*.h"
                          "${ROOT}/src/cli/*.cpp" "${ROOT}/src/cli/*.h")
list(SORT sources)
set(found "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX MATCHALL "#[ \t]*include[ \t]*[\"<]xbase/[^\">]*" includes "${text}")
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(d4|f4|code4|t4|i4|error4)[A-Za-z0-9_]+[ \t]*\\(" calls "${text}")
  if(includes OR calls)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    set(what "")
    foreach(hit IN LISTS includes calls)
      string(REGEX REPLACE "^[^#A-Za-z]" "" hit "${hit}")
      string(APPEND what " ${hit}")
    endforeach()
    string(APPEND found "  ${name}:${what}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "The windows and the command-line tool use the engine only through "
                      "the core; these files reach it directly:\n${found}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
