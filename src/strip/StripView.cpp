#include "strip/StripView.h"

#include "platform/notifications/NotificationCenter.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/NotificationCapsule.h"
#include "strip/StripBody.h"
#include "strip/StripDataSource.h"
#include "strip/StripGroupDivider.h"
#include "strip/StripItemActions.h"
#include "strip/StripItemChrome.h"
#include "strip/StripNotifications.h"
#include "strip/StripRow.h"
#include "strip/StripSeparator.h"

#include <QGraphicsOpacityEffect>
#include <QGraphicsProxyWidget>
#include <QPropertyAnimation>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <functional>

namespace tessarine::strip {

const QString StripView::kLayoutReportHeightKey = QStringLiteral("height");
const QString StripView::kLayoutReportWidthKey = QStringLiteral("width");

namespace {

StripRebuildInputs rebuildInputsOf(const StripSettings& s, const StripContentsInputs& c, int upNextTrackCount)
{
    StripRebuildInputs inputs;
    inputs.videoAutohide = c.videoAutohide;
    inputs.videoPlaying = c.videoPlaying;
    inputs.videoPageTitle = c.videoPageTitle.value_or(QString());
    inputs.musicHasContent = c.musicHasContent;
    inputs.upNextTrackCount = upNextTrackCount;
    inputs.scale = s.menuBarScale;
    inputs.barPosition = s.barPosition;
    inputs.dockMode = s.dockMode;
    inputs.dockPadding = s.dockPadding;
    return inputs;
}

// Every strip-wide setting, as one text that differs when any of them does.
QString settingsSignature(const StripSettings& s)
{
    return QStringList{swiftDoubleText(s.menuBarScale),
                       settings::toString(s.barPosition),
                       QString::number(s.dockMode),
                       QString::number(s.notchBackground),
                       swiftDoubleText(s.dockPadding),
                       swiftDoubleText(s.offsetX),
                       swiftDoubleText(s.offsetY),
                       QString::number(s.autoHide),
                       QString::number(s.showBackground),
                       QString::number(s.backgroundUseSystem),
                       QString::number(s.backgroundPerWidget),
                       swiftDoubleText(s.backgroundCornerRadius),
                       s.backgroundColor.name(QColor::HexArgb),
                       QString::number(s.widgetMagnifyOnHover),
                       QString::number(s.videoAutohide),
                       QString::number(s.musicAutohide),
                       QString::number(s.separatorsEnabled),
                       QString::number(int(s.separatorStyle)),
                       swiftDoubleText(s.widgetSpacing)}
        .join(QChar(0x1f));
}

QString groupsSignature(const StripGroups& groups)
{
    return QStringList{groups.groupIds.join(QLatin1Char(',')), groups.temporaryIds.join(QLatin1Char(',')),
                       groups.noticeIds.join(QLatin1Char(',')), QString::number(groups.isMusicVisible)}
        .join(QChar(0x1f));
}

} // namespace

StripRebuildInputs StripDataSource::rebuildInputs() const
{
    return rebuildInputsOf(settings(), contentsInputs(), upNextTrackCount());
}

StripView::StripView(StripDataSource& source, platform::NotificationCenter& notifications, QWidget* parent, bool dark)
    : QWidget(parent), m_source(source), m_notifications(notifications), m_dark(dark)
{
    setObjectName(QStringLiteral("stripView"));
    setAttribute(Qt::WA_TranslucentBackground);
    installStripItemAccessibility();
    m_body = new StripBody(*this);
    m_body->setParent(this);
    connect(&m_source, &StripDataSource::changed, this, &StripView::scheduleRefresh);
    refresh();
}

StripView::~StripView()
{
    // The body may live in the scene as a proxy's widget; take it back before the scene goes.
    if (m_proxy)
        m_proxy->setWidget(nullptr);
    delete m_body;
}

void StripView::setMainScreenSize(std::optional<QSize> size)
{
    m_mainScreenSize = size;
    placeBody();
}

QSize StripView::mainScreenSize() const
{
    if (m_mainScreenSize)
        return *m_mainScreenSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return {1920, 1080};
}

void StripView::setDarkAppearance(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    scheduleRefresh();
}

void StripView::setOpaqueBackdrop(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    m_body->setOpaque(opaque);
    placeBody();
    update();
}

QColor StripView::backdropColor() const
{
    return stripBackdropColor(m_dark);
}

void StripView::paintEvent(QPaintEvent*)
{
    // The dock and notch styles draw their own opaque shapes and the window is cut to them.
    if (!m_opaque || !m_body->drawnRegion().isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), backdropColor());
}

