// ModuleTest for tests that run what they compile: a headless host, a fresh arena, no stub
// built-ins (each test declares its own), and the frames and variables let go at teardown.
#pragma once

#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptMemory.h"

class RunModuleTest : public ModuleTest {
protected:
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped{host};

    std::vector<StubBuiltIn> BuiltIns() const override { return {}; }

    void SetUp() override {
        g_scriptMemory.Reset();
        ModuleTest::SetUp();
        host.SetBoxSink([](const std::string&) {});
    }
    void TearDown() override {
        DeleteCallFrames();
        module->FreeVariables();
        ModuleTest::TearDown();
        g_scriptMemory.Reset();
    }
};
