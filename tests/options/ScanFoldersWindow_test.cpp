/*
 * Exercises the scan-folders options window against a fixed set of system-folder look-ups that the
 * fixture fills in before each test. Each test builds a fresh window with Create and reaches its
 * widgets through Controls(), then checks several things: the layout, the menu, the ticked list of
 * folders, that controls are made only on first show, that selecting a row copies its folder into
 * the edit box, and how Modify accepts or rejects the typed path. The temporary root gives Modify
 * a real folder, a plain file and a missing path to tell apart.
 */
#include "options/ScanFoldersWindow.h"
#include "controls/GradientButton.h"
#include "database/ScanFolderList.h"
#include "platform/FixedSystemFolders.h"
#include "support/TestApplication.h"
#include "ui_ScanFoldersWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grendix {
namespace {

class ScanFoldersWindowTest : public testing::Test {
 protected:
  // Widgets cannot be built before a Qt application exists, so one is ensured once for the whole
  // suite.
  static void SetUpTestSuite() { test::EnsureApplication(); }

  void SetUp() override {
    // Every test gets a real subfolder and an empty file under the temporary root; the Modify
    // cases use them as the folder that exists and the path that is not a folder. The file closes
    // when `file` leaves scope.
    ASSERT_TRUE(QDir(root.path()).mkpath("Existing Folder"));
    QFile file(root.filePath("plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These look-ups are what ScanFolderList reads when a window is created; the mixed case of the
    // temp path is checked later to come through unchanged.
    folders.SetTempFolder("C:\\Users\\Ann\\AppData\\Local\\Temp");
    folders.SetWindowsFolder("C:\\Windows");
    folders.SetCommonFilesFolder("C:\\Program Files\\Common Files");
    folders.SetLocalAppDataFolder("C:\\Users\\Ann\\AppData\\Local");
    // Only these special-folder ids get a value, each "C:\Special\" plus its number, so id 16
    // answers "C:\Special\16".
    for (int csidl : {0, 5, 7, 11, 16, 21, 22, 23, 24, 25, 26, 32, 35, 40})
      folders.SetSpecialFolder(csidl, "C:\\Special\\" + std::to_string(csidl));
    // CSIDL 6 (favourites) and the rest stay failed look-ups: empty text.
  }

  // The window takes the folders as they are at this call, together with a folder test rooted at
  // "/".
  std::unique_ptr<TScanFoldersWindow> Create() {
    return std::make_unique<TScanFoldersWindow>(folders, TFolderTest("/"));
  }

  // Reads one column of every top-level row in order: column 0 holds the captions and column 1 the
  // folders. Going through Controls() also makes the controls if they do not exist yet.
  std::vector<std::string> Column(TScanFoldersWindow& window, int column) {
    std::vector<std::string> texts;
    QTreeWidget* list = window.Controls().FolderList;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  QString Existing() const { return root.filePath("Existing Folder"); }

  // Removed with its contents when the fixture is destroyed, so each test starts without the
  // previous test's folder and file.
  QTemporaryDir root;
  TFixedSystemFolders folders;
};

TEST_F(ScanFoldersWindowTest, IsLaidOutAsDesignedAndHidden) {
  auto window = Create();
  Ui::TScanFoldersWindow& ui = window->Controls();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->windowTitle(), "Scan with Options");
  EXPECT_EQ(window->pos(), QPoint(304, 242));
  EXPECT_EQ(window->size(), QSize(639, 492));
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(window->font().family(), "MS Sans Serif");
  EXPECT_EQ(window->font().pointSize(), 8);

  struct TPlace {
    QWidget* Control;
    QRect Geometry;
  };
  EXPECT_EQ(ui.FoldersLabel->pos(), QPoint(8, 8));
  // Geometries are relative to ClientArea, which is why each control's parent is checked alongside
  // its rectangle.
  for (const TPlace& p : std::vector<TPlace>{{ui.FolderList, {10, 24, 617, 329}},
                                             {ui.SelectAllButton, {8, 352, 75, 25}},
                                             {ui.DeselectAllButton, {88, 352, 75, 25}},
                                             {ui.FolderEdit, {170, 355, 391, 21}},
                                             {ui.ModifyButton, {563, 354, 51, 25}},
                                             {ui.ScanWithOptionsButton, {218, 432, 201, 25}}}) {
    EXPECT_EQ(p.Control->geometry(), p.Geometry) << p.Control->objectName().toStdString();
    EXPECT_EQ(p.Control->parentWidget(), ui.ClientArea);
  }
  EXPECT_EQ(ui.FoldersLabel->text(), "Scan folders:");
  // The label only has to be wide enough for its text, so its width is compared with the font's
  // measured advance rather than a fixed number.
  EXPECT_GE(ui.FoldersLabel->width(),
            ui.FoldersLabel->fontMetrics().horizontalAdvance("Scan folders:"));
  // The menu bar sits above the client area, whose top-left is the controls' origin.
  EXPECT_EQ(ui.FormLayout->menuBar(), ui.MenuBar);
  EXPECT_EQ(ui.SelectAllButton->Caption(), "Select all");
  EXPECT_EQ(ui.DeselectAllButton->Caption(), "De-select");
  EXPECT_EQ(ui.ModifyButton->Caption(), "Modify");
  EXPECT_EQ(ui.ScanWithOptionsButton->Caption(), "Scan with options");
  // The four gradient buttons share the window font and take focus by Tab only, not by click.
  for (TGradientButton* button :
       {ui.ScanWithOptionsButton, ui.SelectAllButton, ui.DeselectAllButton, ui.ModifyButton}) {
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(button->Font().family(), "MS Sans Serif");
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
  }

  EXPECT_EQ(ui.FolderList->columnCount(), 2);
  EXPECT_EQ(ui.FolderList->headerItem()->text(0), "System");
  EXPECT_EQ(ui.FolderList->headerItem()->text(1), "Folders");
  EXPECT_EQ(ui.FolderList->columnWidth(0), 200);
  EXPECT_EQ(ui.FolderList->columnWidth(1), 800);
  EXPECT_EQ(ui.FolderList->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(ui.FolderList->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(ui.FolderEdit->text().isEmpty());

  std::vector<QWidget*> chain;
  // Follows the focus chain from the Scan button and keeps only widgets that accept Tab focus
  // until six are gathered, giving the Tab order a user would step through.
  for (QWidget* w = ui.ScanWithOptionsButton; chain.size() < 6; w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
  EXPECT_EQ(chain,
            (std::vector<QWidget*>{ui.ScanWithOptionsButton, ui.FolderList, ui.SelectAllButton,
                                   ui.DeselectAllButton, ui.FolderEdit, ui.ModifyButton}));
}

TEST_F(ScanFoldersWindowTest, MenuEntriesCarryTheHintAndDoNothing) {
  auto window = Create();
  Ui::TScanFoldersWindow& ui = window->Controls();
  std::vector<std::string> entries;
  std::vector<QAction*> all;
  // Flattens one level of submenus; sub-entries get two leading spaces so the expected list shows
  // where they sit.
  for (QAction* action : ui.MenuBar->actions()) {
    entries.push_back(action->text().toStdString());
    all.push_back(action);
    if (action->menu() != nullptr) {
      for (QAction* sub : action->menu()->actions()) {
        entries.push_back("  " + sub->text().toStdString());
        all.push_back(sub);
      }
    }
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Scan", "  Scan for viruses", "  Scan with options",
                                               "Update", "Process Manager", "Services manager",
                                               "Full report log", "Reports", "  Report bug",
                                               "  Report virus", "Quarantine", "About", "Close"}));

  const auto folders = Column(*window, 1);
  // Row 2 is selected first so that the edit box holds a folder; any action that touched the
  // selection or the edit text would show up in the checks below.
  ui.FolderList->setCurrentItem(ui.FolderList->topLevelItem(2));
  const QString edit = ui.FolderEdit->text();
  for (QAction* action : all) {
    EXPECT_EQ(action->statusTip(), "-1") << action->text().toStdString();
    // Only leaf actions are triggered; an entry with a submenu just opens it.
    if (action->menu() == nullptr) action->trigger();
  }
  // Modify is left out because it is the one button that changes the list, which the last test
  // covers.
  for (TGradientButton* button :
       {ui.ScanWithOptionsButton, ui.SelectAllButton, ui.DeselectAllButton})
    QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(window->isWindow() && !window->isVisible());
  EXPECT_EQ(Column(*window, 1), folders);
  EXPECT_EQ(ui.FolderEdit->text(), edit);
  // After Select all and De-select have been clicked, every row is still ticked.
  for (int i = 0; i < ui.FolderList->topLevelItemCount(); ++i)
    EXPECT_EQ(ui.FolderList->topLevelItem(i)->checkState(0), Qt::Checked);
}

TEST_F(ScanFoldersWindowTest, ListsTheScanFoldersTicked) {
  auto window = Create();
  std::vector<std::string> captions, expectedFolders;
  // The expected rows come straight from ScanFolderList on the same look-ups, so the window must
  // show them one for one and in the same order.
  for (const TScanFolder& entry : ScanFolderList(folders)) {
    captions.push_back(entry.Caption);
    expectedFolders.push_back(entry.Folder);
  }
  ASSERT_EQ(captions.size(), 21u);
  EXPECT_EQ(captions.front(), "%%WinTemp%%");
  EXPECT_EQ(captions.back(), "%%LocalAppdataFolder%%");
  EXPECT_EQ(Column(*window, 0), captions);
  EXPECT_EQ(Column(*window, 1), expectedFolders);
  EXPECT_EQ(Column(*window, 1)[0], "C:\\Users\\Ann\\AppData\\Local\\Temp");  // case kept
  EXPECT_EQ(Column(*window, 1)[4], "");  // favourites: failed look-up, row still there
  QTreeWidget* list = window->Controls().FolderList;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked) << i;
  // With no row selected yet, the window reports row -1.
  EXPECT_EQ(window->SelectedRow(), -1);
}

// Creation takes the folders; the controls come when the window is first shown (or asked for),
// and show the folders of the moment the window was made.
TEST_F(ScanFoldersWindowTest, ShowsTheFoldersOfItsCreationWhenFirstShown) {
  auto window = Create();
  const auto atCreation = ScanFolderList(folders);
  // Before the first show there is no tree widget at all, although the title and size are already
  // set.
  EXPECT_EQ(window->findChild<QTreeWidget*>(), nullptr);
  EXPECT_EQ(window->windowTitle(), "Scan with Options");
  EXPECT_EQ(window->size(), QSize(639, 492));
  // This change comes after creation, so the list that the first show builds must still hold the
  // old temp folder.
  folders.SetTempFolder("C:\\Elsewhere");

  window->show();
  QTreeWidget* list = window->findChild<QTreeWidget*>("FolderList");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list, window->Controls().FolderList);
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(atCreation.size()));
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(), atCreation[i].Folder) << i;
    EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked) << i;
  }
  EXPECT_EQ(list->topLevelItem(0)->text(1), "C:\\Users\\Ann\\AppData\\Local\\Temp");
  EXPECT_EQ(window->pos(), QPoint(304, 242));
  EXPECT_EQ(window->size(), QSize(639, 492));
  EXPECT_FALSE(window->windowIcon().isNull());

  // Filling it again looks the folders up afresh.
  window->LoadScanFolders();
  EXPECT_EQ(list->topLevelItem(0)->text(1), "C:\\Elsewhere");
  window->hide();
}

