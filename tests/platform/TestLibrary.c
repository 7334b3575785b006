/* A tiny library that the tests load as "kavotest.dll" from the program's folder.
   Its entry point has the same kind of name as the banner library's. */
#include <string.h>

int KavoStartup(int a, int b) __asm__("_Startup");
int KavoStartup(int a, int b) { return a * 100 + b; }

/* Uses the C library, so that its symbols are reachable through this library's dependencies. */
int Length(const char* text) { return (int)strlen(text); }
