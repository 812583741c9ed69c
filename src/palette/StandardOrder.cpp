/*
 * Builds a new name collator on each call from the application's default locale, with US English
 * standing in for C.
 */
#include "palette/StandardOrder.h"

#include <QLocale>

namespace tessarine::palette {

QCollator standardNameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace tessarine::palette