void StripView::applyTextColor(const QColor& primary)
{
    // Items draw their text in the palette's text colours, which follow the look of what lies behind
    // them: the desktop's look, or light on the black notch body.
    QPalette palette = m_body->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, primary);
    m_body->setPalette(palette);
}

void StripView::updateWindowShape()
{
    QWidget* top = window();
    const QRegion drawn = m_opaque && !m_proxy ? m_body->drawnRegion() : QRegion();
    if (drawn.isEmpty()) {
        if (!top->mask().isEmpty())
            top->clearMask();
        return;
    }
    const QRegion shape = drawn.translated(m_body->mapTo(top, QPoint(0, 0)));
    if (top->mask() != shape)
        top->setMask(shape);
}

QColor StripView::primaryColor() const
{
    const StripMetrics m = metrics();
    const bool onBlack = m.isNotchLayout && m_settings.showBackground;
    return (m_dark || onBlack) ? QColor(Qt::white) : QColor(Qt::black);
}

StripMetrics StripView::metrics() const
{
    return StripMetrics(m_settings, m_messageLines, m_notchStripHovered);
}

void StripView::setNotchStripHovered(bool hovered)
{
    const StripMetrics m = metrics();
    if (!(m_settings.widgetMagnifyOnHover && m.isNotchLayout))
        hovered = false;
    if (m_notchStripHovered == hovered)
        return;
    m_notchStripHovered = hovered;
    scheduleRefresh();
}

void StripView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void StripView::refreshNow()
{
    refresh();
}

QList<MagnifiableItem*> StripView::items() const
{
    QList<MagnifiableItem*> result;
    for (const auto& item : m_orderedItems) {
        if (item)
            result.append(item);
    }
    return result;
}

QList<QWidget*> StripView::keyboardOrder() const
{
    return m_body->row()->keyboardOrder();
}

MagnifiableItem* StripView::itemForWidgetId(const QString& widgetId) const
{
    for (MagnifiableItem* item : items()) {
        if (item->objectName() == stripItemId(widgetId))
            return item;
    }
    return nullptr;
}

NotificationCapsule* StripView::capsule() const
{
    return m_body->capsule();
}

QWidget* StripView::body() const
{
    return m_body;
}

QRect StripView::mapFromStripChild(const QWidget* child, const QRect& rect) const
{
    const QRect inBody(child->mapTo(m_body, rect.topLeft()), rect.size());
    if (!m_proxy)
        return QRect(m_body->mapTo(this, inBody.topLeft()), inBody.size());
    const QRectF inScene = m_proxy->sceneTransform().mapRect(QRectF(inBody));
    const QRectF inViewport = m_graphicsView->viewportTransform().mapRect(inScene);
    return QRect(m_graphicsView->viewport()->mapTo(this, inViewport.topLeft().toPoint()), inViewport.size().toSize());
}

