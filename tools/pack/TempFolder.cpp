// A fresh scratch folder for test fixtures, removed with its contents when the object goes.
#include "tools/pack/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kestu::pack {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestu-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("kestu: cannot make a temporary folder");
        std::abort();
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kestu::pack
