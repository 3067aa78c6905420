// Test support for built-in handlers: the real table declared into the engine, a headless
// host, and two ways in: one built-in called in its own frame with argument values, and
// compiled scripts run by name through the full call path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "../script/ModuleFixture.h"
#include "platform/ScriptAddress.h"
#include "platform/host/headless/HeadlessHost.h"

class CVariable;

class BuiltinTest : public ModuleTest {
public:  // the chained argument makers are called through a BuiltinTest&
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};

    BuiltinTest& Int(int32_t v) { return Push(v); }
    BuiltinTest& Float(float v) { return Push(v); }
    BuiltinTest& Double(double v) { return Push(v); }
    BuiltinTest& Ptr(ScriptAddr v) { return Push(v); }
    BuiltinTest& Str(const std::string& v) { return Push(v); }

    // Calls the built-in in a new frame whose parameter cells hold the values pushed since
    // the last call (converted to the declared parameter types as an assignment would not:
    // the value's own bytes are stored, so push the declared kind). `takeResult` false runs
    // it as a run by name does, with no result cell.
    void Call(const char* name, bool takeResult = true);
    int32_t IntResult() const;
    float FloatResult() const;
    double DoubleResult() const;
    ScriptAddr PointerResult() const;
    std::string StringResult() const;

    // Compiles the text as one source, checks the module and initialises its variables;
    // expects no compile message.
    void Build(const std::string& text);
    // Runs the module's function of that name in a new frame, as a run by name does.
    void Run(const char* name);
    // A global's element as the script sees it.
    int32_t GlobalInt(const char* name, int element = 0) const;
    double GlobalDouble(const char* name, int element = 0) const;
    float GlobalFloat(const char* name, int element = 0) const;
    std::string GlobalString(const char* name, int element = 0) const;
    ScriptAddr GlobalAddress(const char* name) const;

protected:
    std::vector<StubBuiltIn> BuiltIns() const override { return {}; }
    void SetUp() override;
    void TearDown() override;

private:
    using Value = std::variant<int32_t, float, double, ScriptAddr, std::string>;
    std::vector<Value> m_values;
    ScriptAddr m_result = kNullScriptAddr;

    template <class T>
    BuiltinTest& Push(T v) {
        m_values.emplace_back(std::in_place_type<T>, std::move(v));
        return *this;
    }
    CVariable* Global(const char* name) const;
};
