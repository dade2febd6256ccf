#include "options/optscan.h"

#include "controls/xpButton.h"
#include "database/ScanFolderList.h"
#include "ui_optscan.h"

#include <QItemSelectionModel>

// Resources of a static library are registered only when asked for.
static void InitOptscanResources() {
  Q_INIT_RESOURCE(optscan);
}

namespace grendix {

Toptscan::Toptscan(SystemFolders& folders, TFolderTest folderTest, QWidget* parent)
    : QWidget(parent, Qt::Window), FFolders(folders), FFolderTest(std::move(folderTest)) {
  // What the window says of itself before its controls exist, as its layout gives it.
  setWindowTitle(QStringLiteral("Scan with Options"));
  QFont designed(QStringLiteral("MS Sans Serif"));
  designed.setPointSize(8);
  setFont(designed);
  // The layout gives the size only. Qt cannot set a frame's outer size: 639 x 492 is the designed
  // 647 x 523 less a sizeable frame (4 pixels a side) and its caption (19 pixels); the menu bar
  // takes its part of that.
  resize(639, 492);
  move(304, 242);
  FormCreate();
}

Ui::Toptscan& Toptscan::Controls() {
  if (!ui) SetUpControls();
  return *ui;
}

void Toptscan::setVisible(bool visible) {
  if (visible && !ui) SetUpControls();
  QWidget::setVisible(visible);
}

void Toptscan::SetUpControls() {
  InitOptscanResources();
  ui = std::make_unique<Ui::Toptscan>();
  ui->setupUi(this);
  move(304, 242);
  ui->FormLayout->setMenuBar(ui->MainMenu1);
  // The label sizes itself to its text, whatever font stands in for the designed one.
  ui->Label1->adjustSize();
  // The menu's own entries carry their hint on their action, as the plain entries do.
  for (QMenu* menu : {ui->Scan1, ui->Reports1}) menu->menuAction()->setStatusTip(menu->statusTip());
  ui->List1->setColumnWidth(0, 200);
  ui->List1->setColumnWidth(1, 800);
  for (TxpButton* button : {ui->xpButton1, ui->xpButton2, ui->xpButton3, ui->xpButton4})
    button->SetFont(font());

  connect(ui->List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            for (const QModelIndex& index : deselected.indexes())
              if (index.column() == 0) List1SelectItem(ui->List1->topLevelItem(index.row()), false);
            for (const QModelIndex& index : selected.indexes())
              if (index.column() == 0) List1SelectItem(ui->List1->topLevelItem(index.row()), true);
          });
  connect(ui->xpButton4, &TxpButton::OnClick, this, [this] { xpButton4Click(); });
  FillList1();
}

Toptscan::~Toptscan() = default;

void Toptscan::FormCreate() {
  BuildScnDirList();
}

void Toptscan::BuildScnDirList() {
  FRows = ScanFolderList(FFolders);
  if (ui) FillList1();
}

void Toptscan::FillList1() {
  ui->List1->clear();
  for (const TScanFolder& entry : FRows) {
    auto* row = new QTreeWidgetItem(ui->List1);
    row->setText(0, QString::fromStdString(entry.Caption));
    row->setText(1, QString::fromStdString(entry.Folder));
  }
  for (int i = 0; i < ui->List1->topLevelItemCount(); ++i)
    ui->List1->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void Toptscan::List1SelectItem(QTreeWidgetItem* Item, bool Selected) {
  if (!Selected || Item == nullptr) return;
  Controls();
  ui->Edit1->setText(Item->text(1));
  FSelectedRow = ui->List1->indexOfTopLevelItem(Item);
}

void Toptscan::xpButton4Click() {
  const QString folder = Controls().Edit1->text();
  if (!FFolderTest.IsFolder(folder.toStdString())) return;
  if (FSelectedRow == -1) return;
  if (QTreeWidgetItem* row = ui->List1->topLevelItem(FSelectedRow)) row->setText(1, folder);
}

}  // namespace grendix
