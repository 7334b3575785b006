#pragma once
// A failed property of a fuzz target: the message goes to stderr and the run
// aborts, so that libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, message)                                                       \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, message);   \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
