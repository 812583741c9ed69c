/*
 * Shows wrapped text on a push button by laying a label over it, as QPushButton does not wrap its
 * own. The text is wrapped once, in the constructor, so later resizing does not break the lines
 * anew.
 */
#include "widgets/team/JiraLabelButton.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

JiraLabelButton::JiraLabelButton(const QString& text, const QFont& font, int textWidth, int maxLines, QWidget* parent)
    : QPushButton(parent), m_label(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(font);
    m_label->setText(jiraWrappedLines(text, font, textWidth, maxLines));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setForegroundRole(QPalette::ButtonText);
    // The button's own text stays empty, so screen readers are given the full text, before
    // wrapping.
    setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString JiraLabelButton::labelText() const
{
    return m_label->text();
}

QSize JiraLabelButton::sizeHint() const
{
    // Width comes from the label and margins alone; height is never less than that of a plain
    // button.
    return layout()->sizeHint().expandedTo(QSize(0, QPushButton::sizeHint().height()));
}

} // namespace tessarine::widgets::team

#include "moc_JiraLabelButton.cpp"
