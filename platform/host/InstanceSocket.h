// The single-instance lock across processes: an abstract-namespace Unix socket bound to a name.
// The kernel frees the name when the process ends, however it ends, so no stale lock is left.
#pragma once

#include <string>
#include <string_view>

namespace kestu {

enum class InstanceSocketAnswer {
    Held,         // this process now holds the name; `fd` is the socket to keep open
    Taken,        // another process holds it
    Unavailable,  // no socket could be made or bound for another reason
};

// The name as the socket address holds it: a name too long for the address keeps its start
// and ends in a hash of the whole, so that two long names never become one.
std::string InstanceSocketName(std::string_view name);

// Binds a socket to the name; `fd` is set only when the answer is Held.
InstanceSocketAnswer BindInstanceSocket(std::string_view name, int& fd);

}  // namespace kestu
