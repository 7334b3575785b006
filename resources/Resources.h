#pragma once
// The program's own pictures and cursors, compiled in and read as ":/NAME".

namespace resources {

// Makes the resources readable; any number of calls.
void Init();

}  // namespace resources
