/*
 * Builds the quick note view: an input row above a scrolling list of notes, or a placeholder when
 * there are none. Edits pass through inputChanged, which cuts the text to the limit and enables
 * the add button. Return and the button both lead to submitNote, which hands the text to the
 * manager. The list is not touched there: the manager's notesChanged signal, like a change of the
 * maximum count, runs rebuild, which derives the rows from the manager's notes. Rows act through
 * the same services, so copying and deleting need no call back into the view.
 */
#include "widgets/agenda/QuickNoteWidgetView.h"

#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/NoteInputField.h"
#include "widgets/agenda/QuickNoteSettings.h"
#include "widgets/agenda/QuickNoteViewServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

constexpr strip::TextStyle kNoteTextStyle = strip::TextStyle::callout;

// One note: its text on up to three lines, with copy and delete.
class NoteRow : public QWidget {
public:
    // The click handlers keep `services` by reference. It must therefore be the view's own member,
    // as rebuild passes it, and not a temporary. The note's text and the note itself are captured
    // by value, so a click does not depend on the list the row was built from.
    NoteRow(const QuickNoteItem& note, QuickNoteViewServices& services, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("note:") + note.displayText());
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
        auto* text = new QLabel(note.displayText(), this);
        text->setObjectName(QStringLiteral("noteText"));
        // Without this QLabel would guess the format, and a note containing markup would be
        // rendered instead of shown as typed.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(strip::textStyleFont(kNoteTextStyle));
        // Three line heights and one spare pixel: with a line spacing of 16 the label stops at 49,
        // and further lines are not shown.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 1);
        text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        layout->addWidget(text, 1, Qt::AlignTop);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        QPushButton* copy = makeSymbolButton(QStringLiteral("doc.on.doc"), 12, this);
        copy->setObjectName(QStringLiteral("copy"));
        copy->setToolTip(QStringLiteral("Copy"));
        // The stored text, spaces and line breaks included, not its display form.
        QObject::connect(copy, &QPushButton::clicked, this, [&services, text = note.text] { services.copyText(text); });
        QPushButton* remove = makeSymbolButton(QStringLiteral("trash"), 12, this);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setToolTip(QStringLiteral("Delete"));
        QObject::connect(remove, &QPushButton::clicked, this, [&services, note] { services.manager.deleteNote(note); });
        buttons->addWidget(copy);
        buttons->addWidget(remove);
        layout->addLayout(buttons);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor primary = palette().color(QPalette::WindowText);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline inside the widget, so its outer half
        // is not clipped at the edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        primary.setAlphaF(0.06f);
        painter.fillPath(path, primary);
        primary.setAlphaF(0.08f);
        painter.setPen(QPen(primary, 1));
        painter.drawPath(path);
    }
};

} // namespace

QuickNoteWidgetView::QuickNoteWidgetView(QuickNoteViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("quickNoteWidgetView"));
    setMinimumSize(260, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_input = new NoteInputField(this);
    // Passed as a function, not a number, so that each call reads the limit from the store as it
    // stands then.
    m_input->setCharacterLimit([this] { return noteCharacterLimit(m_services.store); });
    // The field takes the room the popover has; on its own it would ask for more than that.
    m_input->setMinimumWidth(120);
    inputRow->addWidget(m_input, 1);
    m_add = makeSymbolButton(QStringLiteral("plus.circle.fill"), 20, this);
    m_add->setObjectName(QStringLiteral("addNote"));
    m_add->setAccessibleName(QStringLiteral("Add Note"));
    inputRow->addWidget(m_add, 0, Qt::AlignVCenter);
    layout->addLayout(inputRow);
    m_empty = new QLabel(QStringLiteral("No notes yet"), this);
    m_empty->setFont(strip::textStyleFont(kNoteTextStyle));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 12, 0, 12);
    setSecondaryTextColor(m_empty);
    layout->addWidget(m_empty);
    auto* scroll = new QScrollArea(this);
    // The body follows the viewport's width, so long notes wrap instead of running out sideways,
    // where no scroll bar is offered.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(200);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 2, 0, 2);
    m_list->setSpacing(6);
    m_list->setAlignment(Qt::AlignTop);
    // Comes after the body has its layout, since QScrollArea needs the layout in place before it
    // takes the widget. The scroll area owns the body from here on.
    scroll->setWidget(body);
    m_scroll = scroll;
    layout->addWidget(scroll);
    // Takes up spare height, so the input and the notes stay at the top of a tall view.
    layout->addStretch(1);

    connect(m_input, &QPlainTextEdit::textChanged, this, &QuickNoteWidgetView::inputChanged);
    connect(m_input, &NoteInputField::submitted, this, &QuickNoteWidgetView::submitNote);
    connect(m_add, &QPushButton::clicked, this, &QuickNoteWidgetView::submitNote);
    connect(&m_services.manager, &QuickNoteManager::notesChanged, this, &QuickNoteWidgetView::rebuild);
    quickNoteSettings::maxCount.onChange(m_services.store, this, [this] { rebuild(); });
    // No signal has fired yet, so both are called once by hand to set the button's state and fill
    // the list.
    inputChanged();
    rebuild();
}

