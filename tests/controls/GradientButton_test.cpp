/*
 * Tests TGradientButton's look and behaviour. ButtonLookTest paints a default 75 x 25 button
 * offscreen with chosen hover, pressed, focus and enabled states. It checks exact colours, the
 * caption's shift, the focus rectangle and accelerator underlines, often by comparing sets of dark
 * pixels between two renders. ButtonCaptionTest checks caption parsing alone. ButtonEventsTest
 * drives real buttons in an active window through QTest and checks the flags, emitted signals,
 * dialog keys, accelerators and the hand-over of ModalResult to an owning dialog.
 */
#include "support/TestApplication.h"

#include "controls/GradientButton.h"
#include "controls/PixelCanvas.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace grendix {
namespace {

// Reads one pixel back as a TColor so it compares directly with the colour constants the tests
// use.
TColor At(const QImage& image, int x, int y) {
  return RgbToColor(image.pixel(x, y));
}

// Pixels drawn in a dark colour inside the frames (the caption and its underline in the enabled
// look of a 75 x 25 button).
std::set<std::pair<int, int>> DarkPixels(const QImage& image) {
  // The scanned area runs from x 4 to 70 and y 4 to 21; a grey level under 110 counts as dark.
  std::set<std::pair<int, int>> dark;
  for (int y = 4; y <= 21; ++y)
    for (int x = 4; x <= 70; ++x)
      if (qGray(image.pixel(x, y)) < 110) dark.insert({x, y});
  return dark;
}

class ButtonLookTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureApplication(); }

  // The mouse enter, press and focus are applied before the enabled state, and Paint fills the
  // canvas that is returned.
  QImage Render(bool pressed, bool mouseOver, bool focus = false, bool enabled = true) {
    TGradientButton button;
    button.SetCaption(caption);
    if (mouseOver) button.CMMouseEnter();
    if (pressed) button.WMLButtonDown();
    if (focus) button.WMSetFocus();
    button.SetEnabled(enabled);
    button.Paint();
    return button.Canvas();
  }

  // Tests change it before calling Render; it applies to every later render in that test.
  QString caption = "ok";
};

TEST_F(ButtonLookTest, NormalGradientHasEightBandsOfTwoRows) {
  const TColor bands[] = {0xFDFDFD, 0xF9F6F6, 0xF4EFEF, 0xF0E8E8,
                          0xECE1E2, 0xE8DADB, 0xE3D3D4, 0xDFCCCD};
  // Pressed with the mouse away, or over without pressing, keeps the normal gradient; the next
  // test shows that pressed and over together turn it over.
  for (auto [pressed, over] : {std::pair{false, false}, {false, true}, {true, false}}) {
    SCOPED_TRACE(testing::Message() << "pressed " << pressed << " over " << over);
    const QImage image = Render(pressed, over);
    ASSERT_EQ(image.size(), QSize(75, 25));
    for (int x : {5, 69}) {
      // Rows 4 to 19 hold eight bands of two rows each; for example, row 9 gives (9 - 4) / 2 = 2,
      // the third colour. Row 20 keeps the last colour.
      for (int y = 4; y <= 19; ++y) EXPECT_EQ(At(image, x, y), bands[(y - 4) / 2]) << x << "," << y;
      EXPECT_EQ(At(image, x, 20), 0xDFCCCDu);
    }
  }
}

TEST_F(ButtonLookTest, HeldWithTheMouseOverTheGradientTurnsOver) {
  // Pressed and over: row 4 starts at the darkest band colour, and the colour changes on every row
  // up to row 15, where it reaches the lightest. The low byte never falls along the way, and rows
  // 16 to 20 stay at the lightest colour.
  const QImage image = Render(true, true);
  std::vector<TColor> rows;
  for (int y = 4; y <= 20; ++y) rows.push_back(At(image, 5, y));
  EXPECT_EQ(rows.front(), 0xDFCCCDu);
  EXPECT_EQ(rows[11], 0xFDFDFDu);  // row 15, the twelfth one-row band
  EXPECT_NE(rows[10], 0xFDFDFDu);
  for (int i = 1; i < 12; ++i) {
    EXPECT_NE(rows[i], rows[i - 1]) << "row " << i + 4;
    EXPECT_GE(rows[i] & 0xFF, rows[i - 1] & 0xFF) << "row " << i + 4;
  }
  for (int y = 16; y <= 20; ++y) EXPECT_EQ(At(image, 5, y), 0xFDFDFDu) << y;
}

