#include "widgets/agenda/TodoRowLabel.h"

#include "platform/clock/Clock.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/agenda/AgendaViewKit.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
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

TodoRows::TodoRows(QVBoxLayout* layout, strip::TextStyle style, int lines, std::function<QLabel*(QWidget*)> makeEmpty,
                   std::function<void(const TodoItem&)> toggle)
    : m_layout(layout), m_style(style), m_lines(lines), m_makeEmpty(std::move(makeEmpty)), m_toggle(std::move(toggle))
{
}

void TodoRows::show(const QList<TodoItem>& items, QWidget* parent)
{
    // The empty line is made on the first empty list and reused while the list stays empty; a null
    // m_empty means that none is shown.
    if (items.isEmpty()) {
        m_rows.clear(m_layout);
        if (!m_empty) {
            m_empty = m_makeEmpty(parent);
            m_layout->addWidget(m_empty);
        }
        return;
    }
    // deleteLater leaves the label alive until the event loop runs, so it is taken out of the
    // layout and hidden first, or it could still show among the new rows.
    if (m_empty) {
        m_layout->removeWidget(m_empty);
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    QStringList keys;
    QVariantList shown;
    for (const TodoItem& item : items) {
        keys.append(item.reminderId.value_or(item.id.toString()));
        // The whole item is handed over beside its key, since a row draws and toggles the item it
        // was built with and must be remade when that item changes.
        shown.append(QVariant::fromValue(item));
    }
    m_rows.sync(m_layout, 0, keys, shown, [&](int index) {
        const TodoItem& item = items.at(index);
        QPushButton* row = makeTodoTaskButton(item, m_style, m_lines, parent);
        // The handler holds its own copies of the callback and the item, so it does not depend on
        // `items`, which may be gone by the time of the click.
        QObject::connect(row, &QPushButton::clicked, row, [toggle = m_toggle, item] { toggle(item); });
        return row;
    });
}

QString doneOccurrenceCaption(const TodoItem& item)
{
    if (!item.occurrenceDone)
        return {};
    if (!item.due)
        return QStringLiteral("Done");
    // The C locale gives English day and month names on any system, to match the English words
    // around them: 14:30 on Tuesday 3 March becomes "Tue 3 Mar, 14:30".
    const QLocale english = QLocale::c();
    QString next = english.toString(item.due->date(), QStringLiteral("ddd d MMM"));
    if (!item.allDay)
        next += QStringLiteral(", ") + item.due->time().toString(QStringLiteral("HH:mm"));
    if (item.nextOccurrenceOverdue)
        return QStringLiteral("Done \u00b7 next %1, overdue").arg(next);
    return QStringLiteral("Done \u00b7 next %1").arg(next);
}

TodoRowLabel::TodoRowLabel(const TodoItem& item, strip::TextStyle style, int maximumLines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFont font = strip::textStyleFont(style);
    font.setStrikeOut(item.isCompleted);
    // QFontInfo gives the resolved pixel size, where QFont::pixelSize would be -1 for a font set
    // in points.
    m_mark = new SymbolView(item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                            QFontInfo(font).pixelSize() + 2, this);
    if (item.isCompleted)
        m_mark->setColor(QColor(52, 199, 89));
    else
        m_mark->setSecondary(true);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    // Word-wrapped, a title of megabytes would be laid out whole for the few lines shown.
    m_title = new QLabel(platform::boundedOutsideText(item.title), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(font);
    m_title->setWordWrap(maximumLines > 1);
    // Two lines at a line spacing of 17 allow 2 * 17 + 1 = 35 pixels; 0 leaves the height
    // unbounded.
    if (maximumLines > 0)
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * maximumLines + 1);
    // Set only once m_title exists, because applyColors uses m_title whenever this is true.
    m_completed = item.isCompleted;
    if (const QString caption = doneOccurrenceCaption(item); !caption.isEmpty()) {
        m_caption = new QLabel(caption, this);
        m_caption->setObjectName(QStringLiteral("doneOccurrence"));
        m_caption->setTextFormat(Qt::PlainText);
        QFont small = strip::textStyleFont(style);
        // Two pixels smaller than the title but never under 9: 13 gives 11, and 10 gives 9.
        small.setPixelSize(std::max(9, QFontInfo(small).pixelSize() - 2));
        m_caption->setFont(small);
    }
    applyColors();
    if (m_caption) {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(m_title);
        texts->addWidget(m_caption);
        layout->addLayout(texts, 1);
    } else {
        layout->addWidget(m_title, 1);
    }
    // Mouse events pass through to the button underneath, which would otherwise miss clicks on the
    // mark or the title.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TodoRowLabel::applyColors()
{
    // Completed titles are secondary in whatever palette the row sits in.
    if (m_completed)
        setTextColor(m_title, secondaryColor(palette()));
    if (m_caption)
        setTextColor(m_caption, secondaryColor(palette()));
}

void TodoRowLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The secondary colour is worked out from the current palette, so it has to be set again when
    // that changes.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

QString TodoRowLabel::title() const
{
    return m_title->text();
}

} // namespace tessarine::widgets::agenda

#include "moc_TodoRowLabel.cpp"
