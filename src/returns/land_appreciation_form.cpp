#include "returns/land_appreciation_form.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "returns/land_appreciation.h"
#include "ui/edit_grid.h"

namespace quill {

TSoilAdditionValueMainForm::TSoilAdditionValueMainForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, landAppreciationDefinition(), parent) {
  setObjectName("SoilAdditionValueMainForm");
  build();

  // The schedule: one free text per project and item.
  auto* schedulePage = new QWidget;
  schedulePage->setObjectName("TabSheet2");
  auto* scheduleLayout = new QVBoxLayout(schedulePage);
  auto* title = new QLabel("土地增值税纳税申报表（附表）", schedulePage);
  QFont titleFont("宋体");
  titleFont.setPixelSize(20);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  scheduleLayout->addWidget(title);
  scheduleLayout->addWidget(makeGrid(1, schedulePage), 0, Qt::AlignHCenter);
  scheduleLayout->addStretch();
  tabs_->addTab(schedulePage, "土地增值税纳税申报表附表");

  // The instructions: read only, on cream.
  instructions_ = new QPlainTextEdit;
  instructions_->setObjectName("Memo1");
  instructions_->setReadOnly(true);
  instructions_->setPlainText(QString::fromStdString(landAppreciationInstructions()));
  instructions_->setStyleSheet("QPlainTextEdit { background: #FFF8DC; }");
  QFont bold = instructions_->font();
  bold.setBold(true);
  bold.setPixelSize(14);
  instructions_->setFont(bold);
  tabs_->addTab(instructions_, "填表说明");
}

QVBoxLayout* TSoilAdditionValueMainForm::framePage(QVBoxLayout* window) {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");
  auto* layout = new QVBoxLayout(page);
  // The tabs take the window's width; their page centres the blocks.
  window->setContentsMargins(30, 6, 30, 4);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(4);
  tabs_->addTab(page, "土地增值税纳税申报表主表");
  window->addWidget(tabs_);
  return layout;
}

// Only the main sheet stands in the first tab; the schedule has its own.
void TSoilAdditionValueMainForm::addBody(QVBoxLayout* layout) { layout->addWidget(makeGrid(0, this)); }

}  // namespace quill
