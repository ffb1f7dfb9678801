#pragma once
// The synchronisation form: asks the server what it has for a period of
// upload dates and a data class, and fetches and stores the ticked entries.
// After a successful synchronisation the main window is unlocked.
#include <vector>

#include "server/sync.h"
#include "ui/working_form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace quill {

class Grid;

class TSyncDataForm : public WorkingForm {
  Q_OBJECT
 public:
  TSyncDataForm(const FormContext& context, Session& session, QWidget* parent = nullptr,
                CommandSender send = sendCommand);

  Grid* grid() const { return grid_; }
  QComboBox* dataClass() const { return dataClass_; }
  QDateEdit* uploadTimeBegin() const { return begin_; }
  QDateEdit* uploadTimeEnd() const { return end_; }
  // "全选": ticks or clears every row of the result.
  QCheckBox* selectAll() const { return selectAll_; }

  void selectButtonClick();  // "查询"
  void Button1Click();       // "同步"

 signals:
  // Everything ticked was stored: the main window unlocks and reloads.
  void synchronised();

 private:
  void showRows();
  void tickAll(bool ticked);
  void showTickedAll();
  void message(const std::string& text);

  Session& session_;
  CommandSender send_;
  QDateEdit* begin_;
  QDateEdit* end_;
  QComboBox* dataClass_;
  Grid* grid_;
  QCheckBox* selectAll_;
  bool tickingAll_ = false;
  std::vector<MaterialVO> rows_;
};

}  // namespace quill
