/*
 * Builds RowRule values whose predicate captures column indexes and returns true when a row
 * passes. Each rule carries its message text and leaves its third member empty.
 */
#include "engine/rules.h"

#include <cctype>

#include "base/utf8.h"
#include "engine/row_math.h"

namespace quill {

namespace rules {

RowRule notBlank(int column, std::string text) {
  return {[column](const RowRef& r) { return !r.blank(column); }, std::move(text), {}};
}

RowRule isNumber(int column, std::string text) {
  return {[column](const RowRef& r) { return r.isNumber(column); }, std::move(text), {}};
}

RowRule nonNegative(int column, std::string text) {
  // A blank or non-numeric cell fails here. nonNegativeWhenNumber differs: there only a number
  // below zero fails.
  return {[column](const RowRef& r) { return r.isNumber(column) && numberAt(r, column) >= 0; },
          std::move(text), {}};
}

RowRule nonNegativeWhenNumber(int column, std::string text) {
  return {[column](const RowRef& r) { return !r.isNumber(column) || numberAt(r, column) >= 0; },
          std::move(text), {}};
}

RowRule startsWithColumn(int scopeColumn, int itemColumn, std::string text, size_t chars) {
  return {[=](const RowRef& r) {
            // The whole item column must equal the scope column's prefix, not merely start with
            // it. For example, with chars = 2 and a scope of "1001", an item of "10" passes and an
            // item of "1001" fails.
            return leftChars(r.text(scopeColumn), chars) == r.text(itemColumn);
          },
          std::move(text), {}};
}

RowRule requiredWhenNonZero(int column, int required, std::string text) {
  return {[=](const RowRef& r) {
            // A blank or non-numeric `column` never demands `required`. Only a number other than
            // zero does, and then `required` must not be blank.
            return !(r.isNumber(column) && numberAt(r, column) != 0) || !r.blank(required);
          },
          std::move(text), {}};
}

RowRule alphanumeric(int column, size_t length, std::string text) {
  return {[=](const RowRef& r) {
            const std::string& t = r.text(column);
            // size() counts bytes, and isalnum is applied to each byte, so a value with multi-byte
            // UTF-8 characters fails both the length and the character test differently from plain
            // ASCII.
            if (t.size() != length) return false;
            for (unsigned char c : t)
              if (!std::isalnum(c)) return false;
            return true;
          },
          std::move(text), {}};
}

}  // namespace rules

}  // namespace quill
