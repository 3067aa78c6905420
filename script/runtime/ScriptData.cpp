// The script data file: the source tree's stored form, its text scramble, loading and compiling.
#include "script/runtime/ScriptData.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"
#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/DeclarationParser.h"
#include "script/compiler/Scanner.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeWalk.h"
#include "script/runtime/Variable.h"

namespace {

const char kScriptDataPath[] = "DATA\\Script.dat";

bool SaveSources(const CSourceTreeNode* first, CDataFile& file) {
    for (const CRecord* node = first; node != nullptr; node = node->next) {
        auto* source = const_cast<CScriptSource*>(static_cast<const CScriptSource*>(node));
        if (!source->SaveHeader(file)) return false;
        const uint32_t length = source->text != nullptr ? uint32_t(source->textLength) : 0;
        if (!file.Write32(length)) return false;
        if (length == 0) continue;
        std::vector<char> bytes(source->text.get(), source->text.get() + length);
        ScrambleScriptText(bytes.data(), length);
        bytes.push_back('\0');
        if (!file.Write(bytes.data(), length + 1)) return false;
    }
    return true;
}

bool SaveFolders(const CSourceTreeFolder* first, CDataFile& file, int depth) {
    if (depth > kMaxScriptFolderDepth) return false;
    for (const CRecord* node = first; node != nullptr; node = node->next) {
        auto* folder = const_cast<CSourceTreeFolder*>(static_cast<const CSourceTreeFolder*>(node));
        if (!folder->SaveHeader(file)) return false;
        if (!file.Write32(folder->firstFolder != nullptr ? 1u : 0u)) return false;
        if (folder->firstFolder != nullptr && !SaveFolders(folder->firstFolder, file, depth + 1))
            return false;
        if (!file.Write32(folder->firstSource != nullptr ? 1u : 0u)) return false;
        if (folder->firstSource != nullptr && !SaveSources(folder->firstSource, file)) return false;
    }
    return true;
}

// One source chain under `folder`, in a loop.
bool LoadSources(CScriptFolder* folder, CDataFile& file) {
    // Linked at a kept tail: appending through the chain would make a long chain quadratic.
    CRecord** tail = reinterpret_cast<CRecord**>(&folder->firstSource);
    while (*tail != nullptr) tail = &(*tail)->next;
    folder->hasSources = 1;
    for (;;) {
        auto* source = static_cast<CScriptSource*>(folder->NewSource(""));
        *tail = source;
        tail = &source->next;
        if (!source->LoadHeader(file)) return false;
        uint32_t length = 0;
        if (!file.Read32(length)) return false;
        if (length == 0) {
            source->SetText("", 0);
        } else {
            // Bounded by the bytes left before anything is allocated, NUL included.
            if (uint64_t(length) + 1 > file.Remaining() || length >= 0x7FFFFFFFu) return false;
            auto text = std::make_unique<char[]>(size_t(length) + 1);
            if (!file.Read(text.get(), length + 1)) return false;
            ScrambleScriptText(text.get(), length);
            text[length] = '\0';  // forced: the parser must never run off the text
            source->text = std::move(text);
            source->textLength = int32_t(length);
        }
        if (!source->SiblingFollows()) return true;
    }
}

// The rest of `folder`'s record after its header: its subfolders, then its sources.
bool LoadFolderBody(CScriptFolder* folder, CDataFile& file, int depth) {
    uint32_t hasFolders = 0;
    if (!file.Read32(hasFolders)) return false;
    if (hasFolders != 0) {
        if (depth >= kMaxScriptFolderDepth) return false;
        for (;;) {
            CScriptFolder* sub = folder->AddFolder("");
            if (!sub->LoadHeader(file)) return false;
            if (!LoadFolderBody(sub, file, depth + 1)) return false;
            if (!sub->SiblingFollows()) break;
        }
    }
    uint32_t hasSources = 0;
    if (!file.Read32(hasSources)) return false;
    if (hasSources != 0) return LoadSources(folder, file);
    return true;
}

// The log's progress mark for a source read from its own file.
const char kProgressMark[] = ".\n";

// Where a source without a text lives: each folder below the root is a directory named after
// it, the root's sources lie in the current folder. Built as one relative path for the
// resolver, so the walk changes no folder and cannot leave the project.
std::string PlainSourcePath(const CScriptSource* source) {
    std::vector<const CSourceTreeNode*> steps{source};
    for (const CSourceTreeFolder* f = source->parent; f != nullptr && f->parent != nullptr;
         f = f->parent) {
        steps.push_back(f);
    }
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!path.empty()) path += '\\';
        path += (*it)->name.text;
    }
    return path;
}