TEST_F(ButtonLookTest, FramesAndLinesOfTheEnabledLook) {
  struct TCase {
    std::string Where;
    int X, Y;
    TColor Normal, MouseOver;
  };
  // W and H are the 75 x 25 size, so column W - 4 is 71 and row H - 3 is 22. Only the inner
  // outline top, columns 3 and W - 4, and row H - 4 change with the mouse over.
  const std::vector<TCase> cases = {
      {"outer fill", 0, 12, 0xD3D3D6, 0xD3D3D6},
      {"outer corner keeps the background", 0, 0, RgbToColor(ColorToRgb(clBtnFace)),
       RgbToColor(ColorToRgb(clBtnFace))},
      {"dark rounded frame, left", 1, 12, 0x743C00, 0x743C00},
      {"dark rounded frame, bottom", 30, 23, 0x743C00, 0x743C00},
      {"light line on row 2", 10, 2, 0xFFE7CE, 0xFFE7CE},
      {"light line reaches column W - 4", 71, 2, 0xFFE7CE, 0xFFE7CE},
      {"blue line on row H - 3", 10, 22, 0xEE8269, 0xEE8269},
      {"inner outline, top", 10, 3, 0xF6D4BC, 0x30B3F8},
      {"inner outline, left", 2, 12, 0xF6D4BC, 0xF6D4BC},
      {"inner outline, right", 72, 12, 0xF6D4BC, 0xF6D4BC},
      {"white column 3", 3, 12, 0xFFFFFF, 0x30B3F8},
      {"white column W - 4", 71, 12, 0xFFFFFF, 0x30B3F8},
      {"white row H - 1", 10, 24, 0xFFFFFF, 0xFFFFFF},
      {"white column W - 1", 74, 12, 0xFFFFFF, 0xFFFFFF},
      {"orange frame row H - 4", 10, 21, 0xF6D4BC, 0x30B3F8},
  };
  // Rendered once each and shared by all cases.
  const QImage normal = Render(false, false), over = Render(false, true);
  for (const TCase& c : cases) {
    EXPECT_EQ(At(normal, c.X, c.Y), c.Normal) << c.Where;
    EXPECT_EQ(At(over, c.X, c.Y), c.MouseOver) << c.Where << " (mouse over)";
  }
}

TEST_F(ButtonLookTest, PressedCaptionMovesOnePixel) {
  const auto normal = DarkPixels(Render(false, false));
  const auto pressed = DarkPixels(Render(true, false));
  ASSERT_FALSE(normal.empty());
  std::set<std::pair<int, int>> shifted;
  // A pressed caption moves one pixel right and one down, so every dark pixel must appear at (x +
  // 1, y + 1) and nowhere else.
  for (auto [x, y] : normal) shifted.insert({x + 1, y + 1});
  EXPECT_EQ(pressed, shifted);
}

