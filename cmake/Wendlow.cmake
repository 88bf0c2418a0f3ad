# Helpers shared by the kits, their tests, the fuzzers and the benchmarks.

set(WENDLOW_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(WENDLOW_TEST_TIMEOUT 300)

# wendlow_expose_folder(<target> <name> <folder>)
# The target's consumers, and only they, include the folder's headers as <name>/Header.h: the
# target's include folder in the build holds one link, <name>, to the folder. A header of another
# folder is always included so; the folder's own files may also include its headers by bare name
# (the kits do, the application's areas name their folder as their consumers do).
function(wendlow_expose_folder target name folder)
  set(dir ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${dir})
  file(REMOVE ${dir}/${name})
  file(CREATE_LINK ${folder} ${dir}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# wendlow_add_kit(<Kit> [LIBS <targets>...])
# One static library "Wendlow<Kit>" from every source file of the calling folder
# (subfolders included). Consumers include its headers as <Kit>/Header.h.
function(wendlow_add_kit kit)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(Wendlow${kit} STATIC ${sources})
  wendlow_expose_folder(Wendlow${kit} ${kit} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(Wendlow${kit} PUBLIC ${ARG_LIBS})
  set_target_properties(Wendlow${kit} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(WENDLOW_FUZZ)
    # The fuzz build compiles only what its fuzzers link, instrumented, so that the fuzzers see
    # which paths of the kits an input reaches and the sanitizers watch them.
    set_target_properties(Wendlow${kit} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_compile_options(Wendlow${kit} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# wendlow_add_tests(<label> LIBS <targets>... [X11 <tst_name>...])
# One Qt Test executable per tst_*.cpp of the calling folder; the other .cpp files of the
# folder are shared by that folder's tests. Tests run on the offscreen platform unless
# named under X11 (they then need scripts/desktop-session).
function(wendlow_add_tests label)
  if(WENDLOW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;X11" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER support EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  if(support)
    add_library(${label}TestSupport STATIC ${support})
    target_include_directories(${label}TestSupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${label}TestSupport PUBLIC ${ARG_LIBS} WendlowTestSupport Qt6::Test)
    target_compile_definitions(${label}TestSupport PRIVATE WENDLOW_SOURCE_DIR="${WENDLOW_ROOT}")
    set(extra ${label}TestSupport)
  endif()
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${label}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${extra} WendlowTestSupport Qt6::Test)
    target_compile_definitions(${target} PRIVATE
      WENDLOW_SOURCE_DIR="${WENDLOW_ROOT}" WENDLOW_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    # A suite whose every test function skipped (or whose initTestCase did) and which exited 0
    # ran nothing: run-suite tells CTest so by its exit status, from the suite's own totals, and
    # CTest reports it as skipped, not passed. Any other exit status is the suite's own (but a
    # 77 of its own, which reads as a failure).
    add_test(NAME ${label}.${name} COMMAND ${WENDLOW_ROOT}/cmake/run-suite $<TARGET_FILE:${target}>)
    set_tests_properties(${label}.${name} PROPERTIES
      LABELS ${label} TIMEOUT ${WENDLOW_TEST_TIMEOUT}
      ENVIRONMENT "WENDLOW_SOURCE_DIR=${WENDLOW_ROOT}"
      SKIP_RETURN_CODE 77)
    if(name IN_LIST ARG_X11)
      # Tests on the shared desktop take turns: focus, the pointer and the clipboard are one.
      set_property(TEST ${label}.${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=xcb)
      set_property(TEST ${label}.${name} PROPERTY RESOURCE_LOCK desktop)
    else()
      set_property(TEST ${label}.${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
      # A suite on a session bus of its own starts an accessibility bus, whose launcher publishes
      # it on the shared display's root window, where every other program of the desktop looks
      # for the bus first: it too takes its turn with the desktop's suites.
      file(READ ${src} source)
      if(source MATCHES "WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS")
        set_property(TEST ${label}.${name} PROPERTY RESOURCE_LOCK desktop)
      endif()
    endif()
  endforeach()
endfunction()

# wendlow_add_fuzzer(<name> SOURCES <files>... LIBS <targets>... [CORPUS <folder>]
#                    [RSS_LIMIT_MB <megabytes>])
# A libFuzzer target, built only in the fuzz configuration, run for 20 seconds as a test. An input
# that makes the process grow beyond the memory limit (2048 MB unless given) is a finding. The
# inputs it finds go into a corpus folder of the build, which the run makes when it is missing.
function(wendlow_add_fuzzer name)
  if(NOT WENDLOW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;RSS_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_RSS_LIMIT_MB)
    set(ARG_RSS_LIMIT_MB 2048)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME Fuzz.${name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
                   LSAN_OPTIONS=suppressions=${WENDLOW_ROOT}/cmake/lsan.supp
                   $<TARGET_FILE:${name}> -max_total_time=20 -timeout=10 -rss_limit_mb=${ARG_RSS_LIMIT_MB}
                   -create_missing_dirs=1 ${corpus} ${ARG_CORPUS})
  set_tests_properties(Fuzz.${name} PROPERTIES LABELS Fuzz TIMEOUT 120)
endfunction()
