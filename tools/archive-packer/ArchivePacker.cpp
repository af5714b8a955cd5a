// Build-machine tool: packs every file below a folder into one resource
// archive for host.dll. Entry names are the paths relative to the folder,
// with "/" between parts; files whose names start with "." are left out.
// Each NAME=FILE after the folder adds a file made by the build under NAME.
//
//   orvn-archive-packer OUT.bin FOLDER [NAME=FILE ...]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ResourceArchivePack.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.bin FOLDER [NAME=FILE ...]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[2];
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        if (item.path().filename().string().rfind('.', 0) == 0) continue;
        files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());  // the same archive on every build

    std::vector<std::pair<std::string, fs::path>> named;  // entry name, file
    for (const auto& file : files) named.emplace_back(fs::relative(file, root).generic_string(), file);
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == 0 || eq == std::string::npos || eq + 1 == arg.size()) {
            std::fprintf(stderr, "not NAME=FILE: %s\n", argv[i]);
            return 2;
        }
        named.emplace_back(arg.substr(0, eq), fs::path(arg.substr(eq + 1)));
    }

    std::vector<ArchivePackEntry> entries;
    for (const auto& [name, file] : named) {
        for (const ArchivePackEntry& other : entries)
            if (other.name == name) {
                std::fprintf(stderr, "two entries named %s\n", name.c_str());
                return 1;
            }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 1;
        }
        ArchivePackEntry e;
        e.name = name;
        e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        entries.push_back(std::move(e));
    }

    std::string error;
    const std::vector<uint8_t> bytes = PackArchive(entries, &error);
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: %s\n", root.string().c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
