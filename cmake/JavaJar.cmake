# fernwick_java_jar(<target> JAR <path> SOURCES <file>... [MAIN_CLASS <class>])
# Compiles the Java sources with the JDK's javac (release 17) and packs the classes into <path>
# with jar; the custom target <target> builds it. For the small Java programs the tests run.
function(fernwick_java_jar target)
  cmake_parse_arguments(ARG "" "JAR;MAIN_CLASS" "SOURCES" ${ARGN})
  find_package(Java 17 REQUIRED COMPONENTS Development)
  get_filename_component(jar_dir ${ARG_JAR} DIRECTORY)
  set(classes ${jar_dir}/${target}-classes)
  set(entry_point)
  if(ARG_MAIN_CLASS)
    set(entry_point --main-class ${ARG_MAIN_CLASS})
  endif()
  add_custom_command(
    OUTPUT ${ARG_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -d ${classes} ${ARG_SOURCES}
    COMMAND ${Java_JAR_EXECUTABLE} --create --file ${ARG_JAR} ${entry_point} -C ${classes} .
    DEPENDS ${ARG_SOURCES}
    COMMENT "Building ${target}")
  add_custom_target(${target} DEPENDS ${ARG_JAR})
endfunction()
