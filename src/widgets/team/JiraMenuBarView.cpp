#include "widgets/team/JiraMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripItemChrome.h"
#include "widgets/team/JiraMenuBarForwardControl.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraTaskListPopoverContent.h"
#include "widgets/team/JiraViewStyle.h"

#include <QEvent>
#include <QHideEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tessarine::widgets::team {

namespace {

const QColor kWarningOrange(0xFF, 0x95, 0x00);
// The strength the strip's secondary words keep in the light look, where the strip sits on light to
// mid-grey desktops: the small key line must still read at 4.5:1.
constexpr double kLightLookSecondaryStrength = 0.85;

JiraPlainButton* makePlainButton(const QString& objectName, const QString& helpText, QWidget* parent)
{
    auto* button = new JiraPlainButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(platform::plainToolTip(helpText));
    button->setAccessibleName(helpText);
    return button;
}

} // namespace

int jiraIssueLinesOverlap(const QFontMetrics& summaryLine)
{
    // The room above the summary's tallest plain letters, less a pixel kept clear under the key
    // line's descenders.
    const int inkAboveBaseline = -summaryLine.tightBoundingRect(QStringLiteral("bdfhklM")).top();
    return std::clamp(summaryLine.ascent() - inkAboveBaseline - 1, 0, 4);
}

JiraMenuBarView::JiraMenuBarView(JiraManager& manager, settings::WidgetSettingsStore& store, bool preview,
                                 QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(preview)
{
    setObjectName(QStringLiteral("jiraMenuBarView"));
    build();

    for (auto signal : {&JiraManager::issuesChanged, &JiraManager::isLoadingChanged, &JiraManager::lastErrorChanged})
        connect(&m_manager, signal, this, &JiraMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::jiraApiTokenChanged, this, &JiraMenuBarView::refresh);
    for (const auto* setting : {&jiraSettings::siteURL, &jiraSettings::email})
        setting->onChange(m_store, this, [this] { refresh(); });
    jiraSettings::selectedIssueKey.onChange(m_store, this, [this] { refresh(); });
    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraMenuBarView::followSelectedIssue);
    jiraSettings::selectedIssueKey.onChange(m_store, this, [this] { followSelectedIssue(); });
    // A successful refresh or a move forgets the issue's moves; the shown issue's are fetched again
    // once that work has ended.
    for (auto signal : {&JiraManager::transitionsByIssueChanged, &JiraManager::isLoadingChanged,
                        &JiraManager::movingIssueKeysChanged})
        connect(&m_manager, signal, this, &JiraMenuBarView::followSelectedIssue);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, [this] {
        if (!m_preview)
            build();
    });
}

JiraMenuBarView::~JiraMenuBarView()
{
    m_onScreen = false;
    cancelTransitionsLoad();
}

double JiraMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

