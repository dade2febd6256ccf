#pragma once

#include "database/ScanFolderList.h"
#include "platform/FolderTest.h"

#include <QWidget>

#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace Ui {
class Toptscan;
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
class Toptscan : public QWidget {
  Q_OBJECT

 public:
  // FOLDERS gives the rows' folders; FOLDERTEST decides what "Modify" accepts as a folder.
  explicit Toptscan(SystemFolders& folders, TFolderTest folderTest = TFolderTest(),
                    QWidget* parent = nullptr);
  ~Toptscan() override;

  // The creation handler: fills the list.
  void FormCreate();
  // Replaces the list's rows by the scan-folder list, looked up now, every row ticked. A
  // look-up that raises passes out.
  void BuildScnDirList();
  // A row became selected or unselected. Selecting puts its folder into Edit1 and makes it the
  // selected row; unselecting changes nothing.
  void List1SelectItem(QTreeWidgetItem* Item, bool Selected);
  // "Modify": Edit1's text, when it names an existing folder, becomes the folder of the last
  // selected row. Says nothing when it does not, or when no row was ever selected.
  void xpButton4Click();

  // The row last selected; -1 until a row is selected, never reset.
  int SelectedRow() const { return FSelectedRow; }

  // The controls, built on first use.
  Ui::Toptscan& Controls();

  void setVisible(bool visible) override;

 private:
  void SetUpControls();
  void FillList1();

  std::unique_ptr<Ui::Toptscan> ui;  // null until the controls are built
  std::vector<TScanFolder> FRows;    // the list's rows as last filled
  SystemFolders& FFolders;
  TFolderTest FFolderTest;
  int FSelectedRow = -1;
};

}  // namespace grendix
