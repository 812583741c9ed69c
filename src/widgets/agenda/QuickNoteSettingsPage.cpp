/*
 * Builds the quick-note settings page: controls bound to the settings store, a field that adds a
 * note and a button that clears them all. Text from the field passes through a length limit while
 * it is typed, then through submitNote() to the manager. The manager's notesChanged signal in turn
 * decides whether the Manage section is visible.
 */
#include "widgets/agenda/QuickNoteSettingsPage.h"

#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/QuickNoteSettings.h"

#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/BoundedTextInput.h"

#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

QuickNoteSettingsPage::QuickNoteSettingsPage(QuickNoteViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("quickNoteSettingsView"));
    using Store = settings::WidgetSettingsStore;
    Store& store = m_services.store;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QGroupBox* display = makeSection(QStringLiteral("Display"), this);
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show note preview in the strip"), store,
                                                   quickNoteSettings::showPreview, display));
    layout->addWidget(display);

    QGroupBox* storage = makeSection(QStringLiteral("Storage"), this);
    // The bounds 3 and 30 repeat the range declared with the setting, so the two must be changed
    // together.
    QWidget* maxNotes =
        makeSettingStepper(QStringLiteral("Max notes"), store, quickNoteSettings::maxCount, 3, 30, storage);
    maxNotes->setObjectName(QStringLiteral("maxNotes"));
    storage->layout()->addWidget(maxNotes);
    // The same holds for 1 and 2000 here. The setting has two effects: addNote() cuts new notes to
    // it, and the strip item derives its preview width from it.
    QWidget* maxCharacters =
        makeSettingStepper(QStringLiteral("Max characters"), store, quickNoteSettings::maxCharacters, 1, 2000, storage);
    maxCharacters->setObjectName(QStringLiteral("maxCharacters"));
    storage->layout()->addWidget(maxCharacters);
    layout->addWidget(storage);

    QGroupBox* add = makeSection(QStringLiteral("Add note"), this);
    const AddRow addRow = makeAddRow(QStringLiteral("Add a quick note\u2026"), 16, add);
    m_field = addRow.field;
    m_field->setObjectName(QStringLiteral("newNoteText"));
    m_add = addRow.button;
    m_add->setObjectName(QStringLiteral("addNote"));
    add->layout()->addWidget(addRow.row);
    layout->addWidget(add);
    // Typing or pasting past the limit keeps the first characters; a paste is held near the limit
    // before the field lays it out.
    auto boundField = [this] { strip::boundLineEditInput(*m_field, noteCharacterLimit(m_services.store)); };
    // Applied once for the present limit and again when the setting changes, since the bound is
    // worked out from the limit at the time of the call.
    boundField();
    quickNoteSettings::maxCharacters.onChange(m_services.store, this, boundField);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // setText() emits textChanged again, so this runs a second time with the cut text and ends
        // when limitNoteInput() returns nothing.
        if (const std::optional<QString> cut = limitNoteInput(text, m_services.store))
            m_field->setText(*cut);
    });
    // Return and the button share one slot, so both treat blank text alike.
    connect(m_field, &QLineEdit::returnPressed, this, &QuickNoteSettingsPage::submitNote);
    connect(m_add, &QPushButton::clicked, this, &QuickNoteSettingsPage::submitNote);

    QGroupBox* manage = makeSection(QStringLiteral("Manage"), this);
    m_manage = manage;
    m_clear = new QPushButton(QStringLiteral("Clear all notes"), manage);
    m_clear->setObjectName(QStringLiteral("clearAllNotes"));
    setTextColor(m_clear, QColor(255, 59, 48));
    // Assigning an empty list also saves it, and the resulting notesChanged hides this section
    // together with its button.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_services.manager.setNotes({}); });
    manage->layout()->addWidget(m_clear);
    layout->addWidget(manage);
    layout->addStretch(1);
    auto updateManage = [this] { m_manage->setVisible(!m_services.manager.notes().isEmpty()); };
    // Called once by hand, because the signal comes only with a later change.
    updateManage();
    connect(&m_services.manager, &QuickNoteManager::notesChanged, this, updateManage);
}

void QuickNoteSettingsPage::submitNote()
{
    const QString text = platform::trimmedSpacesAndTabs(m_field->text());
    // Text of only spaces and tabs adds nothing and stays in the field.
    if (text.isEmpty())
        return;
    // addNote() trims and cuts the text itself, so the stored note obeys the limit even if the
    // field's text does not.
    m_services.manager.addNote(text);
    m_field->clear();
}

} // namespace tessarine::widgets::agenda

#include "moc_QuickNoteSettingsPage.cpp"
