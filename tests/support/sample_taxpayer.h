#pragma once
// The sample taxpayer of the fixture dictionaries, registered in a throw-away
// program folder: its dictionaries copied in, its index created, and a
// session holding its loaded lists.
#include <filesystem>
#include <string>
#include <vector>

#include "base/session.h"
#include "returns/business_tax.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "support/program_folder.h"
#include "support/sample_session.h"
#include "support/recording_operator.h"
#include "ui/working_form.h"

namespace quill::testing {

// A business tax scope of the sample with the given rate and calculate type "1".
inline const RArticleItem* sampleScope(const Dictionaries& d, const std::string& rate) {
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.ArticleItemCode.starts_with("03") && a.TaxRate == rate && a.CalculateType == "1")
      return &a;
  return nullptr;
}

// A window test's world: a program folder holding the sample taxpayer, a
// recording operator, a clock fixed on 2026-12-11 and the form context over them.
struct SampleWindowWorld {
  ProgramFolder folder;  // first: the taxpayer is registered in it
  Session session = sampleTaxpayer();
  RecordingOperator op;
  FixedClock clock{Date{2026, 12, 11}};
  FormContext context{session, op, clock};
};

// Saves a business tax return of one row at the sample's 5 percent scope, as
// the return window would, with today's period; returns its file name.
inline std::string saveSampleReturn(const SampleWindowWorld& w, const std::string& materialId,
                                    const char* income) {
  GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
  const RArticleItem* scope = sampleScope(w.session.dictionaries, "0.05");
  tax.setCell(0, business_tax::kTaxItem, scope->TaxItemCode);
  tax.setCell(0, business_tax::kScope, scope->ArticleItemCode);
  tax.setCell(0, business_tax::kIncome, income);
  tax.recalculate(0, {w.session.dictionaries, "SB001"});
  const ReturnInput input{materialId, defaultPeriod(HeaderKind::Monthly, w.clock.today()),
                          defaultHeaderValues(w.session), declarationCells(), {&tax, &withheld}};
  return saveReturn(businessTaxDefinition(), input, w.session, w.clock.today());
}

}  // namespace quill::testing