void StripView::refresh()
{
    m_refreshPending = false;
    const StripSettings settings = m_source.settings();
    const StripContentsInputs inputs = m_source.contentsInputs();
    const StripGroups groups = stripGroups(inputs);
    const std::optional<QString> message = m_source.message();
    const QString key = layoutRebuildKey(rebuildInputsOf(settings, inputs, m_source.upNextTrackCount()));
    if (!(settings.widgetMagnifyOnHover && StripMetrics(settings).isNotchLayout))
        m_notchStripHovered = false;
    // The source says "changed" for every setting any page writes and every state a module passes on;
    // most of them are nothing the strip shows, and those cost it nothing but this comparison.
    const QSize screen = mainScreenSize();
    const QString state = QStringList{settingsSignature(settings),
                                      key,
                                      inputs.activeFocusGroupId,
                                      groupsSignature(groups),
                                      message.value_or(QStringLiteral("\u0001none")),
                                      QString::number(screen.width()),
                                      QString::number(screen.height()),
                                      QString::number(m_dark),
                                      QString::number(m_notchStripHovered)}
                              .join(QChar(0x1e));
    if (state == m_state)
        return;
    m_state = state;

    const StripSettings previous = m_settings;
    m_settings = settings;
    m_groups = groups;
    const std::optional<QString> previousMessage = m_message;
    m_message = message;
    m_messageLines = 0;
    if (m_message) {
        // The band grows to the lines the message wraps to, at most 420 points wide along the edge.
        const double s = StripMetrics(m_settings).s;
        const int edge = settings::isVertical(m_settings.barPosition) ? screen.height() : screen.width();
        const double width = std::min(420 * s, edge > 0 ? double(edge) : 420 * s);
        m_messageLines =
            int(std::max<qsizetype>(1, NotificationCapsule::fit(*m_message, font(), true, 26 * s, width).lines.size()));
    }
    const StripMetrics m = metrics();

    const QColor primary = primaryColor();
    const bool keyChanged = key != m_rebuildKey;
    m_rebuildKey = key;
    applyTextColor(primary);

    // What the row is made of: its items in order and how they are drawn. A message coming or going,
    // the offset, the hidden state or the active group leave it as it is.
    const QString itemStyle = QStringList{QString::number(m_settings.showBackground),
                                          QString::number(m_settings.backgroundPerWidget),
                                          QString::number(m_settings.backgroundUseSystem),
                                          m_settings.backgroundColor.name(QColor::HexArgb),
                                          swiftDoubleText(m_settings.backgroundCornerRadius),
                                          swiftDoubleText(m.s),
                                          QString::number(m.isNotchLayout),
                                          QString::number(m.isDockLayout),
                                          primary.name(QColor::HexArgb)}
                                  .join(QLatin1Char('|'));
    const QString rowSignature = QStringList{itemStyle,
                                             groupsSignature(m_groups),
                                             QString::number(m_settings.widgetMagnifyOnHover),
                                             QString::number(m_settings.separatorsEnabled),
                                             QString::number(int(m_settings.separatorStyle)),
                                             swiftDoubleText(m_settings.widgetSpacing),
                                             swiftDoubleText(m.rowHorizontalPadding)}
                                     .join(QChar(0x1f));
    if (rowSignature != m_rowSignature) {
        m_rowSignature = rowSignature;
        const bool restyle = itemStyle != m_itemStyle;
        m_itemStyle = itemStyle;
        rebuildRow(m_settings, m, restyle);
    }

    if (m_message) {
        const QString text = *m_message;
        if (!m_body->capsule() || m_body->capsule()->text() != text) {
            auto* capsule = new NotificationCapsule(text, true, 26 * m.s);
            const bool arriving = !m_body->capsule();
            m_body->setCapsule(capsule);
            if (arriving) {
                // The message band fades in as the strip grows to make room for it.
                auto* fade = new QGraphicsOpacityEffect(capsule);
                capsule->setGraphicsEffect(fade);
                auto* animation = new QPropertyAnimation(fade, "opacity", capsule);
                animation->setDuration(340);
                animation->setEasingCurve(QEasingCurve::InOutQuad);
                animation->setStartValue(0.0);
                animation->setEndValue(1.0);
                connect(animation, &QPropertyAnimation::finished, capsule,
                        [capsule] { capsule->setGraphicsEffect(nullptr); });
                animation->start(QAbstractAnimation::DeleteWhenStopped);
            }
        }
        // A message that stays while the look changes takes the new look with the strip.
        NotificationCapsule* capsule = m_body->capsule();
        QPalette palette = capsule->palette();
        palette.setColor(QPalette::Window, m_dark ? QColor(40, 40, 42) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, m_dark ? QColor(Qt::white) : QColor(Qt::black));
        capsule->setPalette(palette);
    } else {
        m_body->setCapsule(nullptr);
    }
    placeBody();

    // What makes the row report its size again, besides coming on screen.
    QStringList visibleItemIds;
    for (const QString& id : m_groups.visibleWidgetIds())
        visibleItemIds.append(stripItemId(id));
    const QString trigger = QStringList{m_message.value_or(QStringLiteral("\u0001none")),
                                        inputs.activeFocusGroupId,
                                        visibleItemIds.join(QLatin1Char(',')),
                                        swiftDoubleText(m_settings.menuBarScale),
                                        swiftDoubleText(m_settings.offsetY),
                                        settings::toString(m_settings.barPosition),
                                        QString::number(m_settings.dockMode),
                                        swiftDoubleText(m_settings.dockPadding)}
                                .join(QChar(0x1f));
    const bool hasRow = !m_groups.visibleWidgetIds().isEmpty();
    const bool rowAppeared = hasRow && (keyChanged || previous.barPosition != m_settings.barPosition);
    // A strip without items still grows for a message and shrinks back after it: the message may be
    // the only thing it has to say (the settings were lost and every widget with them).
    const bool messageCame = m_message != previousMessage;
    if ((hasRow || messageCame) && m_shownOnce && (trigger != m_reportTrigger || rowAppeared))
        reportLayoutSize();
    m_reportTrigger = trigger;
    emit contentRebuilt();
}