// Gives a source that has no text the bytes of its file. False when there is nothing to
// compile: the file cannot be opened or read (reported), or it is empty.
bool ReadPlainSource(CScriptSource* source) {
    CDataFile file;
    if (!file.Open(PlainSourcePath(source).c_str(), false)) {
        ReportCompileError(nullptr, kErrorCannotOpenSource);
        return false;
    }
    ReportCompileError(nullptr, kProgressMark);
    const uint32_t size = file.GetSize();
    if (size == 0) return false;
    // The text's length is a signed 32-bit count with room for the NUL.
    if (size >= 0x7FFFFFFFu) {
        ReportCompileError(nullptr, kErrorReadingSource);
        return false;
    }
    auto text = std::make_unique<char[]>(size_t(size) + 1);
    if (!file.Read(text.get(), size)) {
        ReportCompileError(nullptr, kErrorReadingSource);
        return false;
    }
    text[size] = '\0';
    source->text = std::move(text);
    source->textLength = int32_t(size);
    return true;
}

void CompileSource(CScriptSource* source) {
    g_currentSource = source;
    g_compileFileName = source->GetFullPath();
    // Every data-file source has a text; one made without comes from its own file.
    const bool fromDataFile = source->text != nullptr;
    if (!fromDataFile && !ReadPlainSource(source)) return;
    source->lineIndex = std::make_unique<CLineIndex>(source->text.get());
    const char* start = SkipSpace(source->text.get());
    if (start == nullptr) return;  // a comment never closed: the text stays
    ParseSource(start);
    if (!fromDataFile) return;  // a plain file's text is not overwritten
    // The nodes keep addresses into the text but never read its bytes again.
    for (int32_t i = 0; i < source->textLength; ++i) {
        source->text[i] = static_cast<char>(NextRandom() & 0xFF);
    }
}

}  // namespace

void ScrambleScriptText(char* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t mask = uint8_t(uint8_t(((i + 1) * 2654435761u) >> 24) ^ 0x5A);
        bytes[i] = static_cast<char>(uint8_t(bytes[i]) ^ mask);
    }
}

bool SaveScriptTree(const CScriptFolder* root, CDataFile& file) {
    if (!file.Write32(kScriptDataVersion)) return false;
    return SaveFolders(root, file, 0);
}

bool LoadScriptTree(CScriptFolder* root, CDataFile& file) {
    if (!root->LoadHeader(file)) return false;
    return LoadFolderBody(root, file, 0);
}

bool ReadScriptData(CScript& script, const char* key) {
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(kScriptDataPath, false)) {
        MessageBoxF("%s", kScriptDataCannotOpen);
        return false;
    }
    if (!file.Unscramble(key)) {
        file.Close();
        MessageBoxF("%s", kNotScriptDataFile);
        return false;
    }
    uint32_t version = 0;
    if (!file.Read32(version)) {
        file.Close();
        MessageBoxF("%s", kNotScriptDataFile);
        return false;
    }
    if (version != kScriptDataVersion) {
        file.Close();
        MessageBoxF("%s", kScriptDataWrongVersion);
        return false;
    }
    delete script.root;
    script.root = new CScriptFolder(nullptr, "");
    const bool loaded = LoadScriptTree(script.root, file);
    file.Close();
    if (!loaded) {
        // A damaged tree is never compiled: it may hold half-read nodes.
        delete script.root;
        script.root = nullptr;
        MessageBoxF("%s", kNotScriptDataFile);
        return false;
    }
    return true;
}

void CheckScript(CScript& script) {
    auto checkSource = [](CScriptSource* source) {
        g_currentSource = source;
        g_compileFileName = source->GetFullPath();
        for (CDeclaration* d = source->fileStatics.head; d != nullptr; d = d->next) {
            static_cast<CVariable*>(d)->Check();
        }
        for (CDeclaration* d = source->staticFunctions.head; d != nullptr; d = d->next) {
            static_cast<CScriptFunction*>(d)->CheckBody();
        }
    };
    ForEachSource(script.root, checkSource);
    for (CDeclaration* d = script.globals.head; d != nullptr; d = d->next) {
        static_cast<CVariable*>(d)->Check();
    }
    for (CDeclaration* d = script.functions.head; d != nullptr; d = d->next) {
        static_cast<CScriptFunction*>(d)->CheckBody();
    }
    for (CDeclaration* d = script.mapFunctions.head; d != nullptr; d = d->next) {
        static_cast<CScriptFunction*>(d)->CheckBody();
    }
}

bool CompileScriptTree(CScript& script, CCompileLog* sink) {
    g_compileLog = sink;
    g_compilingScript = &script;
    ForEachSource(script.root, CompileSource);
    CheckScript(script);
    return true;
}

bool LoadScriptData(CScript& script, const char* key, CCompileLog* sink) {
    if (!ReadScriptData(script, key)) return false;
    return CompileScriptTree(script, sink);
}
