// The fault record, the throw of a hard fault and the texts the player shows for it.
#include "script/runtime/ScriptFault.h"

#include <cstdio>
#include <string>

CScriptFault g_scriptFault;

void RaiseScriptFault(ScriptFaultKind kind, uint32_t address, uint32_t size,
                      const CExpression* node) {
    g_scriptFault = CScriptFault{kind, address, size, node};
    throw CScriptFaultHandler{};
}

namespace {

// "スクリプトの実行中にエラーが発生しました。"
constexpr const char kFaultHeading[] =
    "\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67\x82\xcc\x8e\xc0\x8d\x73\x92\x86\x82\xc9\x83\x47"
    "\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// "NULL ポインタを参照しました。(%08X)"
constexpr const char kNullPointer[] =
    "NULL \x83\x7c\x83\x43\x83\x93\x83\x5e\x82\xf0\x8e\x51\x8f\xc6\x82\xb5\x82\xdc\x82\xb5\x82"
    "\xbd\x81\x42(%08X)";
// "キャラクタハンドルをデータとして参照しました。(%08X)"
constexpr const char kHandleAsData[] =
    "\x83\x4c\x83\x83\x83\x89\x83\x4e\x83\x5e\x83\x6e\x83\x93\x83\x68\x83\x8b\x82\xf0\x83\x66"
    "\x81\x5b\x83\x5e\x82\xc6\x82\xb5\x82\xc4\x8e\x51\x8f\xc6\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
    "\x81\x42(%08X)";
// "不正なアドレスを参照しました。(%08X)"
constexpr const char kBadAddress[] =
    "\x95\x73\x90\xb3\x82\xc8\x83\x41\x83\x68\x83\x8c\x83\x58\x82\xf0\x8e\x51\x8f\xc6\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42(%08X)";
// "関数呼び出しのネストが深すぎます。"
constexpr const char kNestingTooDeep[] =
    "\x8a\xd6\x90\x94\x8c\xc4\x82\xd1\x8f\x6f\x82\xb5\x82\xcc\x83\x6c\x83\x58\x83\x67\x82\xaa"
    "\x90\x5b\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81\x42";
// "スクリプト用メモリが不足しました。"
constexpr const char kOutOfMemory[] =
    "\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67\x97\x70\x83\x81\x83\x82\x83\x8a\x82\xaa\x95\x73"
    "\x91\xab\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

constexpr size_t kReasonSize = 128;  // the longest reason with its eight digits fits

}  // namespace

CString GetScriptFaultReason(const CScriptFault& fault) {
    char text[kReasonSize];
    switch (fault.kind) {
        case ScriptFaultKind::NullPointer:
            std::snprintf(text, sizeof text, kNullPointer, fault.address);
            return CString(text);
        case ScriptFaultKind::HandleAsData:
            std::snprintf(text, sizeof text, kHandleAsData, fault.address);
            return CString(text);
        case ScriptFaultKind::BadAddress:
            std::snprintf(text, sizeof text, kBadAddress, fault.address);
            return CString(text);
        case ScriptFaultKind::NestingTooDeep:
            return CString(kNestingTooDeep);
        case ScriptFaultKind::OutOfMemory:
            return CString(kOutOfMemory);
        case ScriptFaultKind::None:
            break;
    }
    return CString();
}

CString FormatScriptFault(const CScriptFault& fault, const char* sourcePath, int line) {
    // The path can be of any length, so the text is assembled rather than formatted into a
    // fixed buffer.
    std::string text = kFaultHeading;
    text += '\n';
    text += sourcePath ? sourcePath : "";
    text += "\nLine: ";
    text += std::to_string(line);
    text += '\n';
    text += GetScriptFaultReason(fault).text;
    return CString(text.c_str());
}
