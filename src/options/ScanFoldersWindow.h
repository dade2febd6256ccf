#pragma once

#include "database/ScanFolderList.h"
#include "platform/FolderTest.h"

#include <QWidget>

#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace Ui {
class TScanFoldersWindow;
}

namespace grendix {

class SystemFolders;

// The scan-folder options window: the special folders that path-template tokens stand for, one
// ticked row each, and an edit box whose folder "Modify" puts into the selected row. It is made
// hidden and fills its list once; nothing it does reaches a scan, and apart from "Modify" its
// buttons and menu entries do nothing.
//
// It is made at start-up but seldom or never shown, so making it only takes the folders; its
// controls, whose fonts, icon and layout would lengthen the start, are built with those rows when
// it is first shown or its controls are first asked for.
class TScanFoldersWindow : public QWidget {
  Q_OBJECT

 public:
  // FOLDERS gives the rows' folders; FOLDERTEST decides what "Modify" accepts as a folder.
  explicit TScanFoldersWindow(SystemFolders& folders, TFolderTest folderTest = TFolderTest(),
                              QWidget* parent = nullptr);
  ~TScanFoldersWindow() override;

  // Replaces the list's rows by the scan-folder list, looked up now, every row ticked. A
  // look-up that raises passes out.
  void LoadScanFolders();
  // A row became selected or unselected. Selecting puts its folder into FolderEdit and makes it the
  // selected row; unselecting changes nothing.
  void RowSelectionChanged(QTreeWidgetItem* row, bool selected);
  // "Modify": FolderEdit's text, when it names an existing folder, becomes the folder of the last
  // selected row. Says nothing when it does not, or when no row was ever selected.
  void ModifyFolder();

  // The row last selected; -1 until a row is selected, never reset.
  int SelectedRow() const { return FSelectedRow; }

  // The controls, built on first use.
  Ui::TScanFoldersWindow& Controls();

  void setVisible(bool visible) override;

 private:
  void SetUpControls();
  void FillFolderList();

  std::unique_ptr<Ui::TScanFoldersWindow> ui;  // null until the controls are built
  std::vector<TScanFolder> FRows;              // the list's rows as last filled
  SystemFolders& FFolders;
  TFolderTest FFolderTest;
  int FSelectedRow = -1;
};

}  // namespace grendix
