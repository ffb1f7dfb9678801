#pragma once
// The statement lists of the main window: the input list (this month's three
// statements with their states, opened in their forms) and the upload list
// (the same three with their periods, the connection test and the upload).
#include <array>

#include "ui/month_pickers.h"
#include "server/commands.h"
#include "statements/finance_lists.h"
#include "ui/working_form.h"

namespace quill {

class Grid;
class StatementForm;

class TFinanceInfoInputForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TFinanceInfoInputForm(const FormContext& context, QWidget* parent = nullptr);
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  Grid* grid() const { return grid_; }
  const FinanceSlots& statementSlots() const { return slots_; }
  void rebuild();
  // A click on a statement's link: its material type code.
  void open(const std::string& typeCode);

 private:
  MonthPickers month_;
  Grid* grid_;
  FinanceSlots slots_;
  ModalRunner runner_ = runModal;
};

class TFinanceInfoUploadForm : public WorkingForm {
  Q_OBJECT
 public:
  // `session` is the main window's: the upload records the communication
  // password and the latest version in it.
  TFinanceInfoUploadForm(const FormContext& context, Session& session, QWidget* parent = nullptr,
                         CommandSender send = sendCommand, Connectivity net = systemConnectivity());

  Grid* grid() const { return grid_; }
  void rebuild();
  // "测试连接" and "上传".
  void testConnection();
  void upload();

 private:
  Session& session_;
  CommandSender send_;
  Connectivity net_;
  MonthPickers month_;
  Grid* grid_;
  FinanceSlots slots_;
};

}  // namespace quill
