#include "widgets/team/SlackMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripItemChrome.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackQuickMessagePopoverContent.h"
#include "widgets/team/SlackSettings.h"
#include "widgets/team/SlackMessageGlyph.h"
#include "widgets/team/SlackPresenceStatusDot.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace tessarine::widgets::team {

namespace {

const QColor kSlackWarningOrange(0xFF, 0x95, 0x00);
constexpr int kChannelTitleMaxWidth = 140;
// The widest a conversation's name is shown in the channel menu, in pixels: a name of any length (a
// display name is the user's to choose) leaves room on the screen for the unread counts beside it.
constexpr int kChannelMenuNameMaxWidth = 320;
constexpr double kPresenceDotDiameter = 14;

JiraPlainButton* makeSlackPlainButton(const QString& objectName, QWidget* parent)
{
    auto* button = new JiraPlainButton(parent);
    button->setObjectName(objectName);
    return button;
}

// Inside a button a label would take the button's text role; these follow the strip's text.
void tint(QLabel* label, const QColor& color)
{
    label->setForegroundRole(QPalette::WindowText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

SlackMenuBarView::SlackMenuBarView(SlackManager& manager, settings::WidgetSettingsStore& store, bool preview,
                                   QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(preview)
{
    setObjectName(QStringLiteral("slackMenuBarView"));
    build();
    for (auto signal : {&SlackManager::conversationsChanged, &SlackManager::presenceIsAwayChanged,
                        &SlackManager::presenceIsKnownChanged, &SlackManager::lastErrorChanged})
        connect(&m_manager, signal, this, &SlackMenuBarView::showState);
    connect(&m_store, &settings::WidgetSettingsStore::slackUserTokenChanged, this, &SlackMenuBarView::showState);
    for (const auto* setting : {&slackSettings::teamId, &slackSettings::selectedChannelId})
        setting->onChange(m_store, this, [this] { showState(); });
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, [this] {
        if (!m_preview)
            build();
    });
}

double SlackMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

bool SlackMenuBarView::hasToken() const
{
    return !m_store.slackUserToken().trimmed().isEmpty();
}

QString SlackMenuBarView::selectedChannelTitle() const
{
    const SlackConversationItem* selected = m_manager.conversation(slackSettings::selectedChannelId.get(m_store));
    return selected ? selected->displayName : QStringLiteral("Channel");
}

void SlackMenuBarView::build()
{
    // A new scale rebuilds the row; an open popover closes with its anchor.
    markMessagePopoverShown(false);
    removeLayout(this);
    const double s = scale();
    const int frame = qRound(26 * s);
    const int inner = qRound(26 * s - 6);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setFixedHeight(frame);

    m_open = makeSlackPlainButton(QStringLiteral("slackOpenButton"), this);
    m_open->setFixedSize(frame, frame);
    m_open->setIconSize(QSize(frame, frame));
    m_open->setAccessibleName(QStringLiteral("Slack"));
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        openSlackChannel(m_manager.application(), slackSettings::teamId.get(m_store),
                         slackSettings::selectedChannelId.get(m_store));
    });
    row->addWidget(m_open);

    m_presence = makeSlackPlainButton(QStringLiteral("slackPresenceButton"), this);
    m_presence->setFixedSize(frame, frame);
    auto* dotFrame = new QHBoxLayout(m_presence);
    dotFrame->setContentsMargins(0, 0, 0, 0);
    m_dot = new SlackPresenceStatusDot(m_manager.presenceIsAway(), kPresenceDotDiameter, m_presence);
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dotFrame->addWidget(m_dot, 0, Qt::AlignCenter);
    connect(m_presence, &QAbstractButton::clicked, this,
            [this] { m_manager.setPresence(!m_manager.presenceIsAway()); });
    row->addWidget(m_presence);

    m_channel = makeSlackPlainButton(QStringLiteral("slackChannelMenuButton"), this);
    m_channel->setToolTip(QStringLiteral("Choose channel or DM for quick send"));
    m_channel->setAccessibleName(QStringLiteral("Choose channel or DM for quick send"));
    m_channel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* label = new QHBoxLayout(m_channel);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(2);
    m_channelTitle = new QLabel(m_channel);
    m_channelTitle->setObjectName(QStringLiteral("slackChannelTitle"));
    m_channelTitle->setTextFormat(Qt::PlainText);
    m_channelTitle->setFont(jiraPixelFont(13 * s));
    m_channelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_channelTitle);
    m_menu = new QMenu(m_channel);
    m_menu->setObjectName(QStringLiteral("slackChannelMenu"));
    m_menu->setToolTipsVisible(true);
    connect(m_channel, &QAbstractButton::clicked, this, [this] {
        fillMenu();
        m_menu->popup(m_channel->mapToGlobal(QPoint(0, m_channel->height())));
    });
    row->addWidget(m_channel);
    // Beside the menu rather than inside it: the menu is disabled while nothing is listed, which is
    // just when a refused token leaves the warning to show, and a disabled button greys it out.
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("slackWarningSymbol"));
    row->addWidget(m_warning);

    m_send = makeSlackPlainButton(QStringLiteral("slackSendButton"), this);
    m_send->setFixedSize(frame, frame);
    m_send->setIconSize(QSize(inner, inner));
    m_send->setToolTip(QStringLiteral("Send a message to the selected channel"));
    m_send->setAccessibleName(QStringLiteral("Send a message"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { setMessagePopoverShown(!m_showMessagePopover); });
    m_anchor =
        new strip::PopoverAnchor(m_send, strip::PopoverAnchor::Options{QSize(300, 200), true, false, std::nullopt});
    row->addWidget(m_send);

    m_noToken = new QLabel(QStringLiteral("Slack"), this);
    m_noToken->setObjectName(QStringLiteral("slackNoTokenLabel"));
    m_noToken->setTextFormat(Qt::PlainText);
    m_noToken->setFont(jiraPixelFont(12 * s));
    row->addWidget(m_noToken);
    // Slack's icon may be a picture file its entry names, decoded on a worker.
    connect(&strip::PictureCache::shared(), &strip::PictureCache::picturesChanged, this, &SlackMenuBarView::showState);
    if (strip::EntryCache* entries = m_manager.application().entries)
        connect(entries, &strip::EntryCache::entriesChanged, this, &SlackMenuBarView::showState);
    showState();
}

