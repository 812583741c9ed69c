/*
 * Works out where a dragged strip item lands, how items are padded and which colours back them, as
 * plain functions that keep no state. In a drag, insertionIndex turns the pointer into a position
 * in the full list, gapIndex shifts that to the list without the dragged item, and committedOrder
 * makes the same shift when the drop is stored, so one index gives the gap and the drop the same
 * place. The frames are keyed by barItemId, so callers must build their keys with it too.
 */
#include "configure/PreviewModel.h"

#include <QSet>

#include <algorithm>

namespace tessarine::configure::preview {

namespace {

// Replaces the alpha instead of scaling it, so a colour that was already translucent ends at this
// opacity as well.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

QString barItemId(const QString& widgetId)
{
    return QStringLiteral("widget-") + widgetId;
}

// Positions count the dragged item even though it is skipped. With a, b, c centred at 20, 60 and
// 100 and a dragged to 70, b is passed and c answers, so the result is 2.
int insertionIndex(const QStringList& ids, const QString& draggingBarItemId, const QHash<QString, QRectF>& frames,
                   double x)
{
    for (int position = 0; position < ids.size(); ++position) {
        const QString barId = barItemId(ids[position]);
        if (barId == draggingBarItemId)
            continue;
        const auto frame = frames.constFind(barId);
        if (frame == frames.cend())
            continue;
        if (frame->center().x() > x)
            return position;
    }
    return static_cast<int>(ids.size());
}

int gapIndex(const QStringList& ids, const QString& draggingBarItemId, const QHash<QString, QRectF>& frames,
             double fingerX)
{
    int d = -1;
    for (int i = 0; i < ids.size(); ++i) {
        if (barItemId(ids[i]) == draggingBarItemId) {
            d = i;
            break;
        }
    }
    if (d < 0)
        return 0;
    const int t = insertionIndex(ids, draggingBarItemId, frames, fingerX);
    // Taking the dragged item out moves everything after it down by one: dragging a (d = 0) to t =
    // 2 in a, b, c puts the gap at 1, between b and c.
    return d < t ? t - 1 : t;
}

std::optional<QStringList> committedOrder(const QStringList& ids, const QString& draggingBarItemId, int t)
{
    if (ids.isEmpty())
        return std::nullopt;
    int d = -1;
    for (int i = 0; i < ids.size(); ++i) {
        if (barItemId(ids[i]) == draggingBarItemId) {
            d = i;
            break;
        }
    }
    if (d < 0)
        return std::nullopt;
    t = std::clamp(t, 0, static_cast<int>(ids.size()));
    QStringList order = ids;
    const QString moved = order.takeAt(d);
    // t still counts the moved item, which takeAt has removed, so a target past it drops by one:
    // a, b, c with d = 0 and t = 2 gives b, a, c. Both t = d and t = d + 1 give the old order
    // back, as a value and not as none.
    const int target = std::clamp(d < t ? t - 1 : t, 0, static_cast<int>(order.size()));
    order.insert(target, moved);
    return order;
}

double videoTrailingPadding(bool showThumbnail, bool hideSeekStepButtons, bool hidePlayButton, bool hasPageTitle)
{
    return (showThumbnail && hideSeekStepButtons && hidePlayButton && !hasPageTitle) ? 0 : 8;
}

Padding itemPadding(const QString& id, bool perWidgetBackgrounds, double videoTrailing)
{
    if (!perWidgetBackgrounds)
        return {0, id == QLatin1String("video") ? videoTrailing : 0};
    static const QSet<QString> flush = {
        QStringLiteral("music"), QStringLiteral("slack"), QStringLiteral("googleworkspace"),
        QStringLiteral("jira"),  QStringLiteral("git"),   QStringLiteral("applauncher")};
    static const QSet<QString> six = {
        QStringLiteral("facetime"),   QStringLiteral("quicktext"), QStringLiteral("pomodoro"),
        QStringLiteral("timer"),      QStringLiteral("weather"),   QStringLiteral("websearch"),
        QStringLiteral("clipboard"),  QStringLiteral("stocks"),    QStringLiteral("quicknote"),
        QStringLiteral("voicememo"),  QStringLiteral("todos"),     QStringLiteral("habits"),
        QStringLiteral("quickfiles"), QStringLiteral("drives"),    QStringLiteral("quicksettings"),
        QStringLiteral("emoji"),      QStringLiteral("mood")};
    if (id == QLatin1String("dropzone") || id == QLatin1String("sharezone"))
        return {0, 6};
    if (id == QLatin1String("video"))
        return {0, videoTrailing};
    if (flush.contains(id))
        return {0, 0};
    if (six.contains(id))
        return {6, 6};
    if (id == QLatin1String("mirror"))
        return {7, 8};
    // An id in none of the lists gets 8 on both sides, so a new widget needs an entry only when it
    // wants another padding.
    return {8, 8};
}

double floatingTrailingPadding(const QString& id, bool perWidgetBackgrounds, bool notchBackground, double videoTrailing)
{
    if (perWidgetBackgrounds)
        return itemPadding(id, true, videoTrailing).trailing;
    if (id == QLatin1String("video"))
        return videoTrailing;
    if (id == QLatin1String("slack") || id == QLatin1String("jira") || id == QLatin1String("googleworkspace")
        || id == QLatin1String("git"))
        return 0;
    return notchBackground ? 2 : 0;
}

Look lookFor(const BackgroundSettings& s, const QColor& primary)
{
    Look look;
    look.notchLook = s.showBackground && s.notchBackground;
    look.perWidgetBackgrounds = s.showBackground && s.perWidget;
    // The cap depends on the notch setting alone, even while backgrounds are hidden: 20 becomes
    // 13, 8 stays 8.
    look.cornerRadius = s.notchBackground ? std::min(s.cornerRadius, 13.0) : s.cornerRadius;
    if (s.showBackground && !s.perWidget && !s.notchBackground)
        look.stripColor = s.useSystem ? withOpacity(primary, 0.15) : s.color;
    if (look.perWidgetBackgrounds)
        look.itemColor = s.useSystem ? withOpacity(primary, s.notchBackground ? 0.2 : 0.15) : s.color;
    // With the notch and a backing per item, the other branch applies: the dragged copy takes the
    // item's colour and not the black shape.
    if (s.notchBackground && !look.perWidgetBackgrounds) {
        look.draggedOnNotchShape = !s.perWidget;
    } else {
        look.draggedColor = look.perWidgetBackgrounds ? look.itemColor : look.stripColor;
    }
    return look;
}

} // namespace tessarine::configure::preview
