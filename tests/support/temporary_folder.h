#pragma once
// A folder of one test's own under /tmp, made empty and removed with all it holds when the object
// goes, however the test ends. The tests name their files in it with Path(name).
//
//     TemporaryFolder folder;
//     Cli({"--plot", folder.Path("chart.svg")});

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace lumbra_test {

// The names in a folder, without "." and "..": empty when there is no such folder.
inline std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        // Not $TMPDIR: several tests point the programs' TMPDIR at folders that do not exist.
        std::string name = "/tmp/lumbra-test-XXXXXX";
        if (::mkdtemp(name.data()) != nullptr)
            folder_ = name;
        else
            ADD_FAILURE() << "cannot make a temporary folder under /tmp";
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::set<std::string> Entries() const { return FolderEntries(folder_); }

private:
    std::string folder_;
};

}  // namespace lumbra_test
