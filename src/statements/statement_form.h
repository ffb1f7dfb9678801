#pragma once
// The financial statement forms: one dialog for the three statements, built
// from a StatementDefinition (title, header and signatory fields, the sheet
// in a scrolled frame, the hidden ID, NAME and STATUS), with save ("确定"),
// clear ("清空") and cancel ("取消"). Modal; frees itself when closed.
#include <memory>

#include "ui/stored_dialog.h"
#include "ui/working_form.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace quill {

struct StatementDefinition;
struct StatementFields;
class EditGrid;

class StatementForm : public StoredDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  StatementForm(const FormContext& context, const StatementDefinition& def,
                QWidget* parent = nullptr);
  ~StatementForm() override;

  const StatementDefinition& definition() const { return def_; }
  // STATUS: the tax status code the statement had when it was opened.
  void setStatus(const std::string& status);
  std::string status() const;
  // A new statement (new id, no file) for `period`, otherwise as startNew.
  void startNewFor(const Period& period) override;
  // A statement not yet entered: header, period and fill-in date of today;
  // the figures it takes from the stored statements, named in the status bar.
  void startNew() override;
  void initContent(const MaterialContent& content) override;
  void setViewMode() override;
  // "确定": validates and saves; closes only when the statement was saved.
  void save() override;
  // "清空": deletes the stored statement after asking, and empties the amounts.
  void clear();

  EditGrid* grid() const;
  QScrollArea* scrollArea() const;
  QString statusText() const;

 private:
  // The figures a new statement of `period` takes from the stored statements.
  void startFrom(const Period& period);
  void showFields(const StatementFields& fields);
  StatementFields fields() const;

  FormContext context_;
  const StatementDefinition& def_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The three forms of the family, by their class names.
class TCW001Form : public StatementForm {
  Q_OBJECT
 public:
  explicit TCW001Form(const FormContext& context, QWidget* parent = nullptr);
};
class TCW002Form : public StatementForm {
  Q_OBJECT
 public:
  explicit TCW002Form(const FormContext& context, QWidget* parent = nullptr);
};
class TCW003Form : public StatementForm {
  Q_OBJECT
 public:
  explicit TCW003Form(const FormContext& context, QWidget* parent = nullptr);
};

}  // namespace quill
