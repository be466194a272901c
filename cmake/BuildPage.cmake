# Builds the page (ui/) with Vite into OUT and touches STAMP. Run by the build through
# `cmake -P`; it needs ui/node_modules, which scripts/deps.sh installs with `npm ci`, so the
# build itself never reaches the network.
foreach(var UI_DIR OUT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildPage.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS ${UI_DIR}/node_modules/.bin/vite)
  message(FATAL_ERROR
    "The page's packages are missing (${UI_DIR}/node_modules). Run scripts/deps.sh, or "
    "`npm ci` in ui/, before building.")
endif()
find_program(NPM npm REQUIRED)
set(ENV{FERNWICK_PAGE_OUT} ${OUT})
execute_process(
  COMMAND ${NPM} run --silent build
  WORKING_DIRECTORY ${UI_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The page's build failed (${result})")
endif()
file(TOUCH ${STAMP})
