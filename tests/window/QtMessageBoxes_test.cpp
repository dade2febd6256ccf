/*
 * Tests TQtMessageBoxes::Show by answering its box from inside its own wait: a zero-delay timer
 * runs once Show starts handling events, finds the visible QMessageBox among the top-level widgets
 * and acts on it, and Show returns the resulting code. The cases check which answers count as
 * consent, the caption, text, icon and buttons each flag value gives, and that the box has no
 * owner and no modality, so other windows keep working and a second box can open over the first.
 */
#include "window/QtMessageBoxes.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace grendix {
namespace {

// The box that Show has open, once it is on screen.
QMessageBox* OpenBox() {
  // Polls within qWaitFor's default timeout and returns the last visible box found, or null if
  // none appeared.
  QMessageBox* open = nullptr;
  (void)QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) open = box;
    return open != nullptr;
  });
  return open;
}

// Shows a box and, from inside its wait, does ANSWER to it.
int ShowAndAnswer(unsigned flags, const std::function<void(QMessageBox&)>& answer) {
  // Show blocks until the box is answered, so the answer is queued beforehand and runs inside
  // Show's wait.
  QTimer::singleShot(0, [answer] {
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    answer(*box);
  });
  return TQtMessageBoxes().Show("Do you wish to clean located threats?", "Grendix", flags);
}

class QtMessageBoxesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureApplication(); }
};

struct TAnswerCase {
  const char* name;
  unsigned flags;
  std::function<void(QMessageBox&)> answer;
  int result;
};

TEST_F(QtMessageBoxesTest, OnlyYesIsConsent) {
  auto click = [](QMessageBox::StandardButton which) {
    return [which](QMessageBox& box) { QTest::mouseClick(box.button(which), Qt::LeftButton); };
  };
  // Escape and closing a Yes/No box both give IDNO; closing an information box gives IDOK, as its
  // OK button does.
  const TAnswerCase cases[] = {
      {"Yes", MB_ICONQUESTION | MB_YESNO, click(QMessageBox::Yes), IDYES},
      {"No", MB_ICONQUESTION | MB_YESNO, click(QMessageBox::No), IDNO},
      {"Escape", MB_ICONQUESTION | MB_YESNO,
       [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, IDNO},
      {"closed", MB_ICONQUESTION | MB_YESNO, [](QMessageBox& box) { box.close(); }, IDNO},
      {"OK", MB_ICONINFORMATION, click(QMessageBox::Ok), IDOK},
      {"notice closed", MB_ICONINFORMATION, [](QMessageBox& box) { box.close(); }, IDOK},
  };
  for (const TAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShowAndAnswer(c.flags, c.answer), c.result);
  }
}

TEST_F(QtMessageBoxesTest, ShowsTheCaptionTextIconAndButtons) {
  struct TLook {
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };
  for (TLook look : {TLook{0x24, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
                     TLook{0x40, QMessageBox::Information, QMessageBox::Ok},
                     TLook{0x10, QMessageBox::Critical, QMessageBox::Ok}}) {
    SCOPED_TRACE(look.flags);
    ShowAndAnswer(look.flags, [&](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), "Grendix");
      EXPECT_EQ(box.text(), "Do you wish to clean located threats?");
      EXPECT_EQ(box.icon(), look.icon);
      EXPECT_EQ(box.standardButtons(), look.buttons);
      // Closing ends Show, since these cases check only the look.
      box.close();
    });
  }
}

// The box has no owner and blocks nothing: while it waits, the main window keeps handling its
// events (a running scan's abort question relies on it), and boxes can nest.
TEST_F(QtMessageBoxesTest, MainWindowStaysUsableWhileABoxWaits) {
  QWidget window;
  auto* button = new QPushButton("Scan", &window);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  int inner = 0;
  const int outer = ShowAndAnswer(MB_ICONQUESTION | MB_YESNO, [&](QMessageBox& box) {
    EXPECT_EQ(box.windowModality(), Qt::NonModal);
    EXPECT_EQ(box.parentWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QMessageBox* outerBox = &box;
    // A handler of the main window asks its own question meanwhile; the first box waits on.
    QTimer::singleShot(0, [&inner, outerBox] {
      QTimer::singleShot(0, [outerBox] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* b = qobject_cast<QMessageBox*>(w); b && b != outerBox && b->isVisible())
            QTest::mouseClick(b->button(QMessageBox::Yes), Qt::LeftButton);
      });
      inner = TQtMessageBoxes().Show("Inner", "Grendix", MB_ICONQUESTION | MB_YESNO);
      EXPECT_TRUE(outerBox->isVisible());
      QTest::mouseClick(outerBox->button(QMessageBox::No), Qt::LeftButton);
    });
  });
  EXPECT_EQ(inner, IDYES);
  EXPECT_EQ(outer, IDNO);
  // The button was clicked once from inside the outer box's wait, and nothing else clicked it.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace grendix