// Selecting row 5 and then row 3 checks that the edit box follows the latest selection.
TEST_F(ScanFoldersWindowTest, SelectingARowCopiesItsFolderAndUnselectingKeepsIt) {
  auto window = Create();
  Ui::TScanFoldersWindow& ui = window->Controls();
  const auto folderTexts = Column(*window, 1);
  ui.FolderList->setCurrentItem(ui.FolderList->topLevelItem(5));
  ui.FolderList->setCurrentItem(ui.FolderList->topLevelItem(3));
  EXPECT_EQ(ui.FolderEdit->text().toStdString(), folderTexts[3]);
  EXPECT_EQ(window->SelectedRow(), 3);
  ui.FolderEdit->setText("typed");
  // Clearing the selection leaves both the typed text and the remembered row alone, so a later
  // Modify still targets row 3.
  ui.FolderList->clearSelection();
  EXPECT_EQ(ui.FolderEdit->text(), "typed");
  EXPECT_EQ(window->SelectedRow(), 3);
}

TEST_F(ScanFoldersWindowTest, ModifyReplacesOnlyTheSelectedRowsFolder) {
  struct TCase {
    std::string Name;
    bool Select;
    bool ClearAfterwards;
    QString Text;
    bool Changes;
  };
  // Only an existing folder is accepted, with or without a trailing separator and even after the
  // selection was cleared. A file, a missing path, empty text or no row ever selected leaves every
  // row as it was.
  const std::vector<TCase> cases = {
      {"existing folder", true, false, Existing(), true},
      {"existing folder with a trailing separator", true, false, Existing() + "/", true},
      {"selection cleared since", true, true, Existing(), true},
      {"a file", true, false, root.filePath("plain.txt"), false},
      {"a missing folder", true, false, root.filePath("nowhere"), false},
      {"empty text", true, false, "", false},
      {"no row ever selected", false, false, Existing(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh window so an earlier Modify cannot leak into the next case's
    // expectations.
    auto window = Create();
    Ui::TScanFoldersWindow& ui = window->Controls();
    const auto captions = Column(*window, 0);
    auto expected = Column(*window, 1);
    if (c.Select) ui.FolderList->setCurrentItem(ui.FolderList->topLevelItem(3));
    if (c.ClearAfterwards) ui.FolderList->clearSelection();
    ui.FolderEdit->setText(c.Text);
    QTest::mouseClick(ui.ModifyButton, Qt::LeftButton);
    // An accepted path is stored exactly as typed, so the trailing "/" case expects the slash in
    // the list.
    if (c.Changes) expected[3] = c.Text.toStdString();
    EXPECT_EQ(Column(*window, 1), expected);
    // Modify touches only the folder column: the captions and the tick stay as they were.
    EXPECT_EQ(Column(*window, 0), captions);
    EXPECT_EQ(ui.FolderList->topLevelItem(3)->checkState(0), Qt::Checked);
  }
}

}  // namespace
}  // namespace grendix
