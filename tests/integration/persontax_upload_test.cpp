// A withholding detail list saved as the form saves it and uploaded to the
// stand-in service with the transfer type "individual".
#include <gtest/gtest.h>

#include "persontax/detail.h"
#include "sandbox_client.h"
#include "support/sample_session.h"

namespace quill::integration {

TEST(PersonTaxUpload, TheDetailListGoesUpAsIndividual) {
  // An upload answer of "1" leads to the pending-levy status checked below.
  ServiceState::answerVersionCheck(false, "1.0");
  ServiceState::answerUploads("1");
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  c.session.dictionaries = testing::sampleTaxpayer().dictionaries;

  using namespace persontax;
  GridData summary(summaryGrid()), detail(detailGrid());
  const RecalcContext ctx = detailContext(c.session.dictionaries);
  // One detail line with an income of 1200 and a taxable amount of 1000 is expected to end with a
  // final tax of 200.00. refreshSummary builds the summary from the detail before the index entry
  // is made from it.
  detail.edit(0, kCertifNo, "110101199001011234", ctx);
  detail.edit(0, kTaxItem, "070601", ctx);
  detail.edit(0, kIncome, "1200", ctx);
  detail.edit(0, kTaxable, "1000", ctx);
  refreshSummary(summary, detail);
  const Date today = c.clock.today();
  const DetailHeader header = newHeader(c.session.dictionaries, today);
  RSimpleInfo entry =
      indexEntry(newMaterialId(), header, summary, kStatusEnteredNotUploaded, c.session, today);
  // The index entry starts as entered but not uploaded. Its FileName must come from saveDetail
  // before the upload can find the file.
  entry.FileName =
      saveDetail(collectMaterial(header, summary, detail, today), entry, c.session);

  std::vector<RSimpleInfo> batch{entry};
  UploadMaterials(c.ex, batch, "individual");
  ASSERT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
  EXPECT_EQ(c.entry(entry.MaterialId).TaxStutasCode, kStatusPendingLevy.code);
  EXPECT_EQ(c.entry(entry.MaterialId).TaxFinal, "200.00");
}

}  // namespace quill::integration
