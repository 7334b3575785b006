/*
 * Tests LoadLibraryA, GetProcAddress and FreeLibrary against a test library named "kavotest" that
 * sits beside the program. A bare name with or without a ".dll" ending of any case loads it.
 * Export lookups must match the library's own symbol names exactly. Each successful load must be
 * matched by its own FreeLibrary.
 */
#include "platform/Library.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(Library, DllNameLoadsTheSharedLibraryBesideTheProgram) {
  // All three spellings must load the same library.
  for (const std::string name : {"kavotest.dll", "kavotest.DLL", "kavotest"}) {
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr) << name;
    auto startup = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "_Startup"));
    ASSERT_NE(startup, nullptr) << name;
    // The expected results of these two exports are fixed by the test library.
    EXPECT_EQ(startup(3, 4), 304);
    auto length = reinterpret_cast<int (*)(const char*)>(GetProcAddress(module, "Length"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("advert"), 6);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST(Library, LookupsFindOnlyTheLibrarysOwnExportsByExactName) {
  HMODULE module = LoadLibraryA("kavotest.dll");
  ASSERT_NE(module, nullptr);
  // Lookups are case-sensitive, must match the whole name, and need a loaded module.
  EXPECT_EQ(GetProcAddress(module, "_startup"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "Startup"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "_Paint"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "strlen"), nullptr) << "found in a dependency, not exported by the library";
  EXPECT_EQ(GetProcAddress(nullptr, "_Startup"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Library, MissingOrPathNamesLoadNothing) {
  // Names with a folder or a drive, a native library file name, an empty name and an extra dot in
  // the name load nothing.
  for (const std::string name : {"advert-missing.dll", "", ".dll", "../bin/kavotest.dll", "bin/kavotest.dll",
                                 "C:\\kavotest.dll", "libkavotest.so", "kavotest.x.dll"})
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Library, EachLoadIsReleasedSeparately) {
  HMODULE first = LoadLibraryA("kavotest.dll");
  // A second load with different case returns the same handle. The library stays loaded until the
  // second FreeLibrary.
  HMODULE second = LoadLibraryA("KAVOTEST.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(second, "_Startup"), nullptr) << "the second load still holds the library";
  EXPECT_TRUE(FreeLibrary(second));
}