void JiraMenuBarView::build()
{
    // A new scale rebuilds the row; an open popover closes with its anchor.
    m_showTaskPopover = false;
    removeLayout(this);
    const double s = scale();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(6 * s));
    setFixedHeight(qRound(26 * s));

    m_icon = makePlainButton(QStringLiteral("jiraIconButton"), QStringLiteral("Open Jira"), this);
    const int frame = qRound(26 * s);
    m_icon->setFixedSize(frame, frame);
    m_icon->setIconSize(QSize(frame, frame));
    connect(m_icon, &QAbstractButton::clicked, this, [this] { m_manager.openJiraSite(); });
    row->addWidget(m_icon);

    m_unconfigured = new QLabel(QStringLiteral("Jira"), this);
    m_unconfigured->setObjectName(QStringLiteral("jiraUnconfiguredLabel"));
    m_unconfigured->setTextFormat(Qt::PlainText);
    m_unconfigured->setFont(jiraPixelFont(12 * s));
    row->addWidget(m_unconfigured);

    m_taskButton = makePlainButton(QStringLiteral("jiraTaskButton"), QStringLiteral("Choose task"), this);
    m_taskButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* label = new QHBoxLayout(m_taskButton);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(qRound(4 * s));
    m_issueLines = new QWidget(m_taskButton);
    m_issueLines->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_keyLine = new QLabel(m_issueLines);
    m_keyLine->setObjectName(QStringLiteral("jiraIssueKeyLine"));
    m_keyLine->setTextFormat(Qt::PlainText);
    m_keyLine->setFont(jiraPixelFont(10 * s));
    m_summaryLine = new QLabel(m_issueLines);
    m_summaryLine->setObjectName(QStringLiteral("jiraIssueSummaryLine"));
    m_summaryLine->setTextFormat(Qt::PlainText);
    m_summaryLine->setFont(jiraPixelFont(13 * s));
    label->addWidget(m_issueLines);
    m_placeholder = new QLabel(m_taskButton);
    m_placeholder->setObjectName(QStringLiteral("jiraTaskPlaceholder"));
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setFont(jiraPixelFont(13 * s));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_placeholder);
    m_warning = new QLabel(m_taskButton);
    m_warning->setObjectName(QStringLiteral("jiraWarningSymbol"));
    // Not transparent for the mouse: hovering the triangle shows its tooltip (what failed), while a
    // click on it still reaches the button, as a label leaves presses to its parent.
    label->addWidget(m_warning);
    connect(m_taskButton, &QAbstractButton::clicked, this, [this] { setTaskPopoverShown(true); });
    m_taskAnchor = new strip::PopoverAnchor(m_taskButton, jiraPopoverOptions());
    row->addWidget(m_taskButton);

    m_forward = new JiraMenuBarForwardControl(m_manager, QString(), m_store.tessarineMenuBarScale(), m_preview, this);
    row->addWidget(m_forward);
    refresh();
}

void JiraMenuBarView::refresh()
{
    const double s = scale();
    const bool configured = m_manager.isConfigured();
    const auto selected = configured ? m_manager.selectedIssue() : std::nullopt;

    const QColor primary = jiraTextColor(palette(), JiraTextColor::primary);
    // Secondary words on the strip take the strip's own secondary strength, which its backing is made
    // to carry over any desktop, not the popovers' ladder.
    const QColor stripSecondary =
        strip::dimmedStripForeground(palette(), strip::kStripSecondaryTextStrength, kLightLookSecondaryStrength);
    auto tint = [](QLabel* label, const QColor& color) {
        // Inside a button a label would take the button's text role; these follow the strip's text.
        label->setForegroundRole(QPalette::WindowText);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    };

    const int frame = qRound(26 * s);
    const double mask = m_preview ? 20.0 : 26 * s - 6;
    const qreal ratio = devicePixelRatioF();
    platform::SymbolRenderings::shared().showWhenDrawn(
        m_icon, [frame, s, mask, ratio] { return jiraSiteIcon(frame, 34 * s, mask, ratio); },
        platform::symbolPlaceholder(frame, ratio), [this](const QPixmap& circled) { m_icon->setIcon(QIcon(circled)); });

    m_unconfigured->setVisible(!configured);
    tint(m_unconfigured, stripSecondary);
    m_taskButton->setVisible(configured);
    m_forward->setVisible(configured && selected.has_value());
    if (selected)
        m_forward->setIssueKey(selected->key);

    if (configured) {
        const int maxWidth = qRound(200 * s);
        m_issueLines->setVisible(selected.has_value());
        m_placeholder->setVisible(!selected.has_value());
        if (selected) {
            const QFontMetrics keyMetrics(m_keyLine->font());
            const QFontMetrics summaryMetrics(m_summaryLine->font());
            const QString keyText = platform::isolatedText(selected->key) + QStringLiteral(" · ")
                                    + platform::isolatedText(selected->statusName);
            m_keyLine->setText(keyMetrics.elidedText(keyText, Qt::ElideRight, maxWidth));
            m_summaryLine->setText(
                summaryMetrics.elidedText(platform::isolatedText(selected->summary), Qt::ElideRight, maxWidth));
            m_keyLine->setToolTip(platform::plainToolTip(keyText));
            tint(m_keyLine, stripSecondary);
            tint(m_summaryLine, primary);
            // One tight block: the summary's line box starts up to 4 points inside the key line's, but
            // never so far that the key's descenders reach the summary's capitals (with the strip's
            // fonts a full 4 points made "g" and "p" cut into the letters below them).
            const int width = std::min(maxWidth, std::max(keyMetrics.horizontalAdvance(m_keyLine->text()),
                                                          summaryMetrics.horizontalAdvance(m_summaryLine->text()))
                                                     + 1);
            const int keyHeight = keyMetrics.height();
            const int summaryHeight = summaryMetrics.height();
            const int overlap = jiraIssueLinesOverlap(summaryMetrics);
            m_keyLine->setGeometry(0, 0, width, keyHeight);
            m_summaryLine->setGeometry(0, keyHeight - overlap, width, summaryHeight);
            m_issueLines->setFixedSize(width, keyHeight + summaryHeight - overlap);
        } else {
            m_placeholder->setText(m_manager.isLoading() ? QStringLiteral("Jira…") : QStringLiteral("Jira"));
            tint(m_placeholder, stripSecondary);
        }
        const bool failed = m_manager.lastError().has_value();
        m_warning->setVisible(failed);
        if (failed) {
            const int side = QFontMetrics(jiraPixelFont(10 * s)).height();
            platform::setSymbolPixmap(m_warning, QStringLiteral("exclamationmark.triangle.fill"), side, kWarningOrange,
                                      devicePixelRatioF());
            m_warning->setToolTip(platform::plainToolTip(*m_manager.lastError()));
        }
        if (QLayout* label = m_taskButton->layout()) {
            label->invalidate();
            m_taskButton->setFixedSize(label->sizeHint().width(), qRound(26 * s));
        }
    }
    // Refreshes the open task list's anchor when the flag is on.
    if (m_showTaskPopover && !configured)
        setTaskPopoverShown(false);
}

