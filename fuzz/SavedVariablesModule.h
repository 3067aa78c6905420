// A loaded script module with saved variables of every kind, shared by the section fuzz target
// and its seed writer.
#pragma once

#include <cstring>

#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"

// Made once and kept for the whole run: a root "Script" with "Map\Town.txt" (a file static of
// each class) and "Main.txt" (globals of every savable type, scalars and arrays), compiled,
// checked and with its variables made.
inline CScript* SavedVariablesModule() {
    static CScript* module = [] {
        SetObjectRegistry(&g_scriptObjects);
        auto* m = new CScript;
        m->root = new CScriptFolder(nullptr, "Script");
        CScriptFolder* map = m->root->AddFolder("Map");
        auto add = [](CScriptFolder* folder, const char* name, const char* text) {
            folder->AddSource(name)->SetText(text, int32_t(std::strlen(text)));
        };
        add(map, "Town.txt",
            "static globalsave string s_town = \"town\";\n"
            "static localsave int s_steps[4] = {1, 2, 3, 4};\n");
        add(m->root, "Main.txt",
            "globalsave char g_c = 65; globalsave int g_i = 7; globalsave float g_f;\n"
            "globalsave double g_d[3] = {1.5}; globalsave string g_s[2] = {\"a\", \"b\"};\n"
            "localsave int g_flags[16]; localsave string g_name = \"Hero\";\n"
            "int g_plain = 1;\n");
        CompileScriptTree(*m, nullptr);
        m->InitVariables();
        return m;
    }();
    return module;
}
