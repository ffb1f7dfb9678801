/*
 * Creates a temporary directory, copies config.xml and xml/INFO_LOGIN.xml into it from
 * QUILL_DATA_DIR, and makes it the working directory. The destructor goes back to the previous
 * directory and deletes the tree. Because the working directory is process-wide, relative paths
 * given to read() and write() resolve inside the folder while an instance lives.
 */
#pragma once
// A throw-away program folder made the working directory for one test, laid
// out like a fresh installation: config.xml, xml/INFO_LOGIN.xml, xml/ZD_Pub/.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quill::testing {

class ProgramFolder {
 public:
  ProgramFolder() {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "quillmere-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    fs::create_directories(root_ / "xml" / "ZD_Pub");
    fs::copy_file(fs::path(QUILL_DATA_DIR) / "config.xml", root_ / "config.xml");
    fs::copy_file(fs::path(QUILL_DATA_DIR) / "xml" / "INFO_LOGIN.xml",
                  root_ / "xml" / "INFO_LOGIN.xml");
    fs::current_path(root_);
  }
  ~ProgramFolder() {
    std::error_code ec;
    // Leaves the folder before deleting it; errors go into ec instead of being thrown from the
    // destructor.
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(root_, ec);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty string, because the unopened stream reads as end of input.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path root_;
};

}  // namespace quill::testing