TEST_F(ButtonLookTest, FocusRectangleInvertsEveryOtherEdgePixel) {
  const QImage plain = Render(false, false), focused = Render(false, false, true);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 75; ++x) {
      // The edge is the outline of the rectangle from (4, 4) to (70, 20). On it, pixels with an
      // even x + y are inverted, such as (4, 4) but not (5, 4); all other pixels match the
      // unfocused render.
      const bool edge =
          (x == 4 || x == 70 || y == 4 || y == 20) && x >= 4 && x <= 70 && y >= 4 && y <= 20;
      const TColor expected =
          edge && (x + y) % 2 == 0 ? At(plain, x, y) ^ 0xFFFFFF : At(plain, x, y);
      ASSERT_EQ(At(focused, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(ButtonLookTest, DisabledLookIsFlatAndGrey) {
  caption = "&Modify";
  const QImage image = Render(false, false, false, false);
  const TColor face = RgbToColor(ColorToRgb(clBtnFace));
  for (auto [x, y] : {std::pair{0, 0}, {74, 0}, {74, 24}, {0, 24}})
    EXPECT_EQ(At(image, x, y), face);
  // Besides the fixed greys of the frame at (1, 12) and the fill, the caption grey 0x92A1A1 must
  // appear and must be the darkest grey level anywhere in the picture.
  EXPECT_EQ(At(image, 1, 12), 0xBFC3C4u);
  EXPECT_EQ(At(image, 0, 12), 0xD3D3D6u);
  for (auto [x, y] : {std::pair{2, 12}, {5, 5}, {10, 3}, {3, 12}, {70, 20}})
    EXPECT_EQ(At(image, x, y), 0xEDF1F1u) << x << "," << y;
  bool greyText = false;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 75; ++x) {
      greyText |= At(image, x, y) == 0x92A1A1;
      ASSERT_GE(qGray(image.pixel(x, y)), qGray(ColorToRgb(0x92A1A1))) << x << "," << y;
    }
  }
  EXPECT_TRUE(greyText);
  // Neither the flags nor the focus change the disabled look.
  EXPECT_EQ(Render(true, true, true, false), image);
}

TEST_F(ButtonLookTest, AcceleratorIsUnderlined) {
  caption = "Modify";
  const auto plain = DarkPixels(Render(false, false));
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed);
    caption = "&Modify";
    const auto underlined = DarkPixels(Render(pressed, false));
    std::vector<std::pair<int, int>> added;
    for (auto [x, y] : underlined)
      if (!plain.count({x - pressed, y - pressed})) added.push_back({x, y});
    ASSERT_GT(added.size(), 3u);
    // One unbroken run on one row, below the "M".
    const int row = added.front().second;
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(added[i].second, row);
      EXPECT_EQ(added[i].first, added.front().first + static_cast<int>(i));
    }
    int mRight = 0;
    // mRight is the rightmost caption pixel above the underline row; the underline must end left
    // of it and so cannot span the whole caption.
    for (auto [x, y] : plain) mRight = y < row ? std::max(mRight, x) : mRight;
    EXPECT_LT(added.back().first, mRight);
  }
  // A trailing ampersand draws the same pixels as the plain caption.
  caption = "Modify&";
  EXPECT_EQ(DarkPixels(Render(false, false)), plain);
}

TEST_F(ButtonLookTest, EscapedAmpersandIsNotUnderlined) {
  // Both show "a&b"; only the second marks an accelerator, its "a".
  caption = "a&&b";
  const auto escaped = DarkPixels(Render(false, false));
  caption = "&a&b";
  const auto marked = DarkPixels(Render(false, false));
  std::set<std::pair<int, int>> underline;
  for (const auto& p : marked)
    if (!escaped.count(p)) underline.insert(p);
  // Every pixel of the escaped caption is also in the marked one, and the extra pixels, the
  // underline, lie on a single row.
  for (const auto& p : escaped) EXPECT_TRUE(marked.count(p)) << p.first << "," << p.second;
  ASSERT_FALSE(underline.empty());
  for (const auto& p : underline) EXPECT_EQ(p.second, underline.begin()->second);
}

TEST(ButtonCaptionTest, DisplayTextAndAccelerator) {
  struct TCase {
    QString Caption, Shown;
    QChar Accelerator;
  };
  // Each case gives a caption, the text DisplayCaption should show and the key Accelerator should
  // return, with a null QChar for none.
  for (const TCase& c : std::vector<TCase>{{"&Modify", "Modify", u'M'},
                                           {"a&&b", "a&b", QChar()},
                                           {"&a&b", "a&b", u'b'},
                                           {"&&&x", "&&x", u'x'},
                                           {"Modify&", "Modify", QChar()},
                                           {"XP Button", "XP Button", QChar()},
                                           {"", "", QChar()}}) {
    EXPECT_EQ(TGradientButton::DisplayCaption(c.Caption), c.Shown) << c.Caption.toStdString();
    EXPECT_EQ(TGradientButton::Accelerator(c.Caption), c.Accelerator) << c.Caption.toStdString();
  }
}