void SlackMenuBarView::showState()
{
    const double s = scale();
    const int frame = qRound(26 * s);
    const qreal ratio = devicePixelRatioF();
    const QColor primary = jiraTextColor(palette(), JiraTextColor::primary);

    // Slack's own icon when it is installed; else the speech bubbles, drawn in the strip's text colour.
    const auto showCircled = [this, frame, s, ratio](const QIcon& icon) {
        m_open->setIcon(QIcon(circledIcon(icon, frame, 34 * s, 26 * s - 6, ratio)));
    };
    // Through the same request as the symbol, so bubbles still being drawn never land over the app's icon.
    auto& renderings = platform::SymbolRenderings::shared();
    if (const QIcon appIcon = slackAppIcon(m_manager.application()); !appIcon.isNull()) {
        renderings.showWhenDrawn(
            m_open, [] { return std::optional<QPixmap>(QPixmap()); }, QPixmap(),
            [showCircled, appIcon](const QPixmap&) { showCircled(appIcon); });
    } else {
        platform::showSymbol(m_open, QStringLiteral("bubble.left.and.bubble.right.fill"), qRound(34 * s), primary,
                             ratio, [showCircled](const QPixmap& symbol) { showCircled(QIcon(symbol)); });
    }
    const std::optional<QString> channel = slackSettings::selectedChannelId.get(m_store);
    const bool channelChosen = channel && !channel->isEmpty();
    m_open->setToolTip(slackSettings::teamId.get(m_store) && channelChosen
                           ? QStringLiteral("Open Slack in the selected channel")
                           : QStringLiteral("Open Slack"));

    const bool away = m_manager.presenceIsAway();
    const bool known = m_manager.presenceIsKnown();
    m_dot->setAway(away);
    m_dot->setKnown(known);
    if (!known)
        m_presence->setToolTip(QStringLiteral("Presence unknown"));
    else
        m_presence->setToolTip(away ? QStringLiteral("Away — tap for Active")
                                    : QStringLiteral("Active — tap for Away"));
    m_presence->setAccessibleName(!known ? QStringLiteral("Presence unknown")
                                  : away ? QStringLiteral("Away")
                                         : QStringLiteral("Active"));

    const bool token = hasToken();
    if (!token)
        m_warning->setVisible(false);
    m_channel->setVisible(token);
    m_send->setVisible(token);
    m_noToken->setVisible(!token);
    // The strip's own secondary strength, which its backing is made to carry over any desktop.
    tint(m_noToken, strip::dimmedStripForeground(palette(), strip::kStripSecondaryTextStrength, 0.85));
    if (token) {
        const QFontMetrics metrics(m_channelTitle->font());
        const QString title = selectedChannelTitle();
        m_channelTitle->setText(metrics.elidedText(title, Qt::ElideRight, kChannelTitleMaxWidth));
        m_channelTitle->setFixedWidth(
            std::min(kChannelTitleMaxWidth, metrics.horizontalAdvance(m_channelTitle->text()) + 1));
        tint(m_channelTitle, primary);
        const bool failed = m_manager.lastError().has_value();
        m_warning->setVisible(failed);
        if (failed) {
            const int side = QFontMetrics(jiraFont(JiraTextStyle::caption2)).height();
            // Slack's orange, darkened in the light look just enough to stand out from the item's grey.
            platform::setSymbolPixmap(m_warning, QStringLiteral("exclamationmark.triangle.fill"), side,
                                      strip::readableStripAccent(kSlackWarningOrange, primary, 3.0), ratio);
            m_warning->setToolTip(platform::plainToolTip(*m_manager.lastError()));
        }
        m_channel->setEnabled(!m_manager.conversations().isEmpty());
        if (QLayout* label = m_channel->layout()) {
            label->invalidate();
            m_channel->setFixedSize(label->sizeHint().width(), frame);
        }
        renderings.showWhenDrawn(
            m_send, [s, primary, ratio] { return slackMessageGlyph(26 * s - 6, primary, ratio); },
            platform::symbolPlaceholder(qRound(26 * s - 6), ratio),
            [this](const QPixmap& glyph) { m_send->setIcon(QIcon(glyph)); });
        m_send->setEnabled(slackSettings::selectedChannelId.get(m_store).has_value());
    } else if (m_showMessagePopover) {
        setMessagePopoverShown(false);
    }
}

