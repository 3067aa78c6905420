// The four loaders that bring a project into memory: scenario, script module, system resources,
// map.
#pragma once

#include "world/model/WorldScript.h"

class CCompileLog;

// The envelope key of the map files: 20 single-byte characters of our own, shared with the
// writer; part of the file format, not a secret.
constexpr const char kMapFileKey[] = "KestuMapFileEnvelope";
static_assert(sizeof(kMapFileKey) == 21, "the map key text is 20 characters");

// Where the compile messages of the script load go: none in the player (they are silent), the
// headless player's stderr with --compile-log.
extern CCompileLog* g_loadCompileLog;

// `path` names the scenario file as the user gave it: a host path (UTF-8 bytes). It is opened in
// the project folder by its last component, since the project folder is the folder of that
// path; the messages and the scenario's source name show its Shift-JIS form.
bool LoadScenarioData(const char* path);
bool LoadScriptModule();
bool LoadSystemResources();  // always true
// `name` is a file in the project's "MAP" folder; false after its message. Nothing changes
// unless the container is sound; then what its body held becomes the current map, also when
// the body turns out newer or damaged.
bool LoadMapFile(const char* name);
