#pragma once
// The online declaration list: this month's materials of one data class not
// yet uploaded, with check boxes, the connection test and the upload of the
// ticked ones as "declare". The return and insurance lists differ by their
// DeclareListKind.
#include <vector>

#include "store/declaration_lists.h"
#include "ui/month_pickers.h"
#include "server/commands.h"
#include "ui/working_form.h"

namespace quill {

class Grid;

class TtaxTableDeclareForm : public WorkingForm {
  Q_OBJECT
 public:
  // `session` is the main window's: the upload records the communication
  // password and the latest version in it.
  TtaxTableDeclareForm(const FormContext& context, Session& session, QWidget* parent = nullptr,
                       CommandSender send = sendCommand,
                       Connectivity net = systemConnectivity());
  TtaxTableDeclareForm(const FormContext& context, const DeclareListKind& kind, Session& session,
                       QWidget* parent, CommandSender send, Connectivity net);

  Grid* grid() const { return grid_; }
  void rebuild();
  // "测试连接" and "上传".
  void testConnection();
  void upload();

 private:
  const DeclareListKind& kind_;
  Session& session_;
  CommandSender send_;
  Connectivity net_;
  MonthPickers month_;
  Grid* grid_;
  std::vector<ListRow> rows_;
};

}  // namespace quill
