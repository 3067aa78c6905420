// A fresh scratch folder for test fixtures, removed with its contents when the object goes.
#pragma once

#include <filesystem>

namespace kestu::pack {

class TempFolder {
public:
    // Made under the system's temporary folder ($TMPDIR or /tmp); aborts when it cannot be made,
    // since no fixture can work without it.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kestu::pack
