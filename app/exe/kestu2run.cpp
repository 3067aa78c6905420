// The player in a window: the system's own command line and nothing else.
#include <string>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/host/Host.h"
#include "platform/host/sdl/SdlHost.h"

int main(int argc, char** argv) {
    kestu::SdlHost host;
    kestu::ScopedHost scoped(host);
    const std::string commandLine = JoinArguments(argc, argv);
    return WinMain(commandLine.c_str());
}
