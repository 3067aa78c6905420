// The built-in table against its golden figures, and the calling convention of the handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "BuiltinFixture.h"
#include "app/builtins/BitmapBuiltins.h"
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/Input.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

namespace {

// Position matters: entry i of the table must carry name i here. Adding, removing or moving a
// built-in means the same edit in this list. Too many names would not compile, and too few would
// leave null pointers at the end, which fail the string comparison.
const char* const kGoldenNames[kBuiltinCount] = {
    "PeekAllMessage",
    "ShowCompass",
    "ShowMiniStatus",
    "ShowFPS",
    "SyncFrame",
    "FlipScreen",
    "ResetFPS",
    "malloc",
    "free",
    "AllocArray2D",
    "FreeArray2D",
    "AllocArray3D",
    "FreeArray3D",
    "SysDialog",
    "YesNoDialog",
    "PlaySound",
    "PlayMusic",
    "AWait",
    "Wait",
    "Timer",
    "GetKey",
    "GetJoy",
    "SysButton",
    "GetAxis",
    "GetCursorPos",
    "ShowCursor",
    "InputString",
    "strlen",
    "strcmp",
    "stricmp",
    "FormInt",
    "FormFloat",
    "FormDouble",
    "Randomize",
    "Rand",
    "Rand2",
    "FRand",
    "FRand2",
    "NewGame",
    "LoadMenu",
    "OptionMenu",
    "ExitMapFunc",
    "BackToTitle",
    "ForceShutDown",
    "SetFPS",
    "GetFPS",
    "CreateChara",
    "RegisterChara",
    "GetRegistChara",
    "SetCharaName",
    "SetCharaFace",
    "SetCharaGroup",
    "SetCharaParty",
    "GetCurrentChara",
    "SetCurrentChara",
    "PutChara",
    "PutPlayer",
    "RegisterParty",
    "SetMap",
    "SetGroupRelation",
    "PutRandomChara",
    "SetTransit",
    "TransitMap",
    "NormalProcess",
    "GameOver",
    "FreezeChara",
    "SpeakChara",
    "InitShop",
    "AddShopItem",
    "ExecuteShop",
    "ExecuteInn",
    "Investigate",
    "CheckPos2",
    "CheckPos3",
    "CheckRect2",
    "CheckRect3",
    "GetCharaPos",
    "GetCharaDir",
    "SetCharaDir",
    "RenderMap",
    "GetSurface",
    "SetSurface",
    "ReplaceSurface",
    "GetObject",
    "SetObject",
    "ReplaceObject",
    "GetMapChara",
    "SetChipEffect",
    "SetLightMode",
    "SetRenderDir",
    "FixRenderDir",
    "SetRenderCenter",
    "MoveRenderCenter",
    "PushCharaAnim",
    "PlayAnimation",
    "WaitCharaAnim",
    "WaitAllAnim",
    "SetBackColor",
    "InitWindow",
    "ResetWindow",
    "ClearWindow",
    "SetWindowWrap",
    "SetWindowAlign",
    "SetWindowIndent",
    "SetWindowGraph",
    "PushOption",
    "PushString",
    "Message",
    "Select",
    "InputNumber",
    "DrawItem",
    "DrawFace",
    "InitItemBox",
    "OpenItemBox",
    "AddBoxItem",
    "AddBoxMoney",
    "GiveCharaItem",
    "GiveCharaMoney",
    "GetCharaItem",
    "GetCharaMoney",
    "TakeCharaItem",
    "TakeCharaMoney",
    "CheckCharaEquip",
    "CheckCharaMagic",
    "CheckCharaSkill",
    "GainCharaMagic",
    "GainCharaSkill",
    "DetectItemUse",
    "DetectMagicUse",
    "GetCharaStatus",
    "FixCharaStatus",
    "GetUniqueParam",
    "SetUniqueParam",
    "GetUniqueParamF",
    "SetUniqueParamF",
    "GetCharaLevel",
    "GetCharaStatusEx",
    "GainCharaExp",
    "GetCharaName",
    "AddCharaDisorder",
    "RemoveCharaDisorder",
    "abs",
    "fabs",
    "sin",
    "cos",
    "tan",
    "asin",
    "acos",
    "atan",
    "atan2",
    "sinh",
    "cosh",
    "tanh",
    "sqrt",
    "pow",
    "exp",
    "log",
    "log10",
    "fmod",
    "modf",
    "InitBitmap",
    "LoadBitmap",
    "SaveBitmap",
    "SetColorKey",
    "MakeColor",
    "SplitColor",
    "GetPixel",
    "SetPixel",
    "PlainStamp",
    "DarkStamp",
    "LightStamp",
    "HalfStamp",
    "DarkHalfStamp",
    "LightHalfStamp",
    "RedStamp",
    "GreenStamp",
    "BlueStamp",
    "ColorStamp",
    "AlphaStamp",
    "AlphaColorStamp",
    "AddStamp",
    "AddColorStamp",
    "SubStamp",
    "SubColorStamp",
    "StretchStamp",
    "DrawRect",
    "FillRect",
    "DrawLine",
    "BoldLine",
    "SetBitmapFont",
    "DrawText",
    "EffectNega",
    "EffectMonotone",
    "EffectDarkness",
    "EffectLightness",
    "BackupScreen",
    "RestoreScreen",
    "TransitAnim",
};

// Turns type codes into words, so that a count mismatch prints readable keys. A code not listed
// becomes "unknown", which adds a key the expected maps lack and so fails the comparison.
std::string TypeName(TypeCode t) {
    static const std::map<TypeCode, std::string> names = {
        {TYPE_VOID, "void"},          {TYPE_VOID_PTR, "void*"}, {TYPE_INT, "int"},
        {TYPE_INT_PTR, "int*"},       {TYPE_FLOAT, "float"},    {TYPE_DOUBLE, "double"},
        {TYPE_DOUBLE_PTR, "double*"}, {TYPE_STRING, "string"},  {TYPE_STRING_PTR, "string*"}};
    auto it = names.find(t);
    return it == names.end() ? "unknown" : it->second;
}

// One pass checks each name and handler while tallying the types. The tallies catch a changed
// signature without a full list of signatures, though two changes that cancel out would pass.
TEST(BuiltinTable, NamesInOrderAndTypesByCount) {
    const BuiltinEntry* table = GetBuiltinTable();
    std::map<std::string, int> params, results;
    int paramTotal = 0, withoutParams = 0;
    for (int i = 0; i < kBuiltinCount; ++i) {
        const BuiltinEntry& e = table[i];
        EXPECT_STREQ(e.name, kGoldenNames[i]) << i;
        EXPECT_NE(e.handler, nullptr) << e.name;
        ++results[TypeName(e.returnType)];
        paramTotal += e.paramCount;
        // The comparison adds 1 for an entry with no parameters and 0 otherwise.
        withoutParams += e.paramCount == 0;
        for (int p = 0; p < e.paramCount; ++p) ++params[TypeName(e.params[p])];
    }
    // The total equals the sum of the per-type figures below: 404 + 40 + 26 + 22 + 18 + 13 + 1 + 1
    // = 525. A new parameter has to change both.
    EXPECT_EQ(paramTotal, 525);
    EXPECT_EQ(params, (std::map<std::string, int>{{"int", 404},
                                                  {"void*", 40},
                                                  {"string", 26},
                                                  {"double", 22},
                                                  {"int*", 18},
                                                  {"float", 13},
                                                  {"double*", 1},
                                                  {"string*", 1}}));
    // Each entry adds exactly one result, so these figures sum to the table size: 96 + 65 + 20 + 9
    // + 4 + 4 = 198.
    EXPECT_EQ(
        results,
        (std::map<std::string, int>{
            {"void", 96}, {"int", 65}, {"double", 20}, {"void*", 9}, {"float", 4}, {"string", 4}}));
    EXPECT_EQ(withoutParams, 22);
}

// Looks each handler up in reverse and expects the very entry it came from. If two entries shared
// a handler, the lookup could return only one of them, and the other would fail.
TEST(BuiltinTable, EveryHandlerIsItsOwn) {
    const BuiltinEntry* table = GetBuiltinTable();
    for (int i = 0; i < kBuiltinCount; ++i)
        EXPECT_EQ(FindBuiltinByHandler(table[i].handler), &table[i]) << table[i].name;
}

using BuiltinCall = BuiltinTest;

// A handler reads its own frame: argument cells of each kind in declaration order, zero past
// the parameter list, and the result cell of its caller.
struct ProbeSeen {
    int32_t i;
    float f;
    double d;
    uint32_t p;
    std::string s;
    // Read from index 5, one past the five declared parameters, and expected to be 0.
    int32_t beyond;
} g_probe;

// A handler takes no C++ arguments and returns nothing, so it reads through the Arg functions and
// leaves what it saw in g_probe for the test. The indexes must follow the order in which the test
// declares the parameters.
void ProbeHandler() {
    g_probe = {ArgInt(0),         ArgFloat(1), ArgDouble(2), ToOffset(ArgPointer(3)),
               ArgString(4).text, ArgInt(5)};
    // Doubling the first argument ties the result to the input: -7 must come back to the script as
    // -14.
    SetResultInt(g_probe.i * 2);
}

TEST_F(BuiltinCall, ArgumentsOfEachKindThroughACompiledCall) {
    // The registry points at the system objects only while Probe is declared, then goes back to
    // the script's, so the globals compiled below are not registered among the built-ins.
    SetObjectRegistry(&g_systemObjects);
    AddSystemFunction("Probe", TYPE_INT, ProbeHandler);
    for (TypeCode t : {TYPE_INT, TYPE_FLOAT, TYPE_DOUBLE, TYPE_INT_PTR, TYPE_STRING})
        AddSystemParam(t);
    EndSystemFunction();
    SetObjectRegistry(&g_scriptObjects);
    // The int argument arrives converted to the double parameter.
    Build(
        "int r; int cell;\n"
        "void main() { r = Probe(-7, 3.f, 2, &cell, \"abc\"); }\n");
    Run("main");
    EXPECT_EQ(g_probe.i, -7);
    EXPECT_EQ(g_probe.f, 3.0f);
    EXPECT_EQ(g_probe.d, 2.0);
    // A script pointer reaches the handler as an offset into script memory, so &cell must equal
    // the offset of that global's own cell.
    EXPECT_EQ(g_probe.p, ToOffset(GlobalAddress("cell")));
    EXPECT_EQ(g_probe.s, "abc");
    EXPECT_EQ(g_probe.beyond, 0);
    EXPECT_EQ(GlobalInt("r"), -14);
    // Outside a call there is no frame: zero and empty, and a result goes nowhere.
    EXPECT_EQ(ArgInt(0), 0);
    EXPECT_STREQ(ArgString(0).text, "");
    SetResultInt(1);
}

TEST_F(BuiltinCall, RealHandlerReadsAndAnswers) {
    // Down now and up before makes the key behind action 6 count as newly pressed. The handler
    // gets to it through g_actionKeys, so the test sets the mapped key and not index 6 itself.
    g_keyNow[g_actionKeys[6]] = 1;
    g_keyPrev[g_actionKeys[6]] = 0;
    Int(6).Call("SysButton");
    EXPECT_EQ(IntResult(), KEY_PRESSED);
    Int(36).Call("SysButton");  // outside the actions
    EXPECT_EQ(IntResult(), 0);
    // The key state is global and outlives the fixture, so it is put back to up for later tests.
    g_keyNow[g_actionKeys[6]] = 0;
    // No result cell: nothing is written (and nothing faults).
    Int(6).Call("SysButton", false);
}

TEST_F(BuiltinCall, OutPointersSkipNullAndCheckTheRest) {
    // A real allocation gives the checked store a valid target. It is not freed here but left to
    // the memory reset in TearDown.
    const ScriptAddr target = g_scriptMemory.Allocate(8, BlockTag::MALLOC);
    StoreOutInt(target, 41);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<int32_t>(target), 41);
    StoreOutInt(kNullScriptAddr, 1);  // skipped
    StoreOutDouble(kNullScriptAddr, 1.0);
    StoreOutString(kNullScriptAddr, CString("x"));
    // Only the exact null address is skipped. Another bad address, such as 0x20, raises a script
    // fault instead of being ignored.
    EXPECT_THROW(StoreOutInt(ScriptAddr{0x20}, 1), CScriptFaultHandler);  // the null region
    EXPECT_THROW(StoreOutDouble(ScriptAddr{0x50000000u}, 1.0), CScriptFaultHandler);
}