void JiraMenuBarView::setTaskPopoverShown(bool shown)
{
    m_showTaskPopover = shown;
    QPointer<JiraMenuBarView> self(this);
    auto dismiss = [self] {
        if (self)
            self->setTaskPopoverShown(false);
    };
    m_taskAnchor->setForceDark(isOnDarkBackground(this));
    m_taskAnchor->updatePopover(
        m_showTaskPopover,
        [self] {
            if (self)
                self->m_showTaskPopover = false;
        },
        [this, dismiss] { return new JiraTaskListPopoverContent(m_manager, m_store, dismiss); });
}

void JiraMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_onScreen)
        return;
    m_onScreen = true;
    if (m_preview)
        return;
    if (m_manager.isConfigured())
        m_manager.refreshJira();
    m_loadedKey.clear();
    followSelectedIssue();
}

void JiraMenuBarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // The strip takes its items out and puts them back whenever a setting changes: only an item still
    // hidden on the next turn has left the screen, so a rebuild neither refreshes nor drops the load.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() || !m_onScreen)
            return;
        m_onScreen = false;
        cancelTransitionsLoad();
    });
}

bool JiraMenuBarView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::PaletteChange && m_icon)
        refresh();
    return handled;
}

void JiraMenuBarView::followSelectedIssue()
{
    if (m_preview || !m_onScreen)
        return;
    const auto selected = m_manager.selectedIssue();
    const QString key = selected ? selected->key : QString();
    if (key == m_loadedKey && (key.isEmpty() || m_transitionsLoad || m_manager.transitionsByIssue().contains(key)))
        return;
    // The arrow acts on the new issue: the load for the one before is of no use any more. The key is
    // taken first, as a dropped load reports back at once.
    m_loadedKey = key;
    cancelTransitionsLoad();
    if (key.isEmpty() || m_transitionsLoad)
        return;
    // What a running refresh or move of this issue would forget as it ends is loaded after it.
    if (m_manager.isLoading() || m_manager.movingIssueKeys().contains(key))
        return;
    auto load = std::make_shared<JiraCancellation>();
    m_transitionsLoad = load;
    QPointer<JiraMenuBarView> self(this);
    m_manager.loadTransitions(
        key,
        [self, load] {
            if (self && self->m_transitionsLoad == load)
                self->m_transitionsLoad.reset();
        },
        load);
}

void JiraMenuBarView::cancelTransitionsLoad()
{
    if (JiraCancellationToken load = std::exchange(m_transitionsLoad, nullptr))
        load->cancel();
}

} // namespace tessarine::widgets::team

#include "moc_JiraMenuBarView.cpp"
