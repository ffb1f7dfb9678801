#pragma once
// Text files in a legacy code page (GB2312 for the detail lists that payroll
// programs exchange): conversion to and from UTF-8 line by line, so a fault
// can be named by its line, and a bounded read of the whole file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

inline constexpr const char* kLegacyCodePage = "GB2312";

// One conversion direction between UTF-8 and a code page (iconv). Not
// thread-safe; make one per use.
class CodePageText {
 public:
  explicit CodePageText(const char* codePage);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  // Code-page bytes to UTF-8; nullopt when a byte sequence is not valid there.
  std::optional<std::string> decode(std::string_view bytes);
  // UTF-8 to code-page bytes; nullopt when a character has no code there.
  std::optional<std::string> encode(std::string_view utf8);

 private:
  std::optional<std::string> convert(void* cd, std::string_view in);
  void* toUtf8_;
  void* fromUtf8_;
};

// Reads a whole file of at most `maxBytes`; throws quill::Error with an
// operator message when it cannot be opened or is larger.
std::string readBoundedFile(const std::string& path, std::size_t maxBytes);

// The lines of a text: ended by LF or CR LF; a last line without an end
// counts; an empty text has none.
std::vector<std::string_view> textLines(std::string_view text);

}  // namespace quill
