#pragma once

#include <QHashFunctions>
#include <QString>

namespace tessarine::settings {

// One widget in a row of strip items. Its identity is the same text that keys a strip item.
struct BarItem {
    QString widgetId;

    static BarItem widget(const QString& id) { return BarItem{id}; }
    QString id() const { return QStringLiteral("widget-") + widgetId; }

    friend bool operator==(const BarItem&, const BarItem&) = default;
};

inline size_t qHash(const BarItem& item, size_t seed = 0)
{
    return ::qHash(item.widgetId, seed);
}

} // namespace tessarine::settings
