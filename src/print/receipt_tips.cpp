/*
 * Puts each body row's latest receipt, found by the row's material id, into that row's tooltip;
 * nothing changes for an unusable user id, no receipts, or unmatched rows.
 */
#include "print/receipt_tips.h"

#include "base/names.h"
#include "store/receipts.h"
#include "ui/grid.h"

namespace quill {

void showReceipts(GridModel& model, const std::string& userId,
                  const std::function<std::string(int row)>& materialIdOf) {
  if (!isSafePathComponent(userId)) return;
  const auto receipts = latestReceipts(userFolder(userId));
  if (receipts.empty()) return;
  for (int row = model.firstBodyRow(); row <= model.lastBodyRow(); ++row) {
    const auto found = receipts.find(materialIdOf(row));
    if (found != receipts.end())
      model.setRowToolTip(row, QString::fromStdString(receiptText(found->second)));
  }
}

}  // namespace quill
