#include "window/FontSubstitutes.h"

#include "support/TestApplication.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grendix {
namespace {

// Made-up designed families, so the substitutions stay out of the other tests' fonts.
const QString kMissing = "Grendix Missing Face";
const QString kMissingBold = "Grendix Missing Face Bold";
const QString kNoStandIn = "Grendix Missing Without Stand-In";

class FontSubstitutesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::EnsureApplication();
    QFont::insertSubstitutions(kMissing, {"Grendix Also Missing", "DejaVu Sans", "Open Sans"});
    QFont::insertSubstitutions(kMissingBold, {"Grendix Also Missing"});
    QFont::insertSubstitutions("DejaVu Sans", {"Open Sans"});
  }
  static void TearDownTestSuite() {
    for (const QString& family : {kMissing, kMissingBold, QString("DejaVu Sans")})
      QFont::removeSubstitutions(family);
  }
};

TEST_F(FontSubstitutesTest, AMissingFamilyGivesItsFirstInstalledStandIn) {
  ASSERT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
  struct TCase {
    QString Designed;
    QString Expected;
  };
  for (const TCase& c : std::vector<TCase>{
           {kMissing, "DejaVu Sans"},        // the first stand-in is missing too
           {"DejaVu Sans", "DejaVu Sans"},   // installed: kept, whatever stands in for it
           {"dejavu sans", "dejavu sans"},   // names match without regard to case
           {kNoStandIn, kNoStandIn},         // nothing registered: Qt's own fallback decides
           {kMissingBold, kMissingBold}}) {  // no stand-in installed: as above
    EXPECT_EQ(InstalledFamily(c.Designed).toLower(), c.Expected.toLower())
        << c.Designed.toStdString();
  }
}

// Only fonts given to a widget change, and only their family; a missing family's face is the one
// Qt chose before.
TEST_F(FontSubstitutesTest, WidgetsWithAFontOfTheirOwnAskForTheInstalledFamily) {
  QWidget window;
  QFont windowFont(kMissing);
  windowFont.setPixelSize(13);
  window.setFont(windowFont);
  auto* inherits = new QLabel("inherits", &window);
  auto* own = new QLabel("own", &window);
  QFont bold(kMissing);
  bold.setPixelSize(16);
  bold.setBold(true);
  own->setFont(bold);
  auto* installed = new QLabel("installed", &window);
  installed->setFont(QFont("Open Sans", 9));
  const QString before = QFontInfo(own->font()).family();

  UseInstalledFamilies(window);

  EXPECT_EQ(window.font().family().toLower(), "dejavu sans");
  EXPECT_EQ(window.font().pixelSize(), 13);
  EXPECT_EQ(own->font().family().toLower(), "dejavu sans");
  EXPECT_EQ(own->font().pixelSize(), 16);
  EXPECT_TRUE(own->font().bold());
  EXPECT_EQ(QFontInfo(own->font()).family(), before);
  EXPECT_FALSE(inherits->testAttribute(Qt::WA_SetFont));
  EXPECT_EQ(inherits->font().family(), window.font().family());
  EXPECT_EQ(installed->font().family(), "Open Sans");
  EXPECT_EQ(installed->font().pointSize(), 9);
}

}  // namespace
}  // namespace grendix
