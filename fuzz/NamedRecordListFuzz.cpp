// Fuzz target: a list of named records loaded from any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DataFile.h"
#include "platform/Record.h"

namespace {

struct FuzzRecord : CNamedRecord {
    CRecord* Clone() const override { return new FuzzRecord(*this); }
    CRecord* CreateNext(CDataFile&) override { return new FuzzRecord; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    CRecord* head = new FuzzRecord;
    CRecord::LoadList(head, file);
    // Each record takes at least its presence word.
    if (static_cast<size_t>(CRecord::Count(head)) > size / 4 + 1) __builtin_trap();
    CRecord::FindById(head, 3);
    CRecord::Sort(&head);
    delete head;
    return 0;
}
