# The Node.js that builds and tests the page: the one scripts/deps.sh fetched into the build
# folder when the system's was too old for Vite, else the system's.
if(EXISTS ${CMAKE_BINARY_DIR}/node/bin/node)
  set(FERNWICK_NODE ${CMAKE_BINARY_DIR}/node/bin/node)
else()
  find_program(FERNWICK_SYSTEM_NODE node)
  set(FERNWICK_NODE ${FERNWICK_SYSTEM_NODE})
endif()
