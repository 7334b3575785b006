include(GoogleTest)

# kavo_add_test(<name> SOURCES ... LIBS ... [TIMEOUT seconds] [THREADS] [FAST] [E2E])
# One executable per subsystem; each test case runs as its own CTest test with a
# time limit, offscreen, so a hang fails instead of blocking the run. Labels for
# scripts/test: THREADS "threads" (run again under ThreadSanitizer); FAST "fast"
# (no server, no other process, no window: run first); E2E "e2e" (the real
# program on an X server, run in the plain build under memcheck only).
function(kavo_add_test name)
  cmake_parse_arguments(ARG "THREADS;FAST;E2E" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kavo_test_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVO_OUTPUT_DIR})
  # One target per label builds its executables (threads_programs,
  # fast_programs, e2e_programs), so a script that runs a label leaves none
  # unbuilt: its tests would be discovered as none, and pass by absence.
  set(labels "")
  foreach(label THREADS FAST E2E)
    if(ARG_${label})
      string(TOLOWER ${label} lower)
      list(APPEND labels ${lower})
      if(NOT TARGET ${lower}_programs)
        add_custom_target(${lower}_programs)
      endif()
      add_dependencies(${lower}_programs ${name})
    endif()
  endforeach()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The labels go on once ctest has discovered the tests (a list would not
  # survive the discovery's own arguments).
  if(labels)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${file} "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()
