// Running functions and map functions by name: what runs, and the message of each refusal.
#include <string>
#include <vector>

#include "RunModuleFixture.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"

namespace {

std::vector<std::string> g_ran;

void TraceHandler() {
    g_ran.push_back("Trace " + std::to_string(g_scriptMemory.LoadUnchecked<int32_t>(
                                   g_currentFrame->LocalCell(0))));
}
// A void built-in without parameters: notes whether its frame has a result cell.
void BeepHandler() {
    g_ran.push_back(ToOffset(g_currentFrame->result) == 0 ? "Beep null" : "Beep cell");
}

class ScriptRunTest : public RunModuleTest {
protected:
    void SetUp() override {
        RunModuleTest::SetUp();
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("Trace", TYPE_VOID, TraceHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        AddSystemFunction("Beep", TYPE_VOID, BeepHandler);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
        g_ran.clear();
    }

    // The text of the last message box, UTF-8; empty when none was shown since the last call.
    std::string TakeBox() {
        if (host.BoxLines().size() == seenBoxes) return "";
        seenBoxes = host.BoxLines().size();
        return host.BoxLines().back();
    }

private:
    size_t seenBoxes = 0;
};

struct RunCase {
    bool map;          // RunMapFunction, else RunFunction
    const char* name;  // as asked
    bool ran;
    const char* message;  // UTF-8 with %s for the name; empty when none
    std::vector<std::string> trace;
};

TEST_F(ScriptRunTest, RunsByNameOrRefusesWithItsMessage) {
    CompileText(
        "void Start() { Trace(1); }\n"
        "static void Hidden() { Trace(2); }\n"
        "int Value() { return 1; }\n"
        "void Takes(int a) { Trace(a); }\n"
        "void Broken() { Trace(missing); }\n"
        "void Declared();\n"
        "mapfunc Town() { Trace(3); }\n"
        "mapfunc Ruin() { Trace(missing); }\n",
        "Main.txt");
    CheckScript(*module);
    module->InitVariables();
    // Both refusals below are of functions that exist: one failed its check, one has no body.
    ASSERT_NE(Function("Broken"), nullptr);
    ASSERT_FALSE(Function("Broken")->runnable);
    ASSERT_NE(Function("Declared"), nullptr);
    ASSERT_EQ(Function("Declared")->body, nullptr);

    const char* noFunction = "非 static 関数 '%s' が見つかりません。";
    const char* noMap = "マップ関数 '%s' が見つかりません。";
    const std::vector<RunCase> cases = {
        {false, "Start", true, "", {"Trace 1"}},
        {false, "Beep", true, "", {"Beep null"}},
        {false, "Missing", false, noFunction, {}},
        {false, "Hidden", false, noFunction, {}},
        {false, "start", false, noFunction, {}},
        {false, "Broken", false, noFunction, {}},
        {false, "Declared", false, noFunction, {}},
        {false, "Town", false, noFunction, {}},
        {false, "Value", false, "関数 '%s' は void 型でなければなりません。", {}},
        {false, "Takes", false, "関数 '%s' は引数を取れません。", {}},
        {false, "Trace", false, "関数 '%s' は引数を取れません。", {}},
        {true, "Town", true, "", {"Trace 3"}},
        {true, "town", false, noMap, {}},
        {true, "Ruin", false, noMap, {}},
        {true, "Start", false, noMap, {}},
        {true, "Nowhere", false, noMap, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.map ? "map " : "") + c.name);
        g_ran.clear();
        const CString name(c.name);
        const bool ran = c.map ? module->RunMapFunction(name) : module->RunFunction(name);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(g_ran, c.trace);
        EXPECT_EQ(LiveCallFrameCount(), 0);
        const std::string box = TakeBox();
        if (c.message[0] == '\0') {
            EXPECT_EQ(box, "");
        } else {
            std::string expected = c.message;
            expected.replace(expected.find("%s"), 2, c.name);
            EXPECT_NE(box.find(expected), std::string::npos) << box;
        }
    }
}

}  // namespace