void StripView::rebuildRow(const StripSettings& settings, const StripMetrics& m, bool restyle)
{
    StripRow* row = m_body->row();
    const QColor primary = primaryColor();
    row->configure(m, primary);

    // Take everything out of the row and set it again in the new order. Items are kept by identity,
    // and so are the separators and dividers while they look the same. A kept item stays shown and is
    // never made anew for a new look, colour, scale or style: views start and stop their work on show
    // and hide (some of that work changes what the strip reads, which would refresh the strip again
    // without end), and a view made anew loses what the user has open from it, its popover first.
    const QString decorationStyle =
        QStringList{QString::number(int(settings.separatorStyle)), swiftDoubleText(m.s), primary.name(QColor::HexArgb)}
            .join(QLatin1Char('|'));
    const bool decorationsKept = decorationStyle == m_decorationStyle;
    m_decorationStyle = decorationStyle;
    QList<QWidget*> spareSeparators;
    QList<QWidget*> spareDividers;
    for (QWidget* w : row->takeEntries()) {
        if (qobject_cast<MagnifiableItem*>(w))
            continue;
        if (decorationsKept && qobject_cast<StripSeparator*>(w)) {
            spareSeparators.append(w);
        } else if (decorationsKept && qobject_cast<StripGroupDivider*>(w)) {
            spareDividers.append(w);
        } else {
            w->hide();
            w->deleteLater();
        }
    }
    auto decoration = [](QList<QWidget*>& spares, const std::function<QWidget*()>& make) {
        QWidget* w = spares.isEmpty() ? make() : spares.takeFirst();
        w->show();
        return w;
    };
    QList<QWidget*> entries;
    QHash<QString, QPointer<MagnifiableItem>> previous;
    previous.swap(m_itemCache);
    m_orderedItems.clear();

    const double spacing = settings.widgetSpacing * m.s;
    const bool rescaled = !qFuzzyCompare(m.s, m_itemScale);
    m_itemScale = m.s;
    const int visibleCount = m_groups.visibleWidgetIds().size();
    const QList<QStringList> groups{m_groups.groupIds, m_groups.temporaryIds, m_groups.noticeIds};
    bool anyEarlierGroup = false;
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList& ids = groups[g];
        if (ids.isEmpty())
            continue;
        if (g > 0 && anyEarlierGroup)
            entries.append(decoration(spareDividers, [&] { return new StripGroupDivider(m.s, primary, row); }));
        anyEarlierGroup = true;
        QHash<QString, int> occurrences;
        for (int index = 0; index < ids.size(); ++index) {
            const QString& id = ids[index];
            const QString cacheKey = QStringLiteral("%1:%2:%3").arg(g).arg(id).arg(occurrences[id]++);
            MagnifiableItem* item = previous.take(cacheKey);
            if (!item) {
                QWidget* content = m_source.makeStripItemView(id, nullptr);
                if (!content)
                    continue; // no catalogue entry: neither separator nor item
                QWidget* decorated = decorateStripItem(id, content, m, primary, nullptr);
                item = new MagnifiableItem(decorated, settings.widgetMagnifyOnHover, spacing);
                item->setObjectName(stripItemId(id));
                item->setProperty("widgetId", id);
                // A screen reader names the item after its widget and says what the widget is for;
                // what the item draws by hand is not text it could read.
                if (const auto widget = settings::widgetForId(id)) {
                    item->setAccessibleName(widget->name());
                    item->setAccessibleDescription(widget->description());
                    item->setCollapsedSymbol(widget->icon());
                }
            } else {
                item->setMagnifyOnHover(settings.widgetMagnifyOnHover, spacing);
                if (restyle)
                    restyleItem(item, id, m, primary, rescaled);
            }
            item->setMaximumLength(maxStripItemLength(m.s), m.s);
            if (index > 0 && settings.separatorsEnabled && visibleCount >= 2
                && settings.separatorStyle != StripSeparatorStyle::space) {
                entries.append(decoration(
                    spareSeparators, [&] { return new StripSeparator(settings.separatorStyle, m.s, primary, row); }));
            }
            if (item->parentWidget() != row)
                item->setParent(row);
            entries.append(item);
            item->show();
            m_itemCache.insert(cacheKey, item);
            m_orderedItems.append(item);
        }
    }
    for (QWidget* w : spareSeparators + spareDividers) {
        w->hide();
        w->deleteLater();
    }
    // Items no longer shown (their widget left the strip, or hides by its own rule) go.
    for (auto& item : previous) {
        if (!item)
            continue;
        item->hide();
        item->deleteLater();
    }
    auto* box = static_cast<QHBoxLayout*>(row->layout());
    row->setEntries(entries);
    box->activate();
    row->setFixedSize(row->sizeHint());
}

