// The main window's rules: sections, the navigation table, picture files and
// what the dictionaries leave usable.
#include "app/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/error.h"

using namespace quill;
using namespace quill::nav;

namespace {

// Every section button and function button, by name, with its state.
using Enabled = std::map<std::string, bool>;

// Returns a copy of state with each change applied in order, so a later change to the same widget
// wins. A change naming a widget the map lacks is reported as a failure but is still added.
Enabled applied(Enabled state, const std::vector<Enablement>& changes) {
  for (const Enablement& c : changes) {
    EXPECT_TRUE(state.count(c.widget)) << "unknown widget " << c.widget;
    state[c.widget] = c.enabled;
  }
  return state;
}

// The window right after it was made: every section on, section 1's four buttons on.
Enabled freshWindow() {
  // Buttons 1 to 4 are on because section 1 has four routes; buttons 5 up to kButtonCount start
  // off.
  Enabled state;
  for (int s = 1; s <= kSectionCount; ++s) state["menu" + std::to_string(s)] = true;
  for (int b = 1; b <= kButtonCount; ++b) state[buttonName(b)] = b <= 4;
  return state;
}

// Collects the names of the widgets that are on, so two states compare as sets whatever their off
// entries are.
std::set<std::string> enabledNames(const Enabled& state) {
  std::set<std::string> names;
  for (const auto& [name, on] : state)
    if (on) names.insert(name);
  return names;
}

}  // namespace

// Picture numbers are not the section numbers: sections 3, 4 and 5 use pictures 4, 5 and 3. The
// set of six pictures shows that no two sections share one, and the buttons column matches the
// number of routes each section has.
TEST(Navigation, SectionsHavePictureNumbersAndAsManyButtonsAsRoutes) {
  struct Case {
    int section, picture, buttons;
  } cases[] = {{1, 1, 4}, {2, 2, 2}, {3, 4, 2}, {4, 5, 1}, {5, 3, 2}, {6, 6, 7}};
  std::set<int> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const Section& s = section(c.section);
    EXPECT_EQ(s.number, c.section);
    EXPECT_EQ(s.picture, c.picture);
    EXPECT_EQ(s.buttons, c.buttons);
    EXPECT_EQ(std::string(s.button), "menu" + std::to_string(c.section));
    pictures.insert(s.picture);
    // The buttons a section shows are exactly the ones that lead somewhere.
    for (int b = 1; b <= kButtonCount; ++b)
      EXPECT_EQ(destination(c.section, b).has_value(), b <= c.buttons) << "button " << b;
  }
  EXPECT_EQ(pictures.size(), 6u);
  EXPECT_EQ(sections().size(), 6u);
  // Section numbers run from 1 to 6; 0, 7 and -1 throw Error.
  for (int bad : {0, 7, -1}) EXPECT_THROW(section(bad), Error) << bad;
}

// Button and section files use the section's picture number rather than its own number, so section
// 3, button 1 is logo4-1. Passing true to sectionPicture adds "-o".
TEST(Navigation, PictureFiles) {
  EXPECT_EQ(buttonPicture(6, 7), "images/logo6-7.jpg");
  EXPECT_EQ(buttonPicture(3, 1), "images/logo4-1.jpg");
  EXPECT_EQ(buttonPicture(4, 1), "images/logo5-1.jpg");
  EXPECT_EQ(buttonPicture(5, 2), "images/logo3-2.jpg");
  EXPECT_EQ(sectionPicture(3, true), "images/logo4-o.jpg");
  EXPECT_EQ(sectionPicture(3, false), "images/logo4.jpg");
  EXPECT_EQ(sectionPicture(5, false), "images/logo3.jpg");
  EXPECT_EQ(sectionPicture(1, true), "images/logo1-o.jpg");
  EXPECT_EQ(buttonName(7), "button7");
}

TEST(Navigation, ButtonsLeadToTheirForms) {
  struct Case {
    int section, button;
    const char* className;
    const char* caption;
    Opening opening;
  } cases[] = {
      {1, 1, "TChangePwdForm", "修改密码", Opening::Modal},
      {1, 4, "TSyncDataForm", "数据同步", Opening::Docked},
      {2, 2, "TtaxTableDeclareForm", "纳税申报表在线上传", Opening::Docked},
      {3, 1, "TFinanceInfoInputForm", "数据录入", Opening::Docked},
      {3, 2, "TFinanceInfoUploadForm", "数据上传", Opening::Docked},
      {4, 1, "TPersonalTaxDetailInputForm", "个税明细录入", Opening::Docked},
      {5, 1, "TInsuranceInputForm", "社保信息录入", Opening::Docked},
      {5, 2, "TInsuranceDeclareForm", "社保信息在线上传", Opening::Docked},
      {6, 4, "TSearchPersonalTaxForm", "个人所得税代扣代缴明细信息查询", Opening::Docked},
      {6, 5, "TTaxpayerInfoForm", "纳税人登记信息查询", Opening::Docked},
      {6, 6, "TSearchAuthInfoForm", "纳税人税种鉴定信息查询", Opening::Docked},
      {6, 7, "TBankInfoForm", "银行登记信息查询", Opening::Docked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.button));
    const auto d = destination(c.section, c.button);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->className, c.className);
    EXPECT_STREQ(d->caption, c.caption);
    EXPECT_EQ(d->opening, c.opening);
  }
  // The password change is the only dialog; every form is reached from one button.
  std::set<Form> forms;
  // Over every section and button, insert().second is false for a form reached twice, and each
  // Modal opening adds one to modal. The 18 forms equal the sum of the button counts, 4+2+2+1+2+7.
  int modal = 0;
  for (int s = 1; s <= kSectionCount; ++s)
    for (int b = 1; b <= kButtonCount; ++b)
      if (auto d = destination(s, b)) {
        EXPECT_TRUE(forms.insert(d->form).second) << d->className;
        modal += d->opening == Opening::Modal;
      }
  EXPECT_EQ(modal, 1);
  EXPECT_EQ(forms.size(), 18u);
  // These pairs lie past a section's button count or outside sections 1 to 6 and buttons 1 to 7,
  // so they lead nowhere.
  for (auto [s, b] : {std::pair{4, 2}, {2, 3}, {1, 5}, {0, 1}, {7, 1}, {6, 8}})
    EXPECT_FALSE(destination(s, b)) << s << "/" << b;
}

TEST(Navigation, IncompleteDictionariesLeaveOnlyPasswordAndSynchronisation) {
  // With complete dictionaries there is nothing to change.
  EXPECT_TRUE(dictionaryRestriction(true).empty());

  // Incomplete dictionaries leave only section 1, with just its buttons 1 and 4.
  const Enabled restricted = applied(freshWindow(), dictionaryRestriction(false));
  EXPECT_EQ(enabledNames(restricted), (std::set<std::string>{"menu1", "button1", "button4"}));

  // Even a restriction from another state leaves section 1 usable and the others off.
  Enabled allOn = freshWindow();
  // Every widget is turned on, including buttons 5 to 7, which the checks below do not look at.
  for (auto& [name, on] : allOn) on = true;
  const Enabled fromAllOn = applied(allOn, dictionaryRestriction(false));
  for (const char* off : {"menu2", "menu3", "menu4", "menu5", "menu6", "button2", "button3"})
    EXPECT_FALSE(fromAllOn.at(off)) << off;
  for (const char* on : {"menu1", "button1", "button4"}) EXPECT_TRUE(fromAllOn.at(on)) << on;

  // Synchronisation undoes it: all sections and section 1's buttons again.
  EXPECT_EQ(applied(restricted, unlockAfterSync()), freshWindow());
}
