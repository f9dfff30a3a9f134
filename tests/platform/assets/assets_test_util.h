// Helpers for the asset tests: a private temporary folder and a small package source tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/crypto.h"
#include "platform/assets/streams.h"
#include "support/temp_dir.h"

namespace kavo::test {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    return platform::assets::ReadFileText(path);
}

// A package root: a template, a text file and a data file in Assets/Res, a scene in Assets/Scenes and a raw
// module in Assets/DllBytes.
inline void WriteSampleSource(const std::filesystem::path& root) {
    WriteText(root / "Assets/Res/StaticRes.template", R"({"objects":[{"name":"StaticRes"}]})");
    WriteText(root / "Assets/Res/hello.txt", "hello, 世界");
    WriteText(root / "Assets/Res/config.json", R"({"speed": 3})");
    WriteText(root / "Assets/Scenes/Root.engine", R"({"objects":[{"name":"KAVORoot"}]})");
    WriteText(root / "Assets/DllBytes/HotUpdate.dll", std::string("\x7f"
                                                                  "ELF\0\1\2module",
                                                                  13));
}

}  // namespace kavo::test
