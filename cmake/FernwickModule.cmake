# Helpers shared by every area's CMakeLists.txt.

set(FERNWICK_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# g++ 12 takes the frame of a coroutine with an early co_return for a mismatched new/delete
# (fixed in g++ 13); the warning says nothing true about this code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND FERNWICK_WARNINGS -Wno-mismatched-new-delete)
endif()

# Adds every folder below DIR that holds a CMakeLists.txt, in sorted order, and keeps looking
# below it: src/net/ only groups, src/net/http/ is a library. No CMakeLists.txt adds a
# subfolder itself.
function(fernwick_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(path ${dir}/${child})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${path})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${path}/CMakeLists.txt)
        add_subdirectory(${path})
      endif()
      fernwick_add_subdirectories(${path})
    endif()
  endforeach()
endfunction()

# The library name a folder under src/ must carry: src/net/http/ gives net_http (fw_net_http),
# whose code lives in fernwick::net::http.
function(fernwick_folder_library_name out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# fernwick_library(NAME SOURCES ... DEPS ...)
# A static library fw_NAME whose headers are included as "area/part/file.h" from src/. NAME is
# the folder's path below src/ with "_" for "/" (checked), so one folder is one library.
function(fernwick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  fernwick_folder_library_name(expected)
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "The library of ${CMAKE_CURRENT_SOURCE_DIR} is ${expected}, not ${name}: "
                        "one folder, one library, one namespace (docs/layout.md)")
  endif()
  add_library(fw_${name} STATIC ${ARG_SOURCES})
  # The files of one library share their headers and templates; one unit instantiates and
  # optimises each of them once (FERNWICK_UNITY_SOURCES, docs/building.md).
  set_target_properties(fw_${name} PROPERTIES UNITY_BUILD ${FERNWICK_UNITY_SOURCES}
                                              UNITY_BUILD_BATCH_SIZE 8)
  if(FERNWICK_UNITY_SOURCES)
    # In a unit the library's .cpp files are included files, and g++ then takes a coroutine
    # frame or a template instance holding a type of a file's anonymous namespace for a
    # header's type that several units define (-Wsubobject-linkage). Each file is still
    # compiled once; the file-by-file build keeps the warning for real headers.
    target_compile_options(fw_${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(fw_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fw_${name} PRIVATE ${FERNWICK_WARNINGS})
  if(FERNWICK_WERROR)
    target_compile_options(fw_${name} PRIVATE -Werror)
  endif()
  target_link_libraries(fw_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Test sources are compiled eight to a unit (FERNWICK_UNITY_TESTS, docs/building.md): the tests
# of one binary include the same headers and instantiate the same templates, and one unit makes
# each of them once. Names at namespace scope must therefore differ between a binary's files.
function(fernwick_unity_tests target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${FERNWICK_UNITY_TESTS}
                                             UNITY_BUILD_BATCH_SIZE 8)
  if(FERNWICK_UNITY_TESTS)
    # In a unit, g++ takes the files it includes for headers: a coroutine frame made for a type of
    # a file's anonymous namespace (or a test's lambda) draws "has a field whose type uses the
    # anonymous namespace", though the frame is the unit's own as much as the type.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# fernwick_test(NAME SOURCES ... DEPS ... [TIMEOUT seconds] [PROPERTIES key value ...])
# One GoogleTest binary; each test case becomes its own CTest test so that ctest -j runs them
# in parallel, each given TIMEOUT seconds (120 unless named). Tests run with the test's source
# folder as FERNWICK_TEST_DATA. PROPERTIES are set on every test case as well.
function(fernwick_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(FERNWICK_SANITIZE)
    # Instrumented code runs two to three times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  fernwick_unity_tests(${name})
  target_compile_options(${name} PRIVATE ${FERNWICK_WARNINGS})
  # A test binary's own code is compiled at -O1, the code under test and the fakes (which the
  # benchmarks serve from too) at the build type's -O2: the test units spend most of their time
  # optimising gtest's and the tests' templates, which -O1 makes in about two thirds of it.
  if(NOT FERNWICK_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(FERNWICK_SANITIZE)
    # Instrumented, g++ 12 loses track of what std::regex and std::function copies initialise
    # and warns "may be used uninitialized" in the standard headers; the plain build keeps it.
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(FERNWICK_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    FERNWICK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    FERNWICK_SHARED_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# fernwick_launcher_test(NAME SOURCES ... DEPS ... [PROPERTIES ...])
# A test that drives the built launcher as a separate process: FERNWICK_BINARY names it.
function(fernwick_launcher_test name)
  fernwick_test(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE FERNWICK_BINARY="$<TARGET_FILE:fernwick>")
  add_dependencies(${name} fernwick)
endfunction()

# fernwick_preload_library(NAME SOURCE OUTPUT_NAME)
# A library the tests preload into the built launcher (LD_PRELOAD), built into
# build/<OUTPUT_NAME without its "fw-">/lib<OUTPUT_NAME>.so.
function(fernwick_preload_library name source output_name)
  add_library(${name} SHARED ${source})
  string(REGEX REPLACE "^fw-" "" folder ${output_name})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder})
  target_compile_options(${name} PRIVATE ${FERNWICK_WARNINGS})
  if(FERNWICK_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
