/*
 * Lists a user's earlier materials of one type and builds the texts a form shows when it starts
 * from one of them. earlierMaterials filters and orders index entries; the note and message
 * builders all take their period wording from earlierPeriodText.
 */
#include "store/earlier_materials.h"

#include <algorithm>
#include <tuple>

#include "base/error.h"
#include "store/material_types.h"

namespace quill {

InfoList earlierMaterials(const std::string& userId, const std::string& dataClass,
                          const std::string& typeCode, const Date& before) {
  const std::string limit = isoText(before);
  InfoList all = searchIndex(userId, dataClass, "", "", typeCode, "");
  InfoList out;
  // Later entries of the index were saved later; walking backwards keeps
  // them first among equal periods through the stable sort.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const auto begin = parseIsoDate(it->TaxTermBegin);
    const auto end = parseIsoDate(it->TaxTermEnd);
    // Skips entries whose begin or end is no date, whose end is not strictly before the cutoff (so
    // a period ending on `before` itself is out), or whose end precedes its begin.
    if (!begin || !end || !(isoText(*end) < limit) || isoText(*end) < isoText(*begin)) continue;
    out.push_back(std::move(*it));
  }
  // Descending on the raw period texts; because the sort is stable, equal periods keep the
  // reversed index order built above.
  std::stable_sort(out.begin(), out.end(), [](const RSimpleInfo& a, const RSimpleInfo& b) {
    return std::tie(a.TaxTermBegin, a.TaxTermEnd) > std::tie(b.TaxTermBegin, b.TaxTermEnd);
  });
  return out;
}

MaterialContent readEarlierMaterial(const RSimpleInfo& entry) {
  auto content = readMaterial(entry.FileName, entry.UserId, entry.DataClassCode,
                              entry.MaterialTypeCode);
  if (!content) throw Error("材料类型" + entry.MaterialTypeCode + "没有读取格式。");
  return *content;
}

std::string earlierPeriodText(const RSimpleInfo& entry) {
  std::string label;
  try {
    // periodLabel throws on an unparsable date and returns empty for spans it has no name for,
    // such as January to February; both cases fall back to "begin至end".
    label = periodLabel(entry.TaxTermBegin, entry.TaxTermEnd);
  } catch (const std::exception&) {
  }
  return label.empty() ? entry.TaxTermBegin + "至" + entry.TaxTermEnd : label;
}

std::string startFromQuestion(const RSimpleInfo& entry) {
  return "是否以上期（" + earlierPeriodText(entry) + "）的申报表为底稿？";
}

std::string startedFromNote(const RSimpleInfo& entry) {
  return "本表以上期（" + earlierPeriodText(entry) + "）的申报表 " + entry.FileName + " 为底稿";
}

std::string priorYearNote(const RSimpleInfo& entry) {
  return "上年数取自上年（" + earlierPeriodText(entry) + "）的申报表 " + entry.FileName;
}

std::string startFailedMessage(const RSimpleInfo& entry, const std::string& reason) {
  return "上期（" + earlierPeriodText(entry) + "）的申报表 " + entry.FileName +
         " 无法读取，已打开空白申报表。\n" + reason;
}

}  // namespace quill
