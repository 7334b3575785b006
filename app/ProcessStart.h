#pragma once
// What both programs do first with their process.

#include <string>
#include <vector>

// A write beyond the file-size limit (ulimit -f) fails with "File too large"
// and takes the path of any failed write, instead of ending the process with
// SIGXFSZ and leaving a partial copy behind.
void IgnoreFileSizeSignal();

// The arguments without the program's name, copied; then the password of a
// URL among them is overwritten in the process's own arguments, which every
// user of the computer can list for as long as the process runs.
std::vector<std::string> TakeArguments(int argc, char** argv);
