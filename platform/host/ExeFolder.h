// Where the running executable lies, for the hosts' ExeFolder entry.
#pragma once

#include <string>

namespace kestu {

// The folder of /proc/self/exe with a trailing '/'; empty when the link cannot be read.
std::string ReadExeFolder();

}  // namespace kestu
