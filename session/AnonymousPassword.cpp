/*
 * Builds the anonymous password from one generator, seeded once from the steady clock and shared
 * by every call.
 */
#include "session/AnonymousPassword.h"

#include <chrono>
#include <random>

namespace session {

std::string MakeAnonymousPassword() {
  static std::mt19937 random(
      static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> letter('a', 't');
  std::string password(6, ' ');
  for (char& c : password) c = static_cast<char>(letter(random));
  password[2] = '@';
  return password + ".com";
}

}  // namespace session
