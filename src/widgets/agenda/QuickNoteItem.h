#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessarine::widgets::agenda {

// One quick note, stored in "tessarine_quicknotes".
struct QuickNoteItem {
    QUuid id;
    QString text;
    QDateTime createdAt;

    friend bool operator==(const QuickNoteItem&, const QuickNoteItem&) = default;

    // The text trimmed of white space and line breaks, or "(empty)" when nothing is left.
    QString displayText() const;

    QJsonObject toJson() const;
    static std::optional<QuickNoteItem> fromJson(const QJsonObject& object);
};

QByteArray encodeQuickNotes(const QList<QuickNoteItem>& notes);
std::optional<QList<QuickNoteItem>> decodeQuickNotes(const QByteArray& json);

} // namespace tessarine::widgets::agenda
