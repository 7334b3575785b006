include(GoogleTest)

# kavo_add_test(<name> SOURCES ... LIBS ... [TIMEOUT seconds] [THREADS])
# One executable per subsystem; each test case runs as its own CTest test with a
# time limit, offscreen, so a hang fails instead of blocking the run. THREADS
# labels the tests "threads": the ThreadSanitizer run (scripts/test) runs those.
function(kavo_add_test name)
  cmake_parse_arguments(ARG "THREADS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kavo_test_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVO_OUTPUT_DIR})
  set(labels "")
  if(ARG_THREADS)
    set(labels threads)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               LABELS "${labels}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
