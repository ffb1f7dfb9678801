#pragma once
// The detail lines of a withholding return as a plain text file, for payroll
// programs and spreadsheets: one person per line, the twelve line fields
// separated by ",", lines ended by CR LF, in the legacy code page (GB2312).
//
// Reading is looser: a comma, TAB or ";" ends exactly one field (so an empty
// field and a name with a space survive); a line with none of these is split
// at runs of spaces. A blank line is an empty row.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/materials.h"

namespace quill::persontax {

// The largest file an import reads.
inline constexpr std::size_t kMaxImportBytes = 16u * 1024u * 1024u;
// The longest field a line may carry (the grid's cell limit).
inline constexpr std::size_t kMaxFieldChars = 30;

// The fields of one line (UTF-8), trimmed of blanks.
std::vector<std::string> splitDetailLine(std::string_view line);

// The line records of a text already in UTF-8. Throws quill::Error naming
// the first line with too few or too many fields or a field too long.
Rows parseDetailText(std::string_view utf8);
// Reads a file in the legacy code page; also refuses a file too large or a
// line that is not valid in the code page. Nothing is returned on a fault.
Rows readDetailFile(const std::string& path);

// The text of the records, UTF-8, one line each ended by CR LF. Throws
// quill::Error naming the row and field when a field holds a separator.
std::string detailText(const Rows& records);
// Writes the records to a file in the legacy code page, atomically: on any
// fault (a character the code page lacks, a write error) the file is left
// as it was and quill::Error says why.
void writeDetailFile(const std::string& path, const Rows& records);
// The message of a successful export: how many persons went to which file.
std::string exportedText(std::size_t persons, const std::string& path);

}  // namespace quill::persontax