void StripView::restyleItem(MagnifiableItem* item, const QString& id, const StripMetrics& m, QColor primary,
                            bool rescaled)
{
    // The text and symbols follow the palette on their own; the decoration around the view takes the
    // new scale, look and background here.
    const ItemChromeSpec spec = itemChromeSpec(id, m);
    if (auto* chrome = qobject_cast<StripItemChrome*>(item->content())) {
        if (spec.kind != ItemChromeSpec::Kind::none) {
            chrome->restyle(spec, m, primary);
        } else {
            // Per-widget backgrounds were turned off: the view comes out of its decoration. It is the
            // same view, with what it has open, though moving it hides and shows it once.
            item->setContent(chrome->takeContent());
            chrome->hide();
            chrome->deleteLater();
        }
    } else if (spec.kind != ItemChromeSpec::Kind::none && item->content()) {
        item->setContent(decorateStripItem(id, item->content(), m, primary, nullptr));
    }
    if (!rescaled)
        return;
    // Views read the strip's scale when they measure and draw; one that does not hear of the new scale
    // from the settings store is measured again here with the rest.
    for (QWidget* w : item->findChildren<QWidget*>())
        w->updateGeometry();
    item->updateGeometry();
    item->update();
}

void StripView::placeBody()
{
    const StripMetrics m = metrics();
    const bool vertical = settings::isVertical(m_settings.barPosition);
    const double thickness = m.totalThickness();
    const bool hasItems = !m_orderedItems.isEmpty();

    if (vertical) {
        const int length = mainScreenSize().height();
        const int t = int(std::lround(thickness));
        if (!m_graphicsView) {
            // Named before it joins the strip: a screen reader's view of it is made when it does.
            m_graphicsView = new QGraphicsView;
            m_graphicsView->setObjectName(kTurnedRowViewName);
            m_graphicsView->setParent(this);
            m_graphicsView->setFrameShape(QFrame::NoFrame);
            m_graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_graphicsView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_graphicsView->setStyleSheet(QStringLiteral("background: transparent"));
            m_graphicsView->viewport()->setAutoFillBackground(false);
            m_graphicsView->setAttribute(Qt::WA_TranslucentBackground);
            m_graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            m_scene = new QGraphicsScene(m_graphicsView);
            m_graphicsView->setScene(m_scene);
        }
        if (!m_proxy) {
            m_body->setParent(nullptr);
            m_proxy = m_scene->addWidget(m_body, Qt::Widget);
            remakeTurnedInterfaces(m_body);
        }
        m_body->resize(length, t);
        QTransform turn;
        // Left: a quarter turn clockwise, first item at the top; right: counter-clockwise, first item
        // at the bottom. Either way the items' tops face the middle of the screen.
        if (m_settings.barPosition == TessarineBarPosition::left)
            turn.translate(t, 0).rotate(90);
        else
            turn.translate(0, length).rotate(-90);
        m_proxy->setTransform(turn);
        m_scene->setSceneRect(0, 0, t, length);
        m_graphicsView->setGeometry(0, 0, t, length);
        m_graphicsView->show();
    } else {
        if (m_proxy) {
            m_proxy->setWidget(nullptr);
            m_scene->removeItem(m_proxy);
            delete m_proxy;
            m_proxy = nullptr;
        }
        if (m_graphicsView)
            m_graphicsView->hide();
        if (m_body->parentWidget() != this) {
            m_body->setParent(this);
            m_body->show();
            remakeTurnedInterfaces(m_body);
        }
        m_body->setGeometry(rect());
    }
    const QSizeF dockOuter = m_body->relayout(m, hasItems);
    updateWindowShape();
    update();
    if (m.isDockLayout)
        dockChromeMeasured(dockOuter);
}

void StripView::dockChromeMeasured(const QSizeF& size)
{
    // A measurement only replaces the stored size when both sides are real.
    if (!(size.width() > 0.5 && size.height() > 0.5))
        return;
    if (size == m_lastDockChromeSize)
        return;
    m_lastDockChromeSize = size;
    if (m_shownOnce)
        reportLayoutSize();
}

void StripView::reportLayoutSize()
{
    const QVariantMap report = stripLayoutReport(metrics(), m_lastDockChromeSize.width());
    m_notifications.post(tessarineMenuBarStripLayoutChanged, nullptr, report);
    emit layoutReported(report);
}

void StripView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_refreshPending)
        refresh();
    if (m_groups.isMusicVisible)
        m_source.startMusicPolling();
    m_shownOnce = true;
    if (!m_groups.visibleWidgetIds().isEmpty() || metrics().isDockLayout || m_message)
        reportLayoutSize();
}

void StripView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

} // namespace tessarine::strip

#include "moc_StripView.cpp"
