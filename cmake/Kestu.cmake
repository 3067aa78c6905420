# Helpers shared by every folder's CMakeLists.

# kestu_library(NAME DIRS d1 [d2...] [EXCLUDE regex] [DEPS libs...])
# One library per subsystem, made of every .cpp in the named folders. A folder with no
# sources yet gives an interface library, so the rest of the tree builds while it grows.
function(kestu_library name)
  cmake_parse_arguments(K "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(K_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${K_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
endfunction()

# kestu_add_test(NAME n LABELS l... SOURCES s... LIBS l... [ENV VAR=value...] [SERIAL]
#                [LOCK resource])
# A GoogleTest executable; each test case becomes a ctest test with the given labels.
# A block with no sources is skipped, so blocks can stand ready for work to come.
function(kestu_add_test)
  cmake_parse_arguments(K "SERIAL" "NAME;LOCK" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  if(NOT K_SOURCES)
    return()
  endif()
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main)
  if(K_ENV)
    # Run discovery and every test through `cmake -E env`, so a list of several variables
    # reaches the test whole (a test property would split it at its semicolons).
    set_target_properties(${K_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${K_ENV}")
  endif()
  gtest_discover_tests(${K_NAME}
    TEST_PREFIX "${K_NAME}."
    DISCOVERY_TIMEOUT 120
    TEST_LIST ${K_NAME}_TESTS)
  # Labels are set on the discovered tests by a file read after the discovery's own: passed
  # through gtest_discover_tests' PROPERTIES, a list of labels is split and keeps only its first.
  # SERIAL: the tests run with no other test beside them (ones that time a run in wall time,
  # which the load of tests beside them would stretch).
  # LOCK: no two tests that name the same resource run at once (a folder of the build that
  # some tests change and others copy).
  set(serial "")
  if(K_SERIAL)
    set(serial " RUN_SERIAL TRUE")
  endif()
  if(K_LOCK)
    string(APPEND serial " RESOURCE_LOCK ${K_LOCK}")
  endif()
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${K_NAME}_TESTS)\n"
    "  set_tests_properties(\${${K_NAME}_TESTS} PROPERTIES LABELS \"${K_LABELS}\"${serial})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# kestu_add_fuzz(NAME n SOURCES s... LIBS l... [SEEDS seed-writer-sources...])
# A fuzz target. When SEEDS are given they build a program that writes the seed corpus into
# the folder it is given; it runs as a ctest fixture before the target's tests. Every file in
# fuzz/regressions/<n>/ (inputs that once crashed the target) is run once by a test of its
# own, fuzz.<n>.regressions. All its tests carry the label fuzz.
# With KESTU_FUZZ (clang) the target is a libFuzzer program and fuzz.<n> fuzzes it for
# KESTU_FUZZ_SECONDS on the seed corpus. Without it, in a build with tests (g++), the target is
# linked with fuzz/ReplayMain.cpp instead: fuzz.<n>.corpus runs it once on every seed and
# fuzz.<n>.regressions on every regression input, and fuzz.<n> is reported skipped, with the
# reason, since only the clang build can fuzz.
function(kestu_add_fuzz)
  cmake_parse_arguments(K "" "NAME" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT K_SOURCES OR NOT (KESTU_FUZZ OR KESTU_TESTS))
    return()
  endif()
  if(KESTU_FUZZ)
    add_executable(fuzz_${K_NAME} ${K_SOURCES})
    target_link_options(fuzz_${K_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${K_NAME} ${K_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(fuzz_${K_NAME} PRIVATE ${K_LIBS})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${K_NAME})
  if(K_SEEDS)
    add_executable(fuzz_${K_NAME}_seeds ${K_SEEDS})
    target_link_libraries(fuzz_${K_NAME}_seeds PRIVATE ${K_LIBS})
    add_test(NAME fuzz.${K_NAME}.seeds
      COMMAND ${CMAKE_COMMAND} -E env $<TARGET_FILE:fuzz_${K_NAME}_seeds> ${corpus})
    set_tests_properties(fuzz.${K_NAME}.seeds PROPERTIES LABELS fuzz FIXTURES_SETUP seeds_${K_NAME})
  endif()
  file(MAKE_DIRECTORY ${corpus})
  if(KESTU_FUZZ)
    add_test(NAME fuzz.${K_NAME}
      COMMAND $<TARGET_FILE:fuzz_${K_NAME}> -max_total_time=${KESTU_FUZZ_SECONDS}
              -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 ${corpus})
    set_tests_properties(fuzz.${K_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
    if(K_SEEDS)
      set_tests_properties(fuzz.${K_NAME} PROPERTIES FIXTURES_REQUIRED seeds_${K_NAME})
    endif()
  else()
    add_test(NAME fuzz.${K_NAME}
      COMMAND ${CMAKE_COMMAND} -E echo "skipped: fuzzing needs libFuzzer, which only the clang"
              "build has; this build replays the seeds and the regression inputs")
    set_tests_properties(fuzz.${K_NAME} PROPERTIES LABELS fuzz SKIP_REGULAR_EXPRESSION "^skipped: ")
    if(K_SEEDS)
      add_test(NAME fuzz.${K_NAME}.corpus COMMAND $<TARGET_FILE:fuzz_${K_NAME}> ${corpus})
      set_tests_properties(fuzz.${K_NAME}.corpus PROPERTIES
        LABELS fuzz TIMEOUT 300 FIXTURES_REQUIRED seeds_${K_NAME})
    endif()
  endif()
  # The folder is globbed again at every build, so a file added to it is replayed with no
  # list to edit. Given files rather than folders, libFuzzer runs each once and does not fuzz.
  file(GLOB regressions LIST_DIRECTORIES false CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/fuzz/regressions/${K_NAME}/*)
  if(regressions)
    if(KESTU_FUZZ)
      set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts/${K_NAME})
      file(MAKE_DIRECTORY ${artifacts})
      add_test(NAME fuzz.${K_NAME}.regressions
        COMMAND $<TARGET_FILE:fuzz_${K_NAME}> -rss_limit_mb=2048 -timeout=10
                -artifact_prefix=${artifacts}/ ${regressions})
    else()
      add_test(NAME fuzz.${K_NAME}.regressions COMMAND $<TARGET_FILE:fuzz_${K_NAME}> ${regressions})
    endif()
    set_tests_properties(fuzz.${K_NAME}.regressions PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# kestu_add_bench(NAME n SOURCES s... LIBS l...)
function(kestu_add_bench)
  cmake_parse_arguments(K "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT K_SOURCES)
    return()
  endif()
  add_executable(bench_${K_NAME} ${K_SOURCES})
  target_link_libraries(bench_${K_NAME} PRIVATE ${K_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kestu_texts(LIBRARY TABLE)
# The system's own texts of a library: TABLE (a path below the source tree, e.g.
# script/ScriptTexts.txt) holds named UTF-8 texts, and the build writes from it the header of
# their CP932 byte arrays, included as "script/ScriptTexts.h". The header is written before
# any source of the library, or of what links it, compiles; a bad table stops the build.
# The system's python3 (tools/install-deps.sh installs it) before one of a version manager,
# whose shim in PATH would add a second to every run of the generator.
if(NOT DEFINED Python3_ROOT_DIR AND EXISTS /usr/bin/python3)
  set(Python3_ROOT_DIR /usr)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KESTU_ICONV iconv REQUIRED)
function(kestu_texts library table)
  get_filename_component(dir ${table} DIRECTORY)
  get_filename_component(stem ${table} NAME_WE)
  set(header ${CMAKE_BINARY_DIR}/generated/${dir}/${stem}.h)
  set(script ${CMAKE_SOURCE_DIR}/cmake/TextTable.py)
  add_custom_command(OUTPUT ${header}
    COMMAND ${Python3_EXECUTABLE} ${script} ${KESTU_ICONV} ${CMAKE_SOURCE_DIR}/${table} ${header}
    DEPENDS ${CMAKE_SOURCE_DIR}/${table} ${script}
    COMMENT "Writing the CP932 texts of ${table}"
    VERBATIM)
  add_custom_target(${library}_texts DEPENDS ${header})
  add_dependencies(${library} ${library}_texts)
  target_include_directories(${library} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()

# kestu_check_apart(A B)
# Fails the configuration when any program (executable or shared library) links both A and B,
# directly or through the libraries it links. Called once, after every folder is added.
function(kestu_check_apart first second)
  set(targets)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${found})
    list(APPEND dirs ${subdirs})
  endwhile()
  foreach(program ${targets})
    get_target_property(type ${program} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    # The closure of what it links, walked breadth first.
    set(seen)
    get_target_property(queue ${program} LINK_LIBRARIES)
    while(queue)
      list(POP_FRONT queue entry)
      # Generator expressions that only wrap a library: $<LINK_ONLY:x>, $<LINK_LIBRARY:F,x>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" entry "${entry}")
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" entry "${entry}")
      string(REGEX REPLACE "::@.*$" "" entry "${entry}")
      string(REPLACE "," ";" parts "${entry}")
      foreach(lib ${parts})
        if(NOT TARGET ${lib} OR lib IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${lib})
        get_target_property(libType ${lib} TYPE)
        get_target_property(imported ${lib} IMPORTED)
        set(more)
        if(NOT libType STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
          get_target_property(more ${lib} LINK_LIBRARIES)
        endif()
        get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
        foreach(list more interface)
          if(${list})
            list(APPEND queue ${${list}})
          endif()
        endforeach()
      endforeach()
    endwhile()
    if(first IN_LIST seen AND second IN_LIST seen)
      message(FATAL_ERROR "${program} links both ${first} and ${second}: the neutral bodies "
                          "are for programs without the game world")
    endif()
  endforeach()
endfunction()
