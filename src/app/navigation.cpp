/*
 * Turns section and button numbers into the main window's data. A fixed table holds the six
 * sections, and a route table maps each (section, button) pair to the form that button opens.
 * Picture file names are built from each section's picture number, and enablement changes are
 * listed by object name. logo() goes through section(), so sectionPicture and buttonPicture throw
 * for a section outside 1..6 before any file name is built.
 */
#include "app/navigation.h"

#include "base/error.h"

namespace quill::nav {

namespace {

// The section number and the picture number differ for sections 3, 4 and 5.
constexpr std::array<Section, kSectionCount> kSections{{
    {1, 1, 4, "menu1"},
    {2, 2, 2, "menu2"},
    {3, 4, 2, "menu3"},
    {4, 5, 1, "menu4"},
    {5, 3, 2, "menu5"},
    {6, 6, 7, "menu6"},
}};

// One entry per button a section actually has; a pair not listed here has no destination.
struct Route {
  int section;
  int button;
  Destination to;
};

// Short alias that keeps the route table readable; only the password change opens modally.
constexpr Opening D = Opening::Docked;

constexpr Route kRoutes[] = {
    {1, 1, {Form::TChangePwdForm, "TChangePwdForm", "修改密码", Opening::Modal}},
    {1, 2, {Form::TDataOutputForm, "TDataOutputForm", "数据导出", D}},
    {1, 3, {Form::TDataInputForm, "TDataInputForm", "数据导入", D}},
    {1, 4, {Form::TSyncDataForm, "TSyncDataForm", "数据同步", D}},
    {2, 1, {Form::TTaxTableInputForm, "TTaxTableInputForm", "申报表录入", D}},
    {2, 2, {Form::TtaxTableDeclareForm, "TtaxTableDeclareForm", "纳税申报表在线上传", D}},
    {3, 1, {Form::TFinanceInfoInputForm, "TFinanceInfoInputForm", "数据录入", D}},
    {3, 2, {Form::TFinanceInfoUploadForm, "TFinanceInfoUploadForm", "数据上传", D}},
    {4, 1, {Form::TPersonalTaxDetailInputForm, "TPersonalTaxDetailInputForm", "个税明细录入", D}},
    {5, 1, {Form::TInsuranceInputForm, "TInsuranceInputForm", "社保信息录入", D}},
    {5, 2, {Form::TInsuranceDeclareForm, "TInsuranceDeclareForm", "社保信息在线上传", D}},
    {6, 1, {Form::TSearchDeclareInfoForm, "TSearchDeclareInfoForm", "申报信息查询", D}},
    {6, 2, {Form::TSearchShbInfoForm, "TSearchShbInfoForm", "社保信息查询", D}},
    {6, 3, {Form::TSearchCwForm, "TSearchCwForm", "涉税财务信息查询", D}},
    {6, 4, {Form::TSearchPersonalTaxForm, "TSearchPersonalTaxForm", "个人所得税代扣代缴明细信息查询", D}},
    {6, 5, {Form::TTaxpayerInfoForm, "TTaxpayerInfoForm", "纳税人登记信息查询", D}},
    {6, 6, {Form::TSearchAuthInfoForm, "TSearchAuthInfoForm", "纳税人税种鉴定信息查询", D}},
    {6, 7, {Form::TBankInfoForm, "TBankInfoForm", "银行登记信息查询", D}},
};

// Uses the picture number, not the section number: section 3 has picture 4, so sectionPicture(3,
// true) gives "images/logo4-o.jpg" and buttonPicture(3, 2) gives "images/logo4-2.jpg".
std::string logo(int section) { return "images/logo" + std::to_string(nav::section(section).picture); }

}  // namespace

const std::array<Section, kSectionCount>& sections() { return kSections; }

const Section& section(int number) {
  if (number < 1 || number > kSectionCount)
    throw Error("没有第 " + std::to_string(number) + " 个功能区");
  return kSections[number - 1];
}

// Linear scan of the route table; section 1 button 5 matches nothing and yields nullopt.
std::optional<Destination> destination(int section, int button) {
  for (const Route& r : kRoutes)
    if (r.section == section && r.button == button) return r.to;
  return std::nullopt;
}

std::string buttonName(int button) { return "button" + std::to_string(button); }

std::string sectionPicture(int section, bool active) {
  return logo(section) + (active ? "-o.jpg" : ".jpg");
}

std::string buttonPicture(int section, int button) {
  return logo(section) + "-" + std::to_string(button) + ".jpg";
}

// When restricted, ten changes result: menu1, button1 and button4 on, button2 and button3 off,
// then menu2 through menu6 off.
std::vector<Enablement> dictionaryRestriction(bool dictionariesComplete) {
  if (dictionariesComplete) return {};
  std::vector<Enablement> changes{
      {"menu1", true}, {"button1", true}, {"button4", true}, {"button2", false}, {"button3", false}};
  for (int s = 2; s <= kSectionCount; ++s) changes.push_back({kSections[s - 1].button, false});
  return changes;
}

// Switches on buttons 1 to 4 only; buttons 5 to 7 keep whatever state they had.
std::vector<Enablement> unlockAfterSync() {
  std::vector<Enablement> changes;
  for (const Section& s : kSections) changes.push_back({s.button, true});
  for (int b = 1; b <= 4; ++b) changes.push_back({buttonName(b), true});
  return changes;
}

}  // namespace quill::nav
