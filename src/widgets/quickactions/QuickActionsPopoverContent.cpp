/*
 * Fills the popover with a heading and either the in-front application's action rows or a hint.
 * rebuild() switches between the two states whenever the manager reports changed apps or another
 * front application, so an open popover follows along. A chosen row runs its action through the
 * manager and then calls the dismiss callback given by the owner.
 */
#include "widgets/quickactions/QuickActionsPopoverContent.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/TextStyle.h"
#include "widgets/quickactions/QuickActionManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::quickactions {

QuickActionsPopoverContent::QuickActionsPopoverContent(QuickActionManager& manager, std::function<void()> onDismiss,
                                                       QWidget* parent)
    : QWidget(parent), m_manager(manager), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("quickActionsPopoverContent"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(12);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("quickActionsHeading"));
    // Application names end up in these labels; plain text keeps a name containing tags from being
    // rendered as markup.
    m_heading->setTextFormat(Qt::PlainText);
    QFont headline = m_heading->font();
    headline.setBold(true);
    m_heading->setFont(headline);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("quickActionsHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(strip::textStyleFont(strip::TextStyle::caption));
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_rows = new QuickActionPopoverRows(this);
    m_rows->onRun = [this](const QuickActionShortcut& shortcut) {
        m_manager.run(shortcut);
        // Dismissal is optional and comes last, because it may close the popover around this
        // content; nothing here is used after it.
        if (m_onDismiss)
            m_onDismiss();
    };
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_hint);
    m_layout->addWidget(m_rows, 1);
    // Holds the heading and hint at the top while there are no rows.
    m_layout->addStretch(0);
    connect(&m_manager, &QuickActionManager::appsChanged, this, &QuickActionsPopoverContent::rebuild);
    connect(&m_manager, &QuickActionManager::frontmostApplicationChanged, this, &QuickActionsPopoverContent::rebuild);
    rebuild();
}

QString QuickActionsPopoverContent::heading() const
{
    return m_heading->text();
}

QString QuickActionsPopoverContent::hint() const
{
    // Asks isHidden() and not isVisible(), which would also be false while the popover itself is
    // not on screen.
    return m_hint->isHidden() ? QString() : m_hint->text();
}

void QuickActionsPopoverContent::rebuild()
{
    const std::optional<QuickActionApp> app = m_manager.frontmostApp();
    if (app && !app->shortcuts.isEmpty()) {
        m_heading->setText(QStringLiteral("Actions for ") + app->name);
        m_hint->hide();
        // The whole list goes in, including actions beyond the strip's button limit.
        m_rows->setShortcuts(app->shortcuts);
        m_rows->show();
        return;
    }
    // The old rows are emptied as well as hidden, so rows() does not keep the previous
    // application's actions.
    m_rows->setShortcuts({});
    m_rows->hide();
    m_heading->setText(QStringLiteral("Actions"));
    // Reached both for an application that is not configured and for one configured without
    // actions. A program without a name reads "No shortcuts for this app. Add apps and shortcuts
    // in Settings."
    if (const auto front = m_manager.frontmostOtherApplication()) {
        const QString name = front->localizedName();
        m_hint->setText(QStringLiteral("No shortcuts for ") + (name.isEmpty() ? QStringLiteral("this app") : name)
                        + QStringLiteral(". Add apps and shortcuts in Settings."));
    } else {
        m_hint->setText(QStringLiteral("Switch to an app you've configured to see its shortcuts."));
    }
    m_hint->show();
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionsPopoverContent.cpp"