void SlackMenuBarView::fillMenu()
{
    m_menu->clear();
    const QFontMetrics metrics(m_menu->font());
    for (const SlackConversationItem& item : m_manager.conversations()) {
        // A long name is cut in the middle, where the start and the end still tell names apart; the
        // whole name is in the item's tooltip.
        SlackConversationItem shown = item;
        shown.displayName = metrics.elidedText(item.displayName, Qt::ElideMiddle, kChannelMenuNameMaxWidth);
        // The count sits in the menu's right-hand column, drawn quieter than the name.
        const QString count = item.unreadCount >= 1 ? u'\t' + QString::number(item.unreadCount) : QString();
        QAction* action = m_menu->addAction(platform::plainMenuText(shown.prefixedName()) + count);
        action->setData(item.id);
        if (shown.displayName != item.displayName)
            action->setToolTip(platform::plainToolTip(item.prefixedName()));
        connect(action, &QAction::triggered, this,
                [this, id = item.id] { slackSettings::selectedChannelId.set(m_store, id); });
    }
}

void SlackMenuBarView::markMessagePopoverShown(bool shown)
{
    if (m_showMessagePopover == shown)
        return;
    m_showMessagePopover = shown;
    emit messagePopoverShownChanged();
}

void SlackMenuBarView::setMessagePopoverShown(bool shown)
{
    markMessagePopoverShown(shown);
    QPointer<SlackMenuBarView> self(this);
    auto dismiss = [self] {
        if (self)
            self->setMessagePopoverShown(false);
    };
    m_anchor->setForceDark(isOnDarkBackground(this));
    m_anchor->updatePopover(
        m_showMessagePopover,
        [self] {
            if (self)
                self->markMessagePopoverShown(false);
        },
        [this, dismiss] { return makeSlackQuickMessagePopover(m_manager, m_store, dismiss); });
}

void SlackMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_refreshedOnShow || m_preview)
        return;
    m_refreshedOnShow = true;
    m_manager.refresh();
}

bool SlackMenuBarView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::PaletteChange && m_open)
        showState();
    return handled;
}

} // namespace tessarine::widgets::team

#include "moc_SlackMenuBarView.cpp"
