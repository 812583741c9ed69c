#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::strip {

// What decides which widget ids the strip shows, as plain values.
struct StripContentsInputs {
    struct Group {
        QString id;
        QStringList widgetIds;
    };

    bool useFocusGroups = false;
    QList<Group> focusGroups;
    QString activeFocusGroupId;
    // The command palette's temporary overrides, per focus-group id. The added ids keep the order in
    // which the override store hands them out.
    QHash<QString, QStringList> tempAddedByGroup;
    QHash<QString, QSet<QString>> tempRemovedByGroup;

    bool videoAutohide = false;
    bool musicAutohide = true;
    std::optional<QString> videoPageTitle;
    bool videoPlaying = false;
    bool musicHasContent = false;

    // The feed notice is to be shown (a notice exists and was not dismissed today).
    bool shouldShowFeedNotice = false;
};

// The three groups of ids the strip shows, in strip order.
struct StripGroups {
    QStringList groupIds;     // after media autohide
    QStringList temporaryIds; // after media autohide
    QStringList noticeIds;
    bool isMusicVisible = false;

    QStringList visibleWidgetIds() const { return groupIds + temporaryIds + noticeIds; }
    bool operator==(const StripGroups&) const = default;
};

inline const QString kFeedNoticesWidgetId = QStringLiteral("feednotices");

QStringList groupWidgetIds(const StripContentsInputs& in);
QStringList temporaryWidgetIds(const StripContentsInputs& in);
QStringList applyMediaAutohide(const StripContentsInputs& in, const QStringList& ids);
StripGroups stripGroups(const StripContentsInputs& in);

// "widget-" followed by the widget id: the identity of a strip item.
inline QString stripItemId(const QString& widgetId)
{
    return QStringLiteral("widget-") + widgetId;
}

} // namespace tessarine::strip
