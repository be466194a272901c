# cmake -DNM=nm -DMODULE=fernwick-window.so -DEXPORTS=out.list -DIMPORTS=out.ld -P this
#
# The window module links none of the launcher's own libraries: its calls into the launcher's
# code (logging, the command answers, the settings' folders) bind to the program's copies, so
# the process keeps one of each process-wide slot. This reads the module's dynamic symbols and
# writes what the program's link needs for that:
# - EXPORTS, a dynamic list: every launcher symbol the module names, exported by the program;
# - IMPORTS, a linker script: EXTERN of every launcher symbol the module needs and does not
#   define, so that the program's link takes them in or fails at build time, not at dlopen.
execute_process(COMMAND ${NM} -D --format=posix ${MODULE}
                OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(exports "")
set(imports "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) ([A-Za-z]) ")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(kind ${CMAKE_MATCH_2})
  # Only the launcher's own names (namespace fernwick, also inside templates and statics).
  if(NOT name MATCHES "8fernwick")
    continue()
  endif()
  string(APPEND exports "  ${name};\n")
  if(kind STREQUAL "U")
    string(APPEND imports "  ${name}\n")
  endif()
endforeach()
file(WRITE ${EXPORTS}.new "{\n${exports}};\n")
file(WRITE ${IMPORTS}.new "EXTERN(\n${imports})\n")
# Unchanged files keep their time, so that the program is not linked again for nothing.
file(COPY_FILE ${EXPORTS}.new ${EXPORTS} ONLY_IF_DIFFERENT)
file(COPY_FILE ${IMPORTS}.new ${IMPORTS} ONLY_IF_DIFFERENT)
file(REMOVE ${EXPORTS}.new ${IMPORTS}.new)