// A character argument that names no character: the failure answer of the built-in's type.
TEST_F(BuiltinCall, CharacterBuiltinsRefuseBadHandles) {
    // The globals first get values the built-ins should not answer: 9 and "x". Finding 0 and an
    // empty string afterwards shows that the failure answers were really assigned, and r going
    // from 9 to 1 shows that the script ran on past both calls. The three wrappers differ only in
    // the handle: null, a huge number, and the address of an int that is no character.
    Build(
        "float f; string s; int r;\n"
        "void main(void* h) {\n"
        "    f = 9.f; s = \"x\"; r = 9;\n"
        "    f = GetCharaStatus(h, 5); s = GetCharaName(h, 0); r = 1;\n"
        "}\n"
        "void zero() { main((void*)0); }\n"
        "void wide() { main((void*)2147483647); }\n"
        "void data() { main((void*)&r); }\n");
    for (const char* run : {"zero", "wide", "data"}) {
        SCOPED_TRACE(run);
        Run(run);
        EXPECT_EQ(GlobalFloat("f"), 0.0f);
        EXPECT_EQ(GlobalString("s"), "");
        EXPECT_EQ(GlobalInt("r"), 1);
    }
}

}  // namespace

namespace {

// The declarations the script engine receives: one function per entry, parameters named
// arg00 upwards as autos without a storage class, counted.
TEST(BuiltinDeclarations, RegistrationDeclaresTheTable) {
    // This test does not use the fixture, so it registers the built-ins itself and must free them
    // at the end.
    RegisterSystemFunctions();
    // A fatal check, because the loop below walks the list and the table in step and would compare
    // the wrong pairs if the sizes differed.
    ASSERT_EQ(g_systemFunctions.count, kBuiltinCount);
    const BuiltinEntry* table = GetBuiltinTable();
    int i = 0;
    for (CDeclaration* d = g_systemFunctions.head; d != nullptr; d = d->next, ++i) {
        auto* function = static_cast<CScriptFunction*>(d);
        // Guards the table index in case the list holds more nodes than its count says.
        ASSERT_LT(i, kBuiltinCount);
        EXPECT_STREQ(function->name.text, table[i].name);
        EXPECT_EQ(function->returnType, table[i].returnType);
        EXPECT_EQ(function->handler, table[i].handler);
        // A built-in runs through its handler, so it has no compiled body.
        EXPECT_EQ(function->body, nullptr);
        ASSERT_EQ(function->parameterCount, table[i].paramCount) << table[i].name;
        for (int p = 0; p < table[i].paramCount; ++p) {
            char name[16];  // room for any int
            // Two digits with a leading zero: parameter 3 is "arg03" and parameter 12 is "arg12".
            std::snprintf(name, sizeof name, "arg%02d", p);
            const CVariable* parameter = function->FindParameter(CString(name));
            ASSERT_NE(parameter, nullptr) << table[i].name << " " << name;
            EXPECT_EQ(parameter->type, table[i].params[p]);
            EXPECT_EQ(parameter->kind, VK_AUTO);
            EXPECT_EQ(parameter->storageClass, SC_NONE);
        }
    }
    // Found by name through the module's lookup, as the compiler resolves calls.
    CScript script;
    // This script has compiled nothing, so a hit can only come from the registered built-ins. The
    // name is the last in the table, so the whole list must be reachable.
    EXPECT_NE(script.FindFunction(CString("TransitAnim")), nullptr);
    // Freeing must empty both the function list and the object registry, so that a later
    // registration starts from nothing.
    FreeSystemFunctions();
    EXPECT_EQ(g_systemFunctions.count, 0);
    EXPECT_EQ(g_systemObjects, nullptr);
}

}  // namespace
