#pragma once
// The stored materials a new one may start from: those of its type whose
// period ended before the new period begins, newest first, and the texts
// the forms show about them.
#include <string>

#include "base/dates.h"
#include "store/doc_index.h"
#include "store/materials.h"

namespace quill {

// A user's materials of one type whose period ends before `before`, newest
// period first (of equal periods the later saved first). Entries whose
// period is no pair of dates are left out.
InfoList earlierMaterials(const std::string& userId, const std::string& dataClass,
                          const std::string& typeCode, const Date& before);

// Reads an earlier material; throws quill::Error naming the file when it is
// missing, malformed or of another type.
MaterialContent readEarlierMaterial(const RSimpleInfo& entry);

// The label of a material's period: periodLabel, or "yyyy-mm-dd至yyyy-mm-dd"
// for a period that has none.
std::string earlierPeriodText(const RSimpleInfo& entry);
// "是否以上期（<period>）的申报表为底稿？"
std::string startFromQuestion(const RSimpleInfo& entry);
// The status bar's note of a return started from `entry`.
std::string startedFromNote(const RSimpleInfo& entry);
// The status bar's note of an annual return whose prior-year figures come from `entry`.
std::string priorYearNote(const RSimpleInfo& entry);
// The message when `entry` cannot be read: the form stays empty.
std::string startFailedMessage(const RSimpleInfo& entry, const std::string& reason);

}  // namespace quill
