#pragma once
// The withholding detail return forms: the base form with the summary block,
// the detail grid, the header and signature fields; the entry form (import,
// export, save, upload, delete) for a return not yet uploaded; the update
// form for an uploaded one; and the ID-number search dialog.
#include <QDialog>
#include <memory>

#include "persontax/detail.h"
#include "server/commands.h"
#include "ui/stored_dialog.h"
#include "ui/working_form.h"

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

class EditGrid;

// "查询": asks for an ID number; "确定" closes it only when one is typed.
class TPersonalTaxSearchForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPersonalTaxSearchForm(QWidget* parent = nullptr);
  QString text() const;
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

// What an upload needs beyond the form's context.
struct UploadLink {
  Session* session = nullptr;  // the session the server commands update
  CommandSender send = sendCommand;
  Connectivity net = systemConnectivity();
};

class TPersonalTaxDetailGeneralForm : public StoredDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  TPersonalTaxDetailGeneralForm(const FormContext& context, const QString& caption,
                                QWidget* parent = nullptr);
  ~TPersonalTaxDetailGeneralForm() override;

  // FillFromMaterial.
  void initContent(const MaterialContent& content) override;
  // "保存" of the entry form: validate, write with status "1", close on success.
  void save() override;
  void setViewMode() override;
  // The declaration date is shown for a list uploaded (any status but "1").
  void showStatus(const std::string& statusCode) override;

  void setUploadLink(UploadLink link) { upload_ = std::move(link); }
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }
  // The declare-date label and picker.
  void setDeclareDateShown(bool shown);
  // A new return carried over from last month's: its persons, amounts and
  // summary, with a new identity, no file name, last month's period and today.
  void startNew(const std::optional<MaterialContent>& lastMonth);
  using StoredDialog::startNew;  // the chooser's offer, which the list does not make
  // The same for `period`, carried over as "新建" of the input list does, and
  // refused as it refuses ("本月明细表已经建立，不能新建！").
  void startNewFor(const Period& period) override;

  EditGrid* detailGrid() const { return detail_; }
  EditGrid* summaryGrid() const { return summary_; }
  QString statusText() const;
  // The search dialog; then the person found becomes current. Opened from a
  // double-click in the ID-number column once that event has been handled.
  void search();

 protected:
  QPushButton* addButton(const QString& text, const char* name);
  // Validates and writes with a status; false (after telling the operator)
  // when nothing was written.
  bool write(const TaxStatus& status);
  // Uploads the written return; true when the upload call was made.
  bool uploadWritten();
  void testConnection();
  void showHeader();
  void readHeader();
  void reloadGrids();
  const FormContext& context() const { return context_; }
  persontax::DetailHeader& header() { return header_; }

  QLineEdit* corpName_;
  QLineEdit* tel_;
  QLineEdit* accountant_;
  QLineEdit* corp_;
  QDateEdit* begin_;
  QDateEdit* end_;
  QLabel* declareLabel_;
  QDateEdit* declareDate_;
  QHBoxLayout* statusRow_;
  ModalRunner runner_ = runModal;

 private:
  void detailEdited();

  FormContext context_;
  persontax::DetailHeader header_;
  GridData summaryData_;
  GridData detailData_;
  EditGrid* summary_;
  EditGrid* detail_;
  QLabel* status_;
  QHBoxLayout* buttons_;
  RSimpleInfo written_;  // the index record of the last write
  UploadLink upload_;
};

// A return not yet uploaded.
class TAgentOfPersonalTaxForm : public TPersonalTaxDetailGeneralForm {
  Q_OBJECT
 public:
  explicit TAgentOfPersonalTaxForm(const FormContext& context, QWidget* parent = nullptr);
  void importText();
  void exportText();
  // "上传": write, then upload; the form closes only when both went ahead.
  void uploadReturn();
  void deleteReturn();
};

// A return already uploaded: "上传数据" writes with status "3" and uploads.
class TAgentOfPTUpdateForm : public TPersonalTaxDetailGeneralForm {
  Q_OBJECT
 public:
  explicit TAgentOfPTUpdateForm(const FormContext& context, QWidget* parent = nullptr);
  void setStatus(const std::string& statusName, const Date& uploaded);
  void uploadData();
  // A save asked for on closing: written as changed after its upload ("3"),
  // so it stays an uploaded list and reopens here.
  void save() override;

 private:
  QLabel* statusLabel_;
  QLabel* timeLabel_;
};

}  // namespace quill
