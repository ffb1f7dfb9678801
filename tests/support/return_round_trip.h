/*
 * Saves a return through saveReturn with a fresh material id, the default period for today,
 * default header values and declaration cells. It then finds the matching entry in the user's
 * index, reads the stored material back, and restores it into new grids built from the definition.
 * RoundTrip owns those grids, so the pointers handed to restoreReturn stay valid as long as the
 * result lives.
 */
#pragma once
// A return saved as its window would save it, and read back into fresh grids.
#include <memory>
#include <string>
#include <vector>

#include "returns/return_definition.h"
#include "store/doc_index.h"
#include "store/guid.h"

namespace quill::testing {

struct RoundTrip {
  std::string file;
  RSimpleInfo entry;          // its index entry
  MaterialContent content;    // as read back
  std::vector<std::unique_ptr<GridData>> grids;  // restored
  Period period;
};

inline RoundTrip saveAndReopen(const ReturnDefinition& def, const std::vector<const GridData*>& grids,
                               const Session& session, const Date& today) {
  RoundTrip out;
  const ReturnInput input{newMaterialId(), defaultPeriod(def.header, today),
                          defaultHeaderValues(session), declarationCells(), grids};
  out.file = saveReturn(def, input, session, today);
  // If no index entry has the new material id, entry stays default-constructed.
  for (const RSimpleInfo& e : searchIndex(session.UserID, "01", "", "", def.typeCode, ""))
    if (e.MaterialId == input.materialId) out.entry = e;
  out.content = *readMaterial(out.file, session.UserID, "01", def.typeCode);
  std::vector<GridData*> fresh;
  for (const GridDefinition* g : def.grids) {
    out.grids.push_back(std::make_unique<GridData>(*g));
    fresh.push_back(out.grids.back().get());
  }
  HeaderValues header;
  HeaderCells declaration;
  restoreReturn(def, out.content, out.period, header, declaration, fresh);
  return out;
}

}  // namespace quill::testing
