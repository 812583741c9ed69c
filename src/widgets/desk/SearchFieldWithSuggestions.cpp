/*
 * Keeps a text field, its go button and a list of matching earlier searches in step. A text change
 * clears the selection, rebuilds the suggestions and then tells the owner; a change in the history
 * rebuilds them too. Keys pass through an event filter on the line edit, which moves the selection
 * but leaves the text alone. The suggestion's text enters the query when it is accepted or
 * clicked, just before `submitted` goes out.
 */
#include "widgets/desk/SearchFieldWithSuggestions.h"

#include "widgets/desk/SearchSuggestionRow.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

SearchFieldWithSuggestions::SearchFieldWithSuggestions(SearchHistoryManager& history, const QString& placeholder,
                                                       bool historyEnabled, const QString& query, QWidget* parent)
    : QWidget(parent), m_history(history), m_historyEnabled(historyEnabled)
{
    setObjectName(QStringLiteral("searchField"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Ties the widget's minimum size to its contents, so it follows the list as that appears,
    // grows or hides.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_edit = new QLineEdit(query, this);
    m_edit->setObjectName(QStringLiteral("queryField"));
    m_edit->setPlaceholderText(placeholder);
    settings::nameAfterPlaceholder(m_edit);
    m_edit->setClearButtonEnabled(false);
    // The filter sees keys before the line edit does; otherwise Tab would move the focus away.
    m_edit->installEventFilter(this);
    inputRow->addWidget(m_edit, 1, Qt::AlignVCenter);
    m_go = new QToolButton(this);
    m_go->setObjectName(QStringLiteral("goButton"));
    m_go->setAutoRaise(true);
    // A click on the button leaves the keyboard with the text field, where the filter listens.
    m_go->setFocusPolicy(Qt::NoFocus);
    m_go->setIconSize(QSize(22, 22));
    tintGoButton();
    m_go->setToolTip(QStringLiteral("Search"));
    m_go->setAccessibleName(QStringLiteral("Search"));
    inputRow->addWidget(m_go, 0, Qt::AlignVCenter);
    layout->addLayout(inputRow);

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("suggestionList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_listBody = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_listBody);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Takes up the spare height, so a single row stays at the top of the list's 96-pixel minimum.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_listBody);
    m_list->hide();
    layout->addWidget(m_list);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Whatever changed the text, a row picked before no longer stands for it.
        setSelection(std::nullopt);
        refresh();
        emit queryChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchFieldWithSuggestions::accept);
    connect(m_go, &QToolButton::clicked, this, &SearchFieldWithSuggestions::accept);
    connect(&m_history, &SearchHistoryManager::entriesChanged, this, &SearchFieldWithSuggestions::refresh);
    // The initial query was set before the signals were connected, so its suggestions and the go
    // button's state are worked out here.
    refresh();
}

QString SearchFieldWithSuggestions::query() const
{
    return m_edit->text();
}

// `setText` moves the cursor to the end and clears the undo history, so an owner that passes the
// current text back must not reach it.
void SearchFieldWithSuggestions::setQuery(const QString& query)
{
    if (query != m_edit->text())
        m_edit->setText(query);
}

QList<SearchHistoryEntry> SearchFieldWithSuggestions::suggestions() const
{
    if (!m_historyEnabled)
        return {};
    return m_history.suggestions(m_edit->text(), kSuggestionLimit);
}

// One row gives 96 rather than 30, four give 120, and eight give 200 rather than 240, so the last
// rows are reached by scrolling.
int SearchFieldWithSuggestions::listHeight(qsizetype rows)
{
    return int(std::min<qsizetype>(std::max<qsizetype>(30 * rows, 96), 200));
}

// Return arrives here even when the go button is disabled, so `submitted` can come with a blank
// query.
void SearchFieldWithSuggestions::accept()
{
    const QList<SearchHistoryEntry> current = suggestions();
    if (m_selected && *m_selected < current.size()) {
        const QString text = current.at(*m_selected).text;
        setQuery(text);
        // `setQuery` does nothing when the text already equals the suggestion, so the selection is
        // cleared here as well.
        setSelection(std::nullopt);
    }
    emit submitted();
}

// `entry` lives in the clicked row's connection, and `setQuery` may drop that row from the list.
// The row must therefore outlast this call.
void SearchFieldWithSuggestions::takeRow(const SearchHistoryEntry& entry)
{
    setQuery(entry.text);
    setSelection(std::nullopt);
    emit submitted();
}

// With nothing selected, a step down starts at the first row and a step up at the last. After that
// it wraps: with three rows, going up from 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2.
void SearchFieldWithSuggestions::moveSelection(int step)
{
    const auto n = int(suggestions().size());
    if (n == 0)
        return;
    if (!m_selected)
        setSelection(step < 1 ? n - 1 : 0);
    else
        setSelection(((*m_selected + step) % n + n) % n);
}

// Marks the rows and also sets the go button's state. A text change calls this before `refresh`,
// while the rows still belong to the old text, hence the bounds check below.
void SearchFieldWithSuggestions::setSelection(std::optional<int> index)
{
    m_selected = index;
    const QList<SearchSuggestionRow*> rows = m_rows.widgets();
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setSelected(m_selected == i);
    if (m_selected && *m_selected < rows.size())
        m_list->ensureWidgetVisible(rows[*m_selected], 0, 0);
    m_go->setEnabled(!m_edit->text().trimmed().isEmpty() || m_selected.has_value());
}

void SearchFieldWithSuggestions::refresh()
{
    const QList<SearchHistoryEntry> current = suggestions();
    QStringList keys;
    keys.reserve(current.size());
    for (const SearchHistoryEntry& entry : current)
        keys.append(entry.id.toString());
    // The rows are touched only when the entries differ. `m_shown` starts empty, so a first
    // refresh without suggestions leaves the list hidden.
    if (current != m_shown) {
        m_shown = current;
        // A visit that stays keeps its row; the one clicked may be the row that goes, freed on the next turn.
        m_rows.sync(
            m_rowsLayout, 0, keys,
            [&](int index) {
                const SearchHistoryEntry& entry = current.at(index);
                auto* row = new SearchSuggestionRow(entry, m_listBody);
                // The entry is captured by copy because `current` ends with this call.
                connect(row, &QAbstractButton::clicked, this, [this, entry] { takeRow(entry); });
                return row;
            },
            [&](SearchSuggestionRow* row, int index) { return row->entry() == current.at(index); });
        m_list->setFixedHeight(listHeight(current.size()));
        m_list->setVisible(!current.isEmpty());
        m_list->ensureVisible(0, 0);
    }
    // Matters when the history shrinks while a row is selected: index 4 with three entries left
    // becomes 2.
    if (m_selected && *m_selected >= current.size())
        m_selected = current.isEmpty() ? std::nullopt : std::optional<int>(int(current.size()) - 1);
    // Rows may be new widgets that do not know the selection yet, and the go button must follow
    // the text.
    setSelection(m_selected);
}

// Returning true keeps the key from the line edit; false lets it act there as usual.
bool SearchFieldWithSuggestions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool hasSuggestions = !suggestions().isEmpty();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Without suggestions, Tab keeps its normal job of moving the focus.
        if (!hasSuggestions)
            return false;
        // Shift+Tab may arrive as Backtab or as Tab with Shift held; both go up.
        moveSelection(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
        return true;
    case Qt::Key_Up:
        if (!hasSuggestions)
            return false;
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        if (!hasSuggestions)
            return false;
        moveSelection(1);
        return true;
    case Qt::Key_Escape:
        // The first Escape drops the selection. The next one is no longer taken here.
        if (!hasSuggestions || !m_selected)
            return false;
        setSelection(std::nullopt);
        return true;
    default:
        return false;
    }
}

void SearchFieldWithSuggestions::tintGoButton()
{
    // Drawn in the text colour, so it reads on a dark popover as on a light one.
    platform::setSymbolIcon(m_go, QStringLiteral("arrow.right.circle.fill"), 22, palette().color(QPalette::WindowText),
                            devicePixelRatioF());
}

// The icon is painted in a fixed colour, so a palette change needs a new one.
void SearchFieldWithSuggestions::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tintGoButton();
}

void SearchFieldWithSuggestions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_edit->setFocus(Qt::PopupFocusReason);
}

} // namespace tessarine::widgets::desk

#include "moc_SearchFieldWithSuggestions.cpp"
