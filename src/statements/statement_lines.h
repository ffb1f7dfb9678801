#pragma once
// The statements' lines as tables.
#include <vector>

namespace quill {

// One statement line: its number, its label and how many spaces precede it.
struct StatementLine {
  int number;
  const char* label;
  int indent = 0;
};

const std::vector<StatementLine>& balanceSheetLines();    // CW001, lines 1 to 87
const std::vector<StatementLine>& incomeStatementLines(); // CW002, lines 1 to 64
const std::vector<StatementLine>& cashFlowLines();        // CW003, lines 1 to 76

}  // namespace quill
