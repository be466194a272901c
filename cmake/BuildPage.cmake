# Builds the page (ui/) with Vite into OUT and touches STAMP. Run by the build through
# `cmake -P`; it needs ui/node_modules, which scripts/deps.sh installs with `npm ci`, so the
# build itself never reaches the network.
foreach(var UI_DIR OUT STAMP NODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildPage.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS ${UI_DIR}/node_modules/.bin/vite)
  message(FATAL_ERROR
    "The page's packages are missing (${UI_DIR}/node_modules). Run scripts/deps.sh, or "
    "`npm ci` in ui/, before building.")
endif()
if(NOT NODE)
  message(FATAL_ERROR "Node.js is missing: run scripts/deps.sh")
endif()
# The steps of `npm run build`, run by the chosen Node.js itself (npm would run the first
# `node` on the search path, which may be too old).
set(ENV{FERNWICK_PAGE_OUT} ${OUT})
foreach(step "node_modules/typescript/bin/tsc;-p;tsconfig.json;--noEmit"
             "node_modules/vite/bin/vite.js;build;--logLevel;warn")
  execute_process(
    COMMAND ${NODE} ${step}
    WORKING_DIRECTORY ${UI_DIR}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The page's build failed (${result})")
  endif()
endforeach()
file(TOUCH ${STAMP})
