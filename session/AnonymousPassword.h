#pragma once
// The password an anonymous login sends: servers ask for a mail address.

#include <string>

namespace session {

// A random mail-like password of ten characters: two letters, "@", three
// letters, ".com", each letter from "a" to "t".
std::string MakeAnonymousPassword();

}  // namespace session