qint64 QuickNoteWidgetView::effectiveMaxNotes() const
{
    return std::clamp<qint64>(quickNoteSettings::maxCount.get(m_services.store), 1, QuickNoteManager::kMaxNotes);
}

void QuickNoteWidgetView::inputChanged()
{
    if (const std::optional<QString> cut = limitNoteInput(m_input->toPlainText(), m_services.store)) {
        // setPlainText would emit textChanged and enter this method again; the blocker holds that
        // back until the cursor is placed.
        const QSignalBlocker blocker(m_input);
        m_input->setPlainText(*cut);
        // Replacing the text puts the cursor at the start, so it is moved back to the end for
        // typing to go on.
        m_input->moveCursor(QTextCursor::End);
    }
    // Reads the field again, so the button reflects the text after any cut.
    m_add->setEnabled(!platform::trimmedSpacesAndTabs(m_input->toPlainText()).isEmpty());
}

void QuickNoteWidgetView::submitNote()
{
    const QString text = platform::trimmedSpacesAndTabs(m_input->toPlainText());
    // Return reaches this method even while the add button is disabled, so blank text has to be
    // turned away here too.
    if (text.isEmpty())
        return;
    m_services.manager.addNote(text);
    // The signals are not blocked here, so clearing runs inputChanged, which disables the add
    // button again.
    m_input->clear();
}

void QuickNoteWidgetView::rebuild()
{
    const QList<QuickNoteItem>& notes = m_services.manager.notes();
    m_empty->setVisible(notes.isEmpty());
    m_scroll->setVisible(!notes.isEmpty());
    QWidget* body = m_list->parentWidget();
    // Only the first notes up to the limit get a row; the rest stay in the manager and appear if
    // the limit is raised.
    const QList<QuickNoteItem> shown = notes.mid(0, effectiveMaxNotes());
    QStringList keys;
    QVariantList values;
    // Keys and values are filled in step, so an index means the same note in both lists and in
    // `shown`, from which the row is built.
    for (const QuickNoteItem& note : shown) {
        keys.append(note.id.toString());
        values.append(QVariant::fromValue(note));
    }
    m_rows.sync(m_list, 0, keys, values,
                [&](int index) -> QWidget* { return new NoteRow(shown.at(index), m_services, body); });
    // Measured after the rows are in place: content 130 high gives a list of 130, while 340 gives
    // 200 and scrolls.
    m_scroll->setFixedHeight(std::min(200, body->sizeHint().height()));
}

// The delayed call has the input as its context, so it is dropped if the input is destroyed before
// the next turn.
void QuickNoteWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The popup holds the keyboard; the input takes it on the next turn, once the popup is shown.
    QTimer::singleShot(0, m_input, [input = m_input] { input->setFocus(Qt::PopupFocusReason); });
}

} // namespace tessarine::widgets::agenda

#include "moc_QuickNoteWidgetView.cpp"
