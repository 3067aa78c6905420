// The script data file: the source tree's stored form, its text scramble, loading and compiling.
#pragma once

#include <cstdint>

class CCompileLog;
class CDataFile;
class CScript;
class CScriptFolder;

// The only version of the stored tree the player reads.
constexpr uint32_t kScriptDataVersion = 203;
// Deeper folders are refused: the load walks folders by recursion, so the depth is bounded
// here rather than by the size of a damaged file.
constexpr int kMaxScriptFolderDepth = 256;

// The source-text scramble: byte i is XORed with a byte of (i + 1) times a 32-bit odd
// constant, so applying it twice restores the text. Shared by the reader and the writer.
void ScrambleScriptText(char* bytes, uint32_t length);

// Writes the version word, then the whole tree from `root` (texts scrambled on the way).
bool SaveScriptTree(const CScriptFolder* root, CDataFile& file);
// Reads the tree stored after the version word into `root` (an empty folder). Every read is
// checked; a length is bounded by the bytes left, siblings load in a loop and folders at most
// kMaxScriptFolderDepth deep. False on any failure; the tree read so far stays in `root`.
bool LoadScriptTree(CScriptFolder* root, CDataFile& file);

// Opens "DATA\Script.dat" in the project folder, unscrambles it with `key`, checks the
// version and replaces the module's tree. Failure: its message box and false.
bool ReadScriptData(CScript& script, const char* key);
// Compiles the tree depth first (a folder's subfolders before its sources) with `sink` as
// the compile log (null: silent), then checks the module. Answers true. A source without a
// text is read from its file: its folders' names below the root, then its own, taken through
// the path resolver from the current folder (the project folder after ReadScriptData); no
// folder is changed.
bool CompileScriptTree(CScript& script, CCompileLog* sink);
// The two together, as the player loads its scripts.
bool LoadScriptData(CScript& script, const char* key, CCompileLog* sink = nullptr);

// The module's check: for each source in tree order its file statics, then its static
// functions; then the globals, the non-static functions and the map functions. A failed
// check does not stop the others.
void CheckScript(CScript& script);
