/*
 * Fills layouts with one widget per item, mostly after emptying out the old rows. The emptying
 * differs by class: taking items from the layout, deleting a kept list of rows, replacing the
 * whole container, or deleting direct children. Kept syncs its rows by key instead, and Built
 * fills its layout once, in the constructor.
 */
#include "widgets/demo/Lists.h"

namespace demo {

// takeAt(0) hands over ownership of the item and returns null once the layout is empty, which ends
// the loop. A layout item does not own its widget, so each is deleted on its own.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void Taken::rebuild()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        item->widget()->deleteLater();
        delete item;
    }
    for (const Item& item : m_items)
        m_layout->addWidget(new QLabel(item.title, this));
}

void Helped::refresh() const
{
    clearLayout(m_list);
    for (const Note& note : notes()) {
        auto* row = new NoteRow(note, this);
        m_list->addWidget(row);
    }
}

void Listed::rebuildRows()
{
    qDeleteAll(m_rows);
    // qDeleteAll frees the rows but leaves their pointers in the list, so they must be cleared
    // before anything reads it.
    m_rows.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_layout->addWidget(makeEntryRow(m_entries.at(i)));
}

void Replaced::rebuild()
{
    if (m_list)
        m_list->deleteLater();
    // The layout and the buttons are children of this container, so deleting it later takes the
    // whole list with it.
    m_list = new QWidget(this);
    auto* column = new QVBoxLayout(m_list);
    for (const Task& task : m_tasks)
        column->addWidget(new TaskButton(task, m_list));
}

void Children::update()
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->deleteLater();
    for (const Card& card : m_cards)
        m_flow->addWidget(new CardTile(card, this));
}

// Kept by key: nothing is emptied.
void Kept::rebuild()
{
    m_rows.sync(m_layout, 0, keys(), [this](int index) { return new QLabel(title(index), this); });
}

// A fixed set, its list in the loop's header.
void Fixed::rebuild()
{
    clearLayout(m_layout);
    for (const QString& name : {QStringLiteral("cpu"), QStringLiteral("memory")})
        m_layout->addWidget(new QLabel(name, this));
}

// Made once: nothing to empty.
Built::Built(QWidget* parent) : QWidget(parent)
{
    for (const Item& item : items())
        m_layout->addWidget(new QLabel(item.title, this));
}

// Empties, but makes one notice, not a row per item.
void Notice::show()
{
    clearLayout(m_layout);
    m_layout->addWidget(new QLabel(QStringLiteral("No items"), this));
}

} // namespace demo
