/*
 * Puts calendar, mail and tasks segments on the strip and keeps them in step with the manager, the
 * settings and the palette. build() makes the widgets for the segments that are switched on and
 * ends in refresh(), which fills in texts, badges, the error marker and the refresh button from
 * the manager's current data. Manager and ticker signals lead to refresh() alone, while setting
 * and scale changes lead to build(). Popover state lives in m_shown: setPopoverShown() changes the
 * flags and updatePopovers() hands them to the anchors. The per-segment arrays are indexed by the
 * numeric value of the popover kind.
 */
#include "widgets/team/GoogleMenuBarView.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripItemActions.h"
#include "strip/StripNotifications.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspaceSettings.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraViewStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtMath>

// Resources in a static library are only linked in when something refers to them.
static void initGoogleAssets()
{
    // The macro declares a function of the global namespace, so this wrapper has to stay outside
    // the project's namespaces or the link fails.
    Q_INIT_RESOURCE(google_assets);
}

namespace tessarine::widgets::team {

namespace {

using Kind = GoogleWorkspacePopoverKind;
const QColor kErrorOrange(0xFF, 0x95, 0x00);

// The fixed part of one segment. The asset names the picture in the resources, the name ends the
// object names of the segment's widgets, and the kind cast to int is the index into the
// per-segment arrays.
struct SegmentSpec {
    Kind kind;
    const char* asset;
    const char* iconHelp;
    const char* textHelp;
    const char* name;
};

// The table order is the order on the strip. The count and visibility arrays below are written as
// calendar, mail, tasks, so the kinds must keep the values 0, 1 and 2 in that order.
const SegmentSpec kSegments[] = {
    {Kind::calendar, "GoogleCalendarIcon", "Upcoming meetings", "Upcoming meetings", "calendar"},
    {Kind::mail, "GmailIcon", "Unread mail (priority)", "Unread mail (priority)", "mail"},
    {Kind::tasks, "GoogleTasksIcon", "Open Google Tasks", "Complete first task", "tasks"},
};

QFont stripFont(double pixels, QFont::Weight weight = QFont::Normal)
{
    return jiraPixelFont(pixels, weight);
}

// Measures with the same 13-point size and weight that SegmentText paints with. If the two fonts
// differed, the fixed widths would cut the text or leave a hole.
double measureStripText(const QString& text, double s)
{
    return QFontMetricsF(stripFont(13 * s)).horizontalAdvance(text);
}

// Room for fifteen wide letters and an ellipsis, plus 8 points of slack at scale 1. Longer text is
// cut at this width.
double compactTextMaxWidth(double s)
{
    return measureStripText(QString(15, u'W') + QStringLiteral("…"), s) + 8 * s;
}

// The calendar text starts with a time, so its limit is wider by the measured width of a sample
// time and a space.
double calendarTextMaxWidth(double s)
{
    return measureStripText(QStringLiteral("00:00 ") + QString(15, u'W') + QStringLiteral("…"), s) + 8 * s;
}

QColor labelColor(const QWidget* widget)
{
    return jiraTextColor(widget->palette(), JiraTextColor::primary);
}

// The service picture in its square, centred in the 26-point frame.
class SegmentIcon : public QAbstractButton {
public:
    SegmentIcon(const QString& asset, double s, QWidget* parent) : QAbstractButton(parent), m_s(s)
    {
        // The static local makes the registration run once, when the first icon is made, and
        // before a picture path of the resources is asked for.
        static const bool loaded = (initGoogleAssets(), true);
        Q_UNUSED(loaded);
        m_path = QStringLiteral(":/google/%1.svg").arg(asset);
        const int frame = qRound(26 * s);
        setFixedSize(frame, frame);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The margin is 3 pixels on each side whatever the scale: the picture is 20 wide in a
        // frame of 26 at scale 1, and 46 in 52 at scale 2. The badge placement and
        // googleBadgeInset() count on the same figures.
        const double side = 26 * m_s - 6;
        const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        if (isDown())
            painter.setOpacity(0.6);
        // As an icon of the file paints itself: the square picture drawn over the square.
        const QRect target = square.toAlignedRect();
        // The aligned target is widened to whole pixels, and the picture is asked for at that
        // width and this screen's pixel ratio. When there is no picture yet, this pass draws
        // nothing and the button is registered with updateWhenDrawn().
        const std::optional<QPixmap> picture =
            platform::SymbolRenderings::shared().picture(m_path, target.width(), devicePixelRatioF());
        if (picture)
            painter.drawPixmap(target, *picture);
        else
            platform::SymbolRenderings::shared().updateWhenDrawn(this);
    }

private:
    double m_s;
    QString m_path;
};

// The red count capsule over the icon's top corner; it takes no clicks.
class SegmentBadge : public QWidget {
public:
    SegmentBadge(const QString& text, double s, QWidget* parent) : QWidget(parent), m_text(text), m_s(s)
    {
        setObjectName(QStringLiteral("googleSegmentBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(font8());
        // One or two digits get a 12-point minimum and "99+" gets 15. The measured text plus 6
        // points takes over when it is wider, so digits keep room at the round ends.
        const double minWidth = (text.size() < 3 ? 12 : 15) * s;
        const double width = std::max(minWidth, metrics.horizontalAdvance(text) + 6 * s);
        const double height = std::max(12 * s, metrics.height());
        // The extra pixel makes up for the half pixel that paintEvent() takes off each side.
        setFixedSize(qCeil(width + 1), qCeil(height + 1));
        setToolTip(platform::plainToolTip(text));
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen stroke is centred on its path, so the body is drawn half a pixel inside the widget
        // to leave room for the outline.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = body.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0x3B, 0x30));
        painter.drawRoundedRect(body, radius, radius);
        QPen outline(QColor(0, 0, 0, 64));
        outline.setWidthF(std::max(0.5 * m_s, 0.5));
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body, radius, radius);
        painter.setPen(Qt::white);
        painter.setFont(font8());
        painter.drawText(body, Qt::AlignCenter, m_text);
    }

private:
    // Used for measuring in the constructor and again for painting, so the capsule fits its text.
    // It reads m_s, which is already set when the constructor's body runs.
    QFont font8() const { return stripFont(8 * m_s, QFont::DemiBold); }
    QString m_text;
    double m_s;
};

// A segment's text: an optional leading free space (the badge's reach), an optional check symbol, then
// one line cut at the tail, struck through while a completion shows.
class SegmentText : public QAbstractButton {
public:
    SegmentText(double s, double maxWidth, QWidget* parent) : QAbstractButton(parent), m_s(s), m_maxWidth(maxWidth)
    {
        setFixedHeight(qRound(26 * s));
    }
    // Replaces the whole content at once, so symbol, inset and strike of the previous state cannot
    // linger.
    void setContent(double inset, const QString& symbol, const QString& text, bool struck)
    {
        m_inset = inset;
        m_symbol = symbol;
        setText(text);
        m_struck = struck;
        // contentWidth() reads the inset, the symbol and the text, so the width can only be fixed
        // after those three are stored.
        setFixedWidth(qCeil(contentWidth()));
        update();
    }
    QString symbol() const { return m_symbol; }
    bool isStruck() const { return m_struck; }
    double inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.6);
        const QColor color = labelColor(this);
        double x = m_inset;
        // The symbol takes 17 points and a gap of 6, and contentWidth() adds the same two amounts.
        // A change here has to be made there too.
        if (!m_symbol.isEmpty()) {
            const int side = qRound(17 * m_s);
            painter.drawPixmap(QPointF(x, (height() - side) / 2.0),
                               platform::paintedSymbol(this, m_symbol, side, color, devicePixelRatioF()));
            x += side + 6 * m_s;
        }
        QFont font = stripFont(13 * m_s);
        font.setStrikeOut(m_struck);
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetricsF metrics(font);
        // Cutting happens only at paint time. text() keeps the full string, and a string within
        // the maximum width is shown unchanged.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, m_maxWidth);
        painter.drawText(QRectF(x, 0, m_maxWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    double contentWidth() const
    {
        double width = m_inset;
        if (!m_symbol.isEmpty())
            width += qRound(17 * m_s) + 6 * m_s;
        // One pixel over the measured width gives rounding some room. With an inset of 5 and a
        // symbol at scale 1, the text starts at 5 + 17 + 6 = 28. Empty text without inset or
        // symbol leaves a button one pixel wide.
        return width + std::min(m_maxWidth, measureStripText(text(), m_s) + 1);
    }
    double m_s;
    double m_maxWidth;
    double m_inset = 0;
    QString m_symbol;
    bool m_struck = false;
};

// The mark between two segments. The styles "bullet" and "space" are known by name, and any other
// value is drawn as a thin vertical bar, so an unknown setting still gives a separator.
class SectionSeparator : public QWidget {
public:
    SectionSeparator(const QString& style, double s, QWidget* parent) : QWidget(parent), m_style(style), m_s(s)
    {
        setObjectName(QStringLiteral("googleSeparator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        strip::setDecorative(this);
        double inner = std::max(s, 1.0);
        if (style == QStringLiteral("bullet"))
            inner = QFontMetricsF(stripFont(13 * s, QFont::Medium)).horizontalAdvance(QStringLiteral("•"));
        else if (style == QStringLiteral("space"))
            inner = 12 * s;
        // The mark gets 6 points free on either side. At scale 1 the bar makes a widget 1 + 12 =
        // 13 wide, and the empty space one 12 + 12 = 24 wide.
        setFixedSize(qCeil(inner + 12 * s), qRound(26 * s));
    }
    QString style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = labelColor(this);
        // Takes off the side room that the constructor added, leaving just the mark's own width.
        const QRectF inner = QRectF(rect()).adjusted(6 * m_s, 0, -6 * m_s, 0);
        if (m_style == QStringLiteral("space"))
            return;
        if (m_style == QStringLiteral("bullet")) {
            color.setAlphaF(0.55);
            painter.setPen(color);
            painter.setFont(stripFont(13 * m_s, QFont::Medium));
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("•"));
            return;
        }
        color.setAlphaF(0.35);
        // The bar is 12 points tall and centred: at scale 1 it runs from 7 to 19 in a height of
        // 26.
        painter.fillRect(QRectF(inner.left(), (height() - 12 * m_s) / 2.0, std::max(m_s, 1.0), 12 * m_s), color);
    }

private:
    QString m_style;
    double m_s;
};

} // namespace

// MARK: texts and badges

QString googleCalendarStripText(const GoogleWorkspaceManager& manager, bool signedIn)
{
    // Signed out, the segment shows a fixed word. Signed in with no events the text is empty,
    // which leaves the icon standing nearly alone.
    if (!signedIn)
        return QStringLiteral("Calendar");
    if (manager.upcomingEvents().isEmpty())
        return {};
    const auto& first = manager.upcomingEvents().first();
    // The first entry of the manager's list is shown as it comes, so the order of that list
    // decides which event appears.
    return workspaceTime(first.start) + u' ' + googleShortenedTitle(first.title);
}

QString googleMailStripText(const GoogleWorkspaceManager& manager, bool signedIn)
{
    if (!signedIn)
        return QStringLiteral("Mail");
    // The text follows the priority mail while the badge follows the unread inbox count, so a
    // badge can stand beside an empty text.
    return manager.priorityMail().isEmpty() ? QString() : googleShortenedTitle(manager.priorityMail().first().subject);
}

// The ticker takes this as its source of text; refresh() shows what the ticker returns, not this
// string directly.
QString googleTasksStripText(const GoogleWorkspaceManager& manager, bool signedIn)
{
    if (!signedIn)
        return QStringLiteral("Tasks");
    return manager.tasks().isEmpty() ? QString() : googleShortenedTitle(manager.tasks().first().title);
}

qint64 googleTodayEventCount(const GoogleWorkspaceManager& manager)
{
    // The day comes from the manager's clock, not the system's, so a clock given to the manager
    // also decides what today is.
    const QDate today = manager.clock().now().toLocalTime().date();
    qint64 count = 0;
    for (const auto& event : manager.upcomingEvents()) {
        // Both sides are compared as local dates. An event starting at 23:30 UTC belongs to the
        // next day for a user two hours ahead. One that began yesterday and is still running is
        // not counted.
        if (event.start.toLocalTime().date() == today)
            ++count;
    }
    return count;
}

QString googleBadgeText(qint64 count, bool signedIn)
{
    if (!signedIn || count < 1)
        return {};
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

double googleBadgeInset(qint64 count, bool signedIn, double s)
{
    const QString text = googleBadgeText(count, signedIn);
    if (text.isEmpty())
        return 0;
    // Takes the minimum capsule width by text length plus 6 points, not the width measured from
    // the font, so the inset changes only between no badge, a short one and "99+".
    const double w = (text.size() < 3 ? 12 : 15) * s + 6 * s;
    const double icon = 26 * s - 6;
    const double margin = (26 * s - icon) / 2;
    // Badge start plus badge width, less the 6-point gap and the 26-point frame. At scale 1 a
    // count of 5 gives 3 + 20 - 4 + 18 - 6 - 26 = 5, and "99+", with a width of 21, gives 8.
    return std::max(0.0, margin + icon - 4 * s + w - 6 * s - 26 * s);
}

// MARK: the strip item

GoogleMenuBarView::GoogleMenuBarView(GoogleWorkspaceManager& manager, settings::WidgetSettingsStore& store,
                                     GooglePageOpener& opener, bool preview, QWidget* parent,
                                     platform::DelayScheduler tickerScheduler)
    : QWidget(parent), m_manager(manager), m_store(store), m_opener(opener), m_preview(preview)
{
    setObjectName(QStringLiteral("googleMenuBarView"));
    // The ticker must exist before build() runs, because the refresh() at its end asks it for the
    // tasks text.
    m_ticker = new GoogleTasksTicker(
        manager, [this] { return googleTasksStripText(m_manager, m_manager.isSignedIn()); }, std::move(tickerScheduler),
        this);
    connect(m_ticker, &GoogleTasksTicker::changed, this, &GoogleMenuBarView::refresh);
    // These signals change only what the existing widgets show, so refresh() is enough and open
    // popovers keep their flags.
    for (auto signal : {&GoogleWorkspaceManager::upcomingEventsChanged, &GoogleWorkspaceManager::priorityMailChanged,
                        &GoogleWorkspaceManager::unreadInboxCountChanged, &GoogleWorkspaceManager::tasksChanged,
                        &GoogleWorkspaceManager::isLoadingChanged, &GoogleWorkspaceManager::lastErrorChanged,
                        &GoogleWorkspaceManager::completingTaskIdsChanged, &GoogleWorkspaceManager::signedInChanged})
        connect(&m_manager, signal, this, &GoogleMenuBarView::refresh);
    // These settings decide which widgets are in the row, so the row is built anew.
    for (const auto* setting : {&googleSettings::showCalendar, &googleSettings::showMail, &googleSettings::showTasks,
                                &googleSettings::separatorsEnabled})
        setting->onChange(m_store, this, [this] { build(); });
    googleSettings::separatorStyle.onChange(m_store, this, [this] { build(); });
    // The preview has a fixed scale of 1, so a new strip scale changes nothing in it and no
    // rebuild is needed.
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, [this] {
        if (!m_preview)
            build();
    });
    build();
}

double GoogleMenuBarView::scale() const
{
    // The stored scale is held between 1 and 3, so a stored 0.5 counts as 1 and a stored 5 as 3.
    return m_preview ? 1.0 : std::clamp(m_store.tessarineMenuBarScale(), 1.0, 3.0);
}

void GoogleMenuBarView::build()
{
    // A rebuild makes new anchors, so the flags start at closed and no popover is carried over.
    m_shown = {};
    // A widget holds one layout at a time, so the old one has to be gone before the new row is
    // made. takeAt() passes ownership of the item but not of its widget, hence the two deletions.
    // The widgets go through deleteLater() because a rebuild can start while one of them is still
    // handling an event.
    if (QLayout* old = layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        delete old;
    }
    const double s = scale();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setFixedHeight(qRound(26 * s));

    const bool shown[3] = {googleSettings::showCalendar.get(m_store), googleSettings::showMail.get(m_store),
                           googleSettings::showTasks.get(m_store)};
    // A separator needs a segment on either side, so with fewer than two segments none is drawn.
    const bool separators =
        googleSettings::separatorsEnabled.get(m_store) && (int(shown[0]) + int(shown[1]) + int(shown[2])) >= 2;
    for (const SegmentSpec& spec : kSegments) {
        const int index = static_cast<int>(spec.kind);
        // Cleared by hand since the old widgets live on until their deferred deletion. A null
        // entry is how refresh() and updatePopovers() know that a segment is hidden.
        m_icons[index] = nullptr;
        m_texts[index] = nullptr;
        m_anchors[index] = nullptr;
        if (!shown[index])
            continue;
        // True when an earlier segment is shown. The last case covers mail being hidden: calendar
        // and tasks alone still get one separator between them, in front of tasks.
        const bool separatorBefore =
            (index == 1 && shown[0]) || (index == 2 && shown[1]) || (index == 2 && shown[0] && !shown[1]);
        if (separators && separatorBefore)
            row->addWidget(new SectionSeparator(googleSettings::separatorStyle.get(m_store), s, this));

        auto* segment = new QWidget(this);
        segment->setObjectName(QStringLiteral("googleSegment_") + QLatin1String(spec.name));
        auto* parts = new QHBoxLayout(segment);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(qRound(6 * s));
        auto* icon = new SegmentIcon(QLatin1String(spec.asset), s, segment);
        icon->setObjectName(QStringLiteral("googleIcon_") + QLatin1String(spec.name));
        icon->setToolTip(platform::plainToolTip(QLatin1String(spec.iconHelp)));
        icon->setAccessibleName(QLatin1String(spec.iconHelp));
        parts->addWidget(icon);
        const double maxWidth = spec.kind == Kind::calendar ? calendarTextMaxWidth(s) : compactTextMaxWidth(s);
        auto* text = new SegmentText(s, maxWidth, segment);
        text->setObjectName(QStringLiteral("googleText_") + QLatin1String(spec.name));
        text->setToolTip(platform::plainToolTip(QLatin1String(spec.textHelp)));
        parts->addWidget(text);
        row->addWidget(segment);

        // The icon opens the service's page, whatever the segment is showing.
        connect(icon, &QAbstractButton::clicked, this, [this, kind = spec.kind] {
            if (kind == Kind::calendar)
                m_opener.openGoogleCalendar();
            else if (kind == Kind::mail)
                m_opener.openGmailInbox();
            else
                m_opener.openGoogleTasks();
        });
        // The text acts on the first entry instead: it opens the event or the mail, or completes
        // the task.
        connect(text, &QAbstractButton::clicked, this, [this, kind = spec.kind] {
            if (kind == Kind::calendar)
                openFirstEventLink();
            else if (kind == Kind::mail)
                openFirstPriorityMail();
            else
                m_ticker->completeFirstTask();
        });
        // Goes through the same flags as the other ways to open and close, so a second right click
        // closes the popover again.
        new strip::RightClickOverlay(text, [this, kind = spec.kind] { togglePopover(kind); });
        strip::PopoverAnchor::Options options;
        // The size is given up front by kind, since the content itself is created later by the
        // function passed in updatePopovers().
        options.contentSize = googlePopoverSize(spec.kind);
        options.forceDark = false;
        m_anchors[index] = new strip::PopoverAnchor(text, options);
        m_icons[index] = icon;
        m_texts[index] = text;
    }

    // The marker is always part of the row and refresh() shows or hides it; a hidden widget takes
    // no room in the layout. Its colour is fixed, so its picture is set just once per build.
    auto* marker = new QLabel(this);
    marker->setObjectName(QStringLiteral("googleErrorMarker"));
    marker->setFixedSize(qRound(26 * s), qRound(26 * s));
    marker->setAlignment(Qt::AlignCenter);
    platform::setSymbolPixmap(marker, QStringLiteral("exclamationmark.triangle.fill"), qRound(11 * s), kErrorOrange,
                              devicePixelRatioF());
    row->addWidget(marker);
    m_errorMarker = marker;

    row->addSpacing(qRound(4 * s));
    auto* refreshButton = new JiraPlainButton(this);
    refreshButton->setObjectName(QStringLiteral("googleRefreshButton"));
    refreshButton->setToolTip(QStringLiteral("Refresh Google Workspace"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh Google Workspace"));
    refreshButton->setFixedSize(qRound(26 * s), qRound(26 * s));
    refreshButton->setIconSize(QSize(qRound(20 * s), qRound(20 * s)));
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { m_manager.refresh(); });
    row->addWidget(refreshButton);
    m_refreshButton = refreshButton;
    // Until this call the texts are empty, there are no badges and the refresh button has no
    // symbol.
    refresh();
}

void GoogleMenuBarView::refresh()
{
    const double s = scale();
    const bool signedIn = m_manager.isSignedIn();
    // In the order of the kinds: events starting today, unread inbox mail, and the tasks in the
    // manager's list.
    const qint64 counts[3] = {googleTodayEventCount(m_manager), m_manager.unreadInboxCount(), m_manager.tasks().size()};
    for (const SegmentSpec& spec : kSegments) {
        const int index = static_cast<int>(spec.kind);
        // The cast holds because build() stores nothing but SegmentText objects in m_texts.
        auto* text = static_cast<SegmentText*>(m_texts[index].data());
        if (!text)
            continue;
        QWidget* segment = text->parentWidget();
        // Badges are replaced, not updated. The old one is deleted at once, so two capsules never
        // overlap and the next search by name finds only the current one.
        for (auto* old :
             segment->findChildren<QWidget*>(QStringLiteral("googleSegmentBadge"), Qt::FindDirectChildrenOnly))
            delete old;
        const QString badge = googleBadgeText(counts[index], signedIn);
        if (!badge.isEmpty()) {
            auto* capsule = new SegmentBadge(badge, s, segment);
            // The badge is outside the layout and placed by hand. At scale 1 it sits at x = 3 + 20
            // - 4 = 19 and y = 1, over the picture's right edge and 2 above its top.
            capsule->move(qRound(3 + (26 * s - 6) - 4 * s), qRound(3 - 2 * s));
            // A child made after its parent became visible stays hidden until it is shown.
            capsule->show();
            capsule->raise();
        }
        const double inset = googleBadgeInset(counts[index], signedIn, s);
        if (spec.kind == Kind::tasks) {
            // While a completion shows, the text is struck through behind a filled check mark.
            // Otherwise an open circle marks a task that can be completed, and with no tasks there
            // is no symbol.
            const bool completion = m_ticker->isShowingCompletion();
            const QString symbol = completion                     ? QStringLiteral("checkmark.circle.fill")
                                   : !m_manager.tasks().isEmpty() ? QStringLiteral("circle")
                                                                  : QString();
            text->setContent(inset, symbol, m_ticker->displayText(), completion);
        } else {
            text->setContent(inset, QString(),
                             spec.kind == Kind::calendar ? googleCalendarStripText(m_manager, signedIn)
                                                         : googleMailStripText(m_manager, signedIn),
                             false);
        }
    }
    if (m_errorMarker) {
        m_errorMarker->setVisible(m_manager.lastError().has_value());
        m_errorMarker->setToolTip(platform::plainToolTip(m_manager.lastError().value_or(QString())));
    }
    if (m_refreshButton) {
        // While the manager is loading, the symbol is drawn in the secondary colour and the button
        // is disabled, so a second refresh cannot be started from here. The isLoadingChanged
        // signal brings it back.
        const QColor color =
            jiraTextColor(palette(), m_manager.isLoading() ? JiraTextColor::secondary : JiraTextColor::primary);
        platform::setSymbolIcon(m_refreshButton, QStringLiteral("arrow.clockwise.circle.fill"), qRound(20 * s), color,
                                devicePixelRatioF());
        m_refreshButton->setEnabled(!m_manager.isLoading());
    }
    // Also needed on the first pass after build(), when the anchors have not yet been given a
    // state.
    updatePopovers();
    // The fixed widths of the texts may have changed, so the item takes its new size from the
    // layout.
    adjustSize();
}

void GoogleMenuBarView::setPopoverShown(Kind kind, bool shown)
{
    const int index = static_cast<int>(kind);
    // Stops a close reported by an anchor when the flag is already down, so it does not run
    // updatePopovers() again.
    if (m_shown[index] == shown)
        return;
    m_shown[index] = shown;
    // The other flags are lowered before the one update below, so a single pass closes the old
    // popover and opens the new one. The preview skips this and can have several open.
    if (shown && !m_preview) {
        for (int other = 0; other < 3; ++other) {
            if (other != index)
                m_shown[other] = false;
        }
    }
    updatePopovers();
}

void GoogleMenuBarView::updatePopovers()
{
    for (const SegmentSpec& spec : kSegments) {
        const int index = static_cast<int>(spec.kind);
        if (!m_anchors[index])
            continue;
        // Each anchor gets the wanted state, a callback that lowers the flag when the popover
        // closes, and a function that makes the content.
        m_anchors[index]->updatePopover(
            m_shown[index], [this, kind = spec.kind] { setPopoverShown(kind, false); },
            [this, kind = spec.kind]() -> QWidget* {
                // The content can outlive this item, so its settings callback holds a guarded
                // pointer and does nothing once the item is gone.
                QPointer<GoogleMenuBarView> self(this);
                return new GoogleWorkspacePopoverContent(kind, m_manager, m_opener, nullptr, [self, kind] {
                    if (!self)
                        return;
                    // The popover is closed first, then the settings are asked to open at this
                    // widget's entry.
                    self->setPopoverShown(kind, false);
                    platform::NotificationCenter::shared().post(
                        strip::tessarineOpenSettings, nullptr,
                        {{strip::kConfigureWidgetIdKey, QStringLiteral("googleworkspace")}});
                });
            });
    }
}

void GoogleMenuBarView::openFirstEventLink()
{
    if (m_manager.upcomingEvents().isEmpty())
        return;
    const auto& first = m_manager.upcomingEvents().first();
    // Either link may be absent; the call link wins when an event has both.
    const auto link = first.meetOrHangoutLink ? first.meetOrHangoutLink : first.htmlLink;
    if (!link)
        return m_opener.openGoogleCalendar();
    m_opener.openEventLink(*link);
}

void GoogleMenuBarView::openFirstPriorityMail()
{
    if (!m_manager.priorityMail().isEmpty())
        m_opener.openGmailMessage(m_manager.priorityMail().first().id);
}

bool GoogleMenuBarView::event(QEvent* event)
{
    // The base class handles the event first, so the colours are read after it has dealt with the
    // change.
    const bool handled = QWidget::event(event);
    // A palette change can arrive during construction, before build() has made the button;
    // refresh() would then use a ticker that may not exist yet.
    if (event->type() == QEvent::PaletteChange && m_refreshButton)
        refresh();
    return handled;
}

void GoogleMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing fetches data. Hiding and showing the item again, or rebuilding its
    // row, does not, and the preview never fetches from here.
    if (m_appeared)
        return;
    m_appeared = true;
    if (!m_preview)
        m_manager.refresh();
}

} // namespace tessarine::widgets::team

#include "moc_GoogleMenuBarView.cpp"
