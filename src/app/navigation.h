#pragma once
// The main window's rules apart from its widgets: the six sections with their
// picture numbers and button counts, which form each button opens, the picture
// files, and which section and function buttons the dictionaries leave usable.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quill::nav {

inline constexpr int kSectionCount = 6;
inline constexpr int kButtonCount = 7;  // function buttons in the dock panel

struct Section {
  int number;          // 1..6, as in menuN
  int picture;         // K of images/logoK*.jpg; not the section number
  int buttons;         // function buttons the section shows: button1..buttonN
  const char* button;  // object name of the section button: "menuN"
};

// The six sections by number.
const std::array<Section, kSectionCount>& sections();
// One section; throws quill::Error for a number outside 1..6.
const Section& section(int number);

// Every form a function button can open.
enum class Form {
  TChangePwdForm,
  TDataOutputForm,
  TDataInputForm,
  TSyncDataForm,
  TTaxTableInputForm,
  TtaxTableDeclareForm,
  TFinanceInfoInputForm,
  TFinanceInfoUploadForm,
  TPersonalTaxDetailInputForm,
  TInsuranceInputForm,
  TInsuranceDeclareForm,
  TSearchDeclareInfoForm,
  TSearchShbInfoForm,
  TSearchCwForm,
  TSearchPersonalTaxForm,
  TTaxpayerInfoForm,
  TSearchAuthInfoForm,
  TBankInfoForm,
};

enum class Opening {
  Docked,  // a new instance fills the dock panel, on top of what is docked
  Modal,   // a modal dialog over the main window
};

struct Destination {
  Form form;
  const char* className;  // "TDataOutputForm"
  const char* caption;    // "数据导出"
  Opening opening;
};

// What function button `button` (1..7) of section `section` (1..6) opens;
// nullopt for a button the section does not have.
std::optional<Destination> destination(int section, int button);

// Object name of function button i: "buttonI".
std::string buttonName(int button);

// "images/logoK.jpg" for an inactive section button, "images/logoK-o.jpg" for the active one.
std::string sectionPicture(int section, bool active);
// "images/logoK-I.jpg": the picture of function button I of a section.
std::string buttonPicture(int section, int button);

// Turning one section or function button on or off, by object name.
struct Enablement {
  std::string widget;
  bool enabled;
  friend bool operator==(const Enablement&, const Enablement&) = default;
};

// What the window changes after loading the dictionaries: nothing when every
// list holds an entry; otherwise only the password change and synchronisation
// stay usable (menu1, button1, button4), the other sections are switched off.
std::vector<Enablement> dictionaryRestriction(bool dictionariesComplete);
// Undoes the restriction after a successful synchronisation: all sections and
// the four buttons of section 1.
std::vector<Enablement> unlockAfterSync();

}  // namespace quill::nav
