#pragma once
// The program and its banner library in a folder of the test's own, linked
// where the file system allows it, else copied: the profile file that the
// program keeps beside itself is then the test's too.

#include <gtest/gtest.h>

#include <QString>

namespace peers {

// folder/KavosFTP and folder/libadvert.so, from beside the test program; folder is created.
::testing::AssertionResult CopyProgram(const QString& folder);

}  // namespace peers