// A window with a line edit and two buttons, shown and active, for driving with QTest.
class ButtonEventsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureApplication(); }

  // The window must be shown and active before focus and key events reach its widgets. The line
  // edit takes the focus last, so no test starts with a button focused.
  void SetUp() override {
    window.resize(300, 150);
    edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 100, 21);
    button = new TGradientButton(&window);
    button->move(10, 50);
    other = new TGradientButton(&window);
    other->move(100, 50);
    other->SetCaption("Other");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  }

  // Parent of the edit and both buttons, which Qt deletes with it when the fixture ends.
  QWidget window;
  QLineEdit* edit = nullptr;
  TGradientButton* button = nullptr;
  TGradientButton* other = nullptr;
};

TEST_F(ButtonEventsTest, StartsAsDocumented) {
  TGradientButton fresh;
  EXPECT_EQ(fresh.Caption(), "XP Button");
  EXPECT_EQ(fresh.size(), QSize(75, 25));
  EXPECT_TRUE(fresh.Enabled());
  EXPECT_FALSE(fresh.Cancel());
  EXPECT_FALSE(fresh.Default());
  EXPECT_EQ(fresh.ModalResult(), 0);
  // Qt::TabFocus gives no focus on a click, so the focus a mouse press brings in the next test
  // comes from the button's own handling.
  EXPECT_EQ(fresh.focusPolicy(), Qt::TabFocus);
  EXPECT_FALSE(fresh.MouseOver() || fresh.Pressed() || fresh.HasFocus());
}

TEST_F(ButtonEventsTest, MouseClickClicksOnReleaseAndTakesTheFocus) {
  QSignalSpy spy(button, &TGradientButton::OnClick);
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(button->Pressed());
  EXPECT_TRUE(button->hasFocus());
  EXPECT_TRUE(button->HasFocus());
  // The press alone does not click; the click comes on release and carries the button itself.
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_FALSE(button->Pressed());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<TGradientButton*>(), button);
}

// A release away from the button leaves it held with no click; the next full click over it
// releases it with a single click.
TEST_F(ButtonEventsTest, ReleaseElsewhereLeavesItHeldUntilTheNextReleaseOverIt) {
  QSignalSpy spy(button, &TGradientButton::OnClick);
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseMove(button, QPoint(200, 12));
  EXPECT_FALSE(button->MouseOver());
  QTest::mouseMove(button, QPoint(20, 12));
  EXPECT_TRUE(button->MouseOver());
  QTest::mouseMove(button, QPoint(200, 12));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 12));
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(ButtonEventsTest, DoubleClickGivesTwoClicks) {
  QSignalSpy spy(button, &TGradientButton::OnClick);
  // Through the window system: press, release, double click, release.
  const QPoint at = button->mapTo(&window, QPoint(30, 12));
  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
  // Lets the events queued through the window system reach the button before counting.
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(button->Pressed());
  // A lone double-click message clicks once and leaves the flag alone.
  QTest::mouseDClick(button, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 3);
  EXPECT_FALSE(button->Pressed());
}

// The right button neither presses nor clicks, and the focus stays in the line edit.
TEST_F(ButtonEventsTest, RightButtonDoesNothing) {
  QSignalSpy spy(button, &TGradientButton::OnClick);
  QTest::mouseClick(button, Qt::RightButton);
  QTest::mouseDClick(button, Qt::RightButton);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(button->Pressed());
  EXPECT_TRUE(edit->hasFocus());
}

