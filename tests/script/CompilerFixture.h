// Test support for the compiler front: a captured compile log, a current source over an
// in-memory text, the registry of live objects and an S-expression printer of raw trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/compiler/CompileError.h"
#include "script/nodes/Expression.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptSource.h"

// One record of the compile log: "file\nLine: n\n" then the message. The code is the
// message's leading "ErrorNNNN" or "WarningNNNN", empty for a record without one.
struct CompileRecord {
    std::string file;
    int line = 0;
    std::string code;
    std::string text;  // the whole message, bytes as written
};

class CCapturedLog : public CCompileLog {
public:
    std::string bytes;
    void Write(const char* text, size_t length) override { bytes.append(text, length); }
    // Splits the captured bytes into records.
    std::vector<CompileRecord> Records() const;
};

// Selects the script registry, opens a captured log, makes a module and a current source
// whose text the test sets, and deletes every compiled object at the end.
class CompilerTest : public ::testing::Test {
protected:
    CCapturedLog log;
    std::unique_ptr<CScript> module;
    std::unique_ptr<CScriptSource> source;
    std::string text;  // the source text; positions point into it

    void SetUp() override;
    void TearDown() override;

    // Makes `t` the current source's text (with its line index) and answers its start.
    const char* SetText(const std::string& t);
    // Offset of a cursor in the text, -1 for null.
    long Offset(const char* p) const { return p == nullptr ? -1 : long(p - text.c_str()); }
    std::vector<CompileRecord> Records() const { return log.Records(); }
};

// The raw tree as an S-expression: (op left right), (++X a), (X++ a), (cast:int x),
// (? c t e), (call f args...), names, 3, 2.5f, 2.5d, "text".
std::string ToSExpression(CExpression* node);
