#include "window/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

namespace grendix {

void RegisterFontSubstitutes() {
  QFont::insertSubstitutions("Segoe UI", QStringList{"Open Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Segoe UI Semibold",
                             QStringList{"Open Sans Semibold", "Open Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("MS Sans Serif", QStringList{"DejaVu Sans", "Open Sans"});
}

QString InstalledFamily(const QString& designed) {
  const QStringList standIns = QFont::substitutes(designed);
  if (standIns.isEmpty()) return designed;
  // By name, as Qt matches a family; hasFamily() would ask fontconfig about each name.
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(designed, Qt::CaseInsensitive)) return designed;
  // Qt tries the stand-ins in this order once the designed family is not found.
  for (const QString& family : standIns)
    if (installed.contains(family, Qt::CaseInsensitive)) return family;
  return designed;
}

void UseInstalledFamilies(QWidget& window) {
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (QWidget* widget : widgets) {
    if (!widget->testAttribute(Qt::WA_SetFont)) continue;
    QFont font = widget->font();
    const QString family = InstalledFamily(font.family());
    if (family == font.family()) continue;
    font.setFamilies({family});
    widget->setFont(font);
  }
}

}  // namespace grendix
