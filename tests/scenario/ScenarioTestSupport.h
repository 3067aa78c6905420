// Test support for scenario records: a fixture with a fresh scenario root and a scratch
// folder, loading a record chain from given bytes and saving one back to bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/Record.h"
#include "scenario/ScenarioData.h"
#include "tests/platform/CoreTestSupport.h"
#include "tests/scenario/ByteBuilder.h"

namespace kestu::test {

// What loading a chain answered, how many bytes it took, and the chain itself.
template <class T>
struct Loaded {
    bool ok = false;
    uint32_t consumed = 0;
    std::unique_ptr<T> record;
};

// Each test gets an empty g_scenarioData (lists can be hung into it) and a folder that saves
// are written into.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        delete g_scenarioData;
        g_scenarioData = new CScenarioData;
    }
    void TearDown() override {
        delete g_scenarioData;
        g_scenarioData = nullptr;
    }

    // Loads `bytes` as a chain of T, the way an owner loads a list: a first record, then the
    // successors that presence words name.
    template <class T>
    Loaded<T> LoadChain(const Bytes& bytes) {
        return LoadChainInto<T>(bytes, new T);
    }
    // The same with a given first record (owned by the answer).
    template <class T>
    Loaded<T> LoadChainInto(const Bytes& bytes, T* first) {
        Loaded<T> out;
        out.record.reset(first);
        CDataFile file;
        file.OpenMemory(bytes);
        out.ok = CRecord::LoadList(out.record.get(), file);
        out.consumed = file.GetPosition();
        return out;
    }

    // Anything with Load(CDataFile&), such as a growth curve.
    template <class T>
    Loaded<T> LoadValue(const Bytes& bytes) {
        Loaded<T> out;
        out.record = std::make_unique<T>();
        CDataFile file;
        file.OpenMemory(bytes);
        out.ok = out.record->Load(file);
        out.consumed = file.GetPosition();
        return out;
    }

    // The bytes that saving the chain from `head` writes (empty when a write failed).
    Bytes SaveChain(CRecord* head) {
        bool ok = false;
        Bytes bytes =
            WrittenBytes(project_, [&](CDataFile& f) { ok = CRecord::SaveList(head, f); });
        EXPECT_TRUE(ok);
        return bytes;
    }
    template <class T>
    Bytes SaveValue(const T& value) {
        bool ok = false;
        Bytes bytes = WrittenBytes(project_, [&](CDataFile& f) { ok = value.Save(f); });
        EXPECT_TRUE(ok);
        return bytes;
    }

    TempProject project_;
};

inline std::string Text(const CString& s) {
    return std::string(s.text, s.length);
}

}  // namespace kestu::test
