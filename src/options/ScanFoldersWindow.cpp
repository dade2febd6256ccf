#include "options/ScanFoldersWindow.h"

#include "controls/GradientButton.h"
#include "database/ScanFolderList.h"
#include "ui_ScanFoldersWindow.h"

#include <QItemSelectionModel>

// Resources of a static library are registered only when asked for.
static void RegisterResources() {
  Q_INIT_RESOURCE(ScanFoldersWindow);
}

namespace grendix {

TScanFoldersWindow::TScanFoldersWindow(SystemFolders& folders, TFolderTest folderTest,
                                       QWidget* parent)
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
  LoadScanFolders();
}

Ui::TScanFoldersWindow& TScanFoldersWindow::Controls() {
  if (!ui) SetUpControls();
  return *ui;
}

void TScanFoldersWindow::setVisible(bool visible) {
  if (visible && !ui) SetUpControls();
  QWidget::setVisible(visible);
}

void TScanFoldersWindow::SetUpControls() {
  RegisterResources();
  ui = std::make_unique<Ui::TScanFoldersWindow>();
  ui->setupUi(this);
  move(304, 242);
  ui->FormLayout->setMenuBar(ui->MenuBar);
  // The label sizes itself to its text, whatever font stands in for the designed one.
  ui->FoldersLabel->adjustSize();
  // The menu's own entries carry their hint on their action, as the plain entries do.
  for (QMenu* menu : {ui->ScanMenu, ui->ReportsMenu})
    menu->menuAction()->setStatusTip(menu->statusTip());
  ui->FolderList->setColumnWidth(0, 200);
  ui->FolderList->setColumnWidth(1, 800);
  for (TGradientButton* button :
       {ui->ScanWithOptionsButton, ui->SelectAllButton, ui->DeselectAllButton, ui->ModifyButton})
    button->SetFont(font());

  connect(ui->FolderList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            for (const QModelIndex& index : deselected.indexes())
              if (index.column() == 0)
                RowSelectionChanged(ui->FolderList->topLevelItem(index.row()), false);
            for (const QModelIndex& index : selected.indexes())
              if (index.column() == 0)
                RowSelectionChanged(ui->FolderList->topLevelItem(index.row()), true);
          });
  connect(ui->ModifyButton, &TGradientButton::OnClick, this, [this] { ModifyFolder(); });
  FillFolderList();
}

TScanFoldersWindow::~TScanFoldersWindow() = default;

void TScanFoldersWindow::LoadScanFolders() {
  FRows = ScanFolderList(FFolders);
  if (ui) FillFolderList();
}

void TScanFoldersWindow::FillFolderList() {
  ui->FolderList->clear();
  for (const TScanFolder& entry : FRows) {
    auto* row = new QTreeWidgetItem(ui->FolderList);
    row->setText(0, QString::fromStdString(entry.Caption));
    row->setText(1, QString::fromStdString(entry.Folder));
  }
  for (int i = 0; i < ui->FolderList->topLevelItemCount(); ++i)
    ui->FolderList->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TScanFoldersWindow::RowSelectionChanged(QTreeWidgetItem* row, bool selected) {
  if (!selected || row == nullptr) return;
  Controls();
  ui->FolderEdit->setText(row->text(1));
  FSelectedRow = ui->FolderList->indexOfTopLevelItem(row);
}

void TScanFoldersWindow::ModifyFolder() {
  const QString folder = Controls().FolderEdit->text();
  if (!FFolderTest.IsFolder(folder.toStdString())) return;
  if (FSelectedRow == -1) return;
  if (QTreeWidgetItem* row = ui->FolderList->topLevelItem(FSelectedRow)) row->setText(1, folder);
}

}  // namespace grendix
