#include "app/program_folder.h"

#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

namespace {

const char* const kTemplateFiles[] = {"config.xml", "xml/INFO_LOGIN.xml"};

std::string absoluteOf(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) throw Error("无法确定程序文件夹“" + path + "”的位置：" + ec.message());
  return p.lexically_normal().generic_string();
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string chooseProgramFolder(const FolderInputs& in) {
  if (!in.option.empty()) return withoutTrailingSlash(absoluteOf(in.option));
  std::error_code ec;
  if (!in.exeDir.empty() && fs::is_regular_file(fs::path(in.exeDir) / "config.xml", ec))
    return withoutTrailingSlash(absoluteOf(in.exeDir));
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  fs::path base;
  if (!in.xdgDataHome.empty() && fs::path(in.xdgDataHome).is_absolute())
    base = in.xdgDataHome;
  else if (!in.home.empty() && fs::path(in.home).is_absolute())
    base = fs::path(in.home) / ".local" / "share";
  else
    throw Error("找不到用户的主文件夹（HOME 未设置），请用 --folder 指定程序文件夹");
  return withoutTrailingSlash((base / "quillmere").lexically_normal().generic_string());
}

void prepareProgramFolder(const std::string& folder, const std::string& templateDir) {
  const fs::path root(folder);
  std::error_code ec;
  fs::create_directories(root / "xml" / "ZD_Pub", ec);
  if (ec || !fs::is_directory(root / "xml" / "ZD_Pub"))
    throw Error("无法创建程序文件夹“" + folder + "”：" +
                (ec ? ec.message() : std::string("同名的文件已存在")));
  for (const char* name : kTemplateFiles) {
    const fs::path target = root / name;
    if (fs::exists(fs::symlink_status(target, ec))) continue;  // the user's own file stays
    const std::string source = (fs::path(templateDir) / name).generic_string();
    // readFile names the template file when it is missing; the copy is atomic,
    // so a start that is killed leaves either no file or the whole one.
    xml::writeFileAtomically(target.generic_string(), xml::readFile(source));
  }
}

std::string installedDataDir(const std::string& exeDir) {
  return (fs::path(exeDir).parent_path() / "share" / "quillmere").lexically_normal().generic_string();
}

}  // namespace quill
