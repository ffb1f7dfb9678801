#pragma once
// What the fuzz targets share: a scratch program folder, made the working
// directory once per process and removed at exit, and writing an input into it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace quill::fuzz {

inline void enterScratchFolder() {
  static const bool entered = [] {
    namespace fs = std::filesystem;
    static std::string root = (fs::temp_directory_path() / "quillmere-fuzz-XXXXXX").string();
    if (!mkdtemp(root.data())) abort();
    fs::create_directories(fs::path(root) / "xml" / "ZD_Pub");
    fs::create_directories(fs::path(root) / "xml" / "u1");
    fs::current_path(root);
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  (void)entered;
}

inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace quill::fuzz
