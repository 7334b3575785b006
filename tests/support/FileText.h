#pragma once
// Whole files as bytes, for tests that check exactly what was written.

#include <string>

// The file's bytes; "<missing>" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Replaces the file's bytes; a failure fails the running test.
void WriteFileText(const std::string& path, const std::string& text);