TEST_F(ButtonEventsTest, KeysPressAndReleaseIt) {
  struct TCase {
    std::string Name;
    Qt::Key Down, Up;
    bool Presses;
  };
  // Space presses the button and any key release then clicks it; Return and keypad Enter press and
  // click it; other keys do nothing.
  const std::vector<TCase> cases = {
      {"Space, then any key up", Qt::Key_Space, Qt::Key_A, true},
      {"Enter", Qt::Key_Return, Qt::Key_Return, true},
      {"keypad Enter", Qt::Key_Enter, Qt::Key_Enter, true},
      {"another key", Qt::Key_A, Qt::Key_A, false},
  };
  button->setFocus();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QSignalSpy spy(button, &TGradientButton::OnClick);
    QTest::keyPress(button, c.Down);
    EXPECT_EQ(button->Pressed(), c.Presses);
    // A held key repeats as release and press pairs; they do not click.
    QKeyEvent repeatUp(QEvent::KeyRelease, c.Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(button, &repeatUp);
    QTest::keyPress(button, c.Down);
    EXPECT_EQ(spy.count(), 0);
    QTest::keyRelease(button, c.Up);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(spy.count(), c.Presses ? 1 : 0);
  }
}

TEST_F(ButtonEventsTest, FocusComesAndGoesWithTab) {
  // OnEnter and OnExit follow the focus moving in and out by Tab.
  QSignalSpy enter(button, &TGradientButton::OnEnter), exit(button, &TGradientButton::OnExit);
  QTest::keyClick(edit, Qt::Key_Tab);
  ASSERT_TRUE(button->hasFocus());
  EXPECT_TRUE(button->HasFocus());
  EXPECT_EQ(enter.count(), 1);
  QTest::keyClick(button, Qt::Key_Tab);
  EXPECT_FALSE(button->HasFocus());
  EXPECT_EQ(exit.count(), 1);
}

// A disabled button still sets Pressed on a mouse press but takes no focus. Given the focus by
// code, Qt reports it while HasFocus stays false. Space, Escape with Cancel set, and FireClick all
// leave OnClick unemitted.
TEST_F(ButtonEventsTest, DisabledButtonKeepsItsFlagsButNeverClicks) {
  QSignalSpy spy(button, &TGradientButton::OnClick);
  button->SetEnabled(false);
  button->SetCancel(true);
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(button->Pressed());
  EXPECT_FALSE(button->hasFocus());
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_FALSE(button->Pressed());
  button->setFocus();
  EXPECT_TRUE(button->hasFocus());
  EXPECT_FALSE(button->HasFocus());
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Escape);
  button->FireClick();
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(ButtonEventsTest, EnabledAndCaptionRepaintOnlyOnChange) {
  // OnEnabled and OnDisabled fire once per paint in each look, so their counts show repaints.
  // Setting the same caption or state paints nothing, and a change paints once. Of the font
  // changes here, only SetFont repaints.
  QSignalSpy enabledPaints(button, &TGradientButton::OnEnabled);
  QSignalSpy disabledPaints(button, &TGradientButton::OnDisabled);
  QCoreApplication::processEvents();  // the paints still due from showing the window
  // Clearing after processing keeps the paints from showing the window out of the counts.
  enabledPaints.clear();
  button->SetCaption(button->Caption());
  button->SetEnabled(true);
  EXPECT_EQ(enabledPaints.count(), 0);
  button->SetCaption("New");
  EXPECT_EQ(enabledPaints.count(), 1);
  button->SetEnabled(false);
  EXPECT_EQ(disabledPaints.count(), 1);
  button->SetEnabled(false);
  EXPECT_EQ(disabledPaints.count(), 1);
  button->Font().setBold(true);
  EXPECT_EQ(disabledPaints.count(), 1);
  button->SetFont(QFont());
  EXPECT_EQ(disabledPaints.count(), 2);
}

