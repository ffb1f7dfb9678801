#pragma once
#include <QWidget>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "base/dates.h"
#include "base/operator.h"
#include "base/session.h"
#include "ui/working_form.h"

class QLabel;
class QLineEdit;

namespace quill {

class Picture;
class TFilingCalendarForm;
class WorkingForm;

// The main window after login: banner with minimise and close pictures, the
// left panel with the six section buttons and the operator's identity, and the
// dock panel with the active section's function buttons, where working forms dock.
class TmainForm : public QWidget {
  Q_OBJECT
 public:
  TmainForm(Operator& op, const Clock& clock, QWidget* parent = nullptr);

  // Fills the identity fields and labels from a session.
  void setSession(const Session& session);
  const Session& session() const { return session_; }
  // Shows the window application-modal over the login window and runs FormShow.
  void openModal();

  int activeSection() const { return ActiveSection_; }
  // How modal dialogs are shown, here and in the forms docked from here.
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  // The show procedure again, after a successful synchronisation.
  void reloadDictionaries();
  // After a successful synchronisation: every section and section 1's four
  // buttons usable again, then the dictionaries are reloaded.
  void unlockAfterSync();

  // The filing calendar: the first view of the dock panel after login.
  TFilingCalendarForm* filingCalendar() const { return calendar_; }
  // "申报日历": the calendar over the dock panel again, read anew.
  void showCalendar();

  // Puts the inactive picture on the previous section's button and the active
  // one on the new section's; throws quill::Error naming a picture that cannot be loaded.
  void SwitchSection(int newSection, int previousSection);

 public slots:
  // Loads the dictionaries into the session, reports their errors and, when
  // one is empty, leaves only the password change and synchronisation usable.
  void FormShow();

  void menu1Click() { sectionPress(1); }
  void menu2Click() { sectionPress(2); }
  void menu3Click() { sectionPress(3); }
  void menu4Click() { sectionPress(4); }
  void menu5Click() { sectionPress(5); }
  void menu6Click() { sectionPress(6); }

  void button1Click() { buttonPress(1); }
  void button2Click() { buttonPress(2); }
  void button3Click() { buttonPress(3); }
  void button4Click() { buttonPress(4); }
  void button5Click() { buttonPress(5); }
  void button6Click() { buttonPress(6); }
  void button7Click() { buttonPress(7); }

  // Minimises the application.
  void Image2Click();
  // Ends the application.
  void Image3Click();

 signals:
  void terminateRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // A double click on the banner maximises the window or restores it.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The banner, the menu column and the dock panel follow the window's size.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void sectionPress(int section);
  void buttonPress(int button);
  // Enables, pictures and shows the active section's buttons; hides and
  // disables the others. `strict`: a picture that cannot be loaded throws.
  void layOutButtons(bool strict);
  void apply(const std::vector<nav::Enablement>& changes);

  // The one place where forms are made: a new working form for the dock panel,
  // or nullptr for a form that does not exist yet.
  WorkingForm* createWorkingForm(nav::Form form);
  // Runs a modal dialog of the navigation table.
  void runDialog(nav::Form form);
  void dock(WorkingForm* form);

  Operator& op_;
  const Clock& clock_;
  Session session_;
  ModalRunner runner_ = runModal;
  int ActiveSection_ = 1;

  QLabel* LUserId_;
  QLabel* LSoftVersion_;
  QLineEdit* UserID_;
  QLineEdit* TaxRegCode_;
  QLineEdit* Version_;
  QLineEdit* LatestVersionInfo_;
  QWidget* showPanel_;
  Picture* menus_[nav::kSectionCount + 1] = {};  // menus_[1..6]
  Picture* buttons_[nav::kButtonCount + 1] = {};  // buttons_[1..7]
  TFilingCalendarForm* calendar_;
  QPoint dragOffset_;
};

}  // namespace quill
