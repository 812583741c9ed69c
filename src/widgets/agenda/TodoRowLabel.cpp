#include "widgets/agenda/TodoRowLabel.h"

#include "platform/clock/Clock.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/agenda/AgendaViewKit.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessarine::widgets::agenda {

QPushButton* makeTodoTaskButton(const TodoItem& item, strip::TextStyle style, int lines, QWidget* parent)
{
    auto* button = new RowButton(parent);
    button->setObjectName(QStringLiteral("task:") + item.title);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new TodoRowLabel(item, style, lines, button));
    return button;
}

TodoRowLabel::TodoRowLabel(const TodoItem& item, strip::TextStyle style, int maximumLines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFont font = strip::textStyleFont(style);
    font.setStrikeOut(item.isCompleted);
    m_mark = new SymbolView(item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                            QFontInfo(font).pixelSize() + 2, this);
    if (item.isCompleted)
        m_mark->setColor(QColor(52, 199, 89));
    else
        m_mark->setSecondary(true);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_title = new QLabel(item.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(font);
    m_title->setWordWrap(maximumLines > 1);
    if (maximumLines > 0)
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * maximumLines + 1);
    m_completed = item.isCompleted;
    applyColors();
    layout->addWidget(m_title, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TodoRowLabel::applyColors()
{
    // Completed titles are secondary in whatever palette the row sits in.
    if (m_completed)
        setTextColor(m_title, secondaryColor(palette()));
}

void TodoRowLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

QString TodoRowLabel::title() const
{
    return m_title->text();
}

} // namespace tessarine::widgets::agenda