TEST_F(ButtonEventsTest, MouseOverPaintsReportIt) {
  // OnMouseMove comes from the repaint a change to MouseOver causes. Entering again while already
  // over adds none, and leaving clears the flag without emitting it.
  QSignalSpy moves(button, &TGradientButton::OnMouseMove);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->MouseOver());
  EXPECT_EQ(moves.count(), 1);
  QCoreApplication::sendEvent(button, &enter);
  EXPECT_EQ(moves.count(), 1);  // already over: no repaint
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->MouseOver());
  EXPECT_EQ(moves.count(), 1);
}

TEST_F(ButtonEventsTest, DialogKeysReachCancelAndDefaultButtons) {
  struct TCase {
    std::string Name;
    bool Cancel, Default, Enabled;
    Qt::Key Key;
    int Clicks;
  };
  // The keys are typed into the line edit, and both buttons get the same Cancel and Default flags.
  // other stays enabled, so it clicks whenever its flag matches the key. button keeps its flags
  // between cases, so each case sets all three.
  const std::vector<TCase> cases = {
      {"Escape clicks Cancel", true, false, true, Qt::Key_Escape, 1},
      {"Escape leaves a plain button", false, true, true, Qt::Key_Escape, 0},
      {"Enter clicks Default", false, true, true, Qt::Key_Return, 1},
      {"Enter leaves a Cancel button", true, false, true, Qt::Key_Return, 0},
      {"disabled Default ignores Enter", false, true, false, Qt::Key_Return, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    button->SetCancel(c.Cancel);
    button->SetDefault(c.Default);
    button->SetEnabled(c.Enabled);
    other->SetCancel(c.Cancel);
    other->SetDefault(c.Default);
    QSignalSpy spy(button, &TGradientButton::OnClick), otherSpy(other, &TGradientButton::OnClick);
    QTest::keyClick(edit, c.Key);
    EXPECT_EQ(spy.count(), c.Clicks);
    // The key is not taken: the other button is offered it as well.
    EXPECT_EQ(otherSpy.count(), c.Key == Qt::Key_Escape ? c.Cancel : c.Default);
  }
}

TEST_F(ButtonEventsTest, AcceleratorClicksWhenNoControlTakesTheCharacter) {
  button->SetCaption("&Modify");
  QSignalSpy spy(button, &TGradientButton::OnClick);
  QTest::keyClicks(edit, "m");
  EXPECT_EQ(spy.count(), 0);  // the edit box takes it
  EXPECT_EQ(edit->text(), "m");
  other->setFocus();
  // With a button focused, Alt+M, plain M and Shift+M each click the "&Modify" button and O does
  // not, which brings the count to 3.
  QTest::keyClick(other, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(spy.count(), 1);
  QTest::keyClick(other, Qt::Key_M);
  QTest::keyClick(other, Qt::Key_M, Qt::ShiftModifier);
  QTest::keyClick(other, Qt::Key_O);
  EXPECT_EQ(spy.count(), 3);
  // With this caption, neither B nor the ampersand key clicks.
  button->SetCaption("a&&b");
  QTest::keyClick(other, Qt::Key_B);
  QTest::keyClick(other, Qt::Key_Ampersand);
  EXPECT_EQ(spy.count(), 3);
}

TEST_F(ButtonEventsTest, ModalResultGoesToAnOwningDialog) {
  button->SetModalResult(1);
  button->FireClick();  // owned by a plain window: nothing to hand over

  QDialog dialog;
  auto* ok = new TGradientButton(&dialog);
  ok->SetModalResult(1);
  // The result is reset to 0 before each click, so the second check shows that a repeated click
  // sets it again.
  dialog.setResult(0);
  ok->FireClick();
  EXPECT_EQ(dialog.result(), 1);
  dialog.setResult(0);
  ok->FireClick();
  EXPECT_EQ(dialog.result(), 1);

  // A running modal dialog ends with it.
  ok->SetModalResult(7);
  // The zero-delay timer fires once exec's event loop runs, so the click lands inside the running
  // dialog.
  QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
  EXPECT_EQ(dialog.exec(), 7);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace grendix
