/*
 * Lets the user edit one quick action in a row of controls: title, symbol, type, and an editor
 * that depends on the type. Edits are not written into the row's own m_shortcut. applyEdit changes
 * a copy and hands it to the onUpdate callback, and setShortcut is the way new values come in and
 * refresh the controls. m_icon is the symbol the picker shows, while m_customIconName holds the
 * text typed in the custom symbol popover until it is applied.
 */
#include "widgets/quickactions/ActionRow.h"

#include "platform/words/TextUnits.h"
#include "widgets/quickactions/QuickActionsMenuBarView.h"
#include "widgets/quickactions/ResignableTextField.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::quickactions {

namespace {

// The switch has no default, so a compiler can warn when a new type lacks a label. A value outside
// the listed ones gets an empty label.
QString typeLabel(QuickActionType type)
{
    switch (type) {
    case QuickActionType::keyboardShortcut:
        return QStringLiteral("Key Shortcut");
    case QuickActionType::menuCommand:
        return QStringLiteral("Menu Command");
    case QuickActionType::shellCommand:
        return QStringLiteral("Shell Command");
    }
    return {};
}

} // namespace

// --- Row ------------------------------------------------------------------------------------------

ActionRow::ActionRow(const QuickActionApp& app, const QuickActionShortcut& shortcut,
                     std::function<void(const QuickActionShortcut&)> onUpdate, std::function<void()> onRemove,
                     QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_shortcut(shortcut)
    , m_onUpdate(std::move(onUpdate))
    , m_onRemove(std::move(onRemove))
{
    // The name carries the id the row was built with; setShortcut does not change it, so a row is
    // meant to stay with one action.
    setObjectName(QStringLiteral("actionRow:") + shortcut.id.toString(QUuid::WithoutBraces));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(4);

    m_title = new ResignableTextField(QString());
    m_title->setObjectName(QStringLiteral("actionTitle"));
    // The row shows no words beside its controls: a screen reader hears what each is for.
    m_title->setAccessibleName(QStringLiteral("Action title"));
    auto* titleBox = new BoxedField(m_title, 0.85, false, this);
    titleBox->setFixedWidth(120);
    connect(m_title, &ResignableTextField::boundTextChanged, this,
            [this](const QString& text) { applyEdit([&](QuickActionShortcut& s) { s.title = text; }); });
    row->addWidget(titleBox);

    m_symbolPicker = new QComboBox(this);
    m_symbolPicker->setObjectName(QStringLiteral("actionSymbol"));
    m_symbolPicker->setAccessibleName(QStringLiteral("Action symbol"));
    m_symbolPicker->setFixedWidth(100);
    // activated is sent only for a choice made by the user. Setting the index from code, as
    // setShortcut and refreshSymbolPicker do, therefore does not come back as an edit.
    connect(m_symbolPicker, &QComboBox::activated, this,
            [this](int index) { setSelectedSymbol(m_symbolPicker->itemData(index).toString()); });
    row->addWidget(m_symbolPicker);

    m_typePicker = new QComboBox(this);
    m_typePicker->setObjectName(QStringLiteral("actionType"));
    m_typePicker->setAccessibleName(QStringLiteral("Action type"));
    m_typePicker->setFixedWidth(140);
    for (QuickActionType type : kAllQuickActionTypes)
        m_typePicker->addItem(typeLabel(type), rawValue(type));
    // The item data holds the raw value, not the label, so labels can change without touching what
    // is read back. Data that matches no type is ignored.
    connect(m_typePicker, &QComboBox::activated, this, [this](int index) {
        const auto type = quickActionTypeFromRaw(m_typePicker->itemData(index).toString());
        if (type)
            applyEdit([&](QuickActionShortcut& s) { s.type = *type; });
    });
    row->addWidget(m_typePicker);

    auto* editor = new QWidget(this);
    editor->setMinimumWidth(200);
    auto* editorLayout = new QHBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_recorder = new KeyRecorderButton(editor);
    connect(m_recorder, &QPushButton::clicked, this, &ActionRow::toggleRecording);
    // The key and its four modifiers go into one edit, so onUpdate is called once with a complete
    // combination and never sees a new key with old modifiers.
    connect(m_recorder, &KeyRecorderButton::keyRecorded, this, [this](const platform::KeyCombination& keys) {
        applyEdit([&](QuickActionShortcut& s) {
            s.keyCode = keys.keyCode;
            s.command = keys.command;
            s.shift = keys.shift;
            s.option = keys.option;
            s.control = keys.control;
        });
    });
    m_menuPath = new ResignableTextField(QString());
    m_menuPath->setObjectName(QStringLiteral("actionMenuPath"));
    m_menuPath->setAccessibleName(QStringLiteral("Menu command"));
    m_menuPathBox = new BoxedField(m_menuPath, 0.85, false, editor);
    connect(m_menuPath, &ResignableTextField::boundTextChanged, this,
            [this](const QString& text) { applyEdit([&](QuickActionShortcut& s) { s.menuPath = text; }); });
    m_shellCommand = new ResignableTextField(QString());
    m_shellCommand->setObjectName(QStringLiteral("actionShellCommand"));
    m_shellCommand->setAccessibleName(QStringLiteral("Shell command"));
    m_shellCommandBox = new BoxedField(m_shellCommand, 0.85, false, editor);
    connect(m_shellCommand, &ResignableTextField::boundTextChanged, this,
            [this](const QString& text) { applyEdit([&](QuickActionShortcut& s) { s.shellCommand = text; }); });
    editorLayout->addWidget(m_recorder);
    editorLayout->addWidget(m_menuPathBox);
    editorLayout->addWidget(m_shellCommandBox);
    row->addWidget(editor, 1);

    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("actionDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setAccessibleName(QStringLiteral("Delete action"));
    showQuickActionSymbol(m_delete, QStringLiteral("trash"), 14, palette().color(QPalette::PlaceholderText),
                          devicePixelRatioF(), [this](const QPixmap& symbol) { m_delete->setIcon(QIcon(symbol)); });
    // The row does not remove itself; it only asks through the callback, which may be empty.
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_onRemove)
            m_onRemove();
    });
    row->addSpacing(8);
    row->addWidget(m_delete);

    // The custom symbol popover.
    m_customPopover = new QFrame(this, Qt::Popup);
    // As a Qt::Popup window it closes on a click outside it. That applies nothing, and the next
    // opening fills the field afresh.
    m_customPopover->setObjectName(QStringLiteral("customSymbolPopover"));
    m_customPopover->setAccessibleName(QStringLiteral("SF Symbol name"));
    m_customPopover->setFrameShape(QFrame::StyledPanel);
    m_customPopover->setFixedWidth(260);
    auto* popoverLayout = new QVBoxLayout(m_customPopover);
    popoverLayout->setContentsMargins(16, 16, 16, 16);
    popoverLayout->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("SF Symbol name"), m_customPopover);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    popoverLayout->addWidget(heading);
    m_customField = new ResignableTextField(QStringLiteral("e.g. star.circle.fill"));
    m_customField->setObjectName(QStringLiteral("customSymbolField"));
    // Return in the field and the Apply button lead to the same method, so both trim the name and
    // refuse an empty one.
    m_customField->setOnSubmit([this] { applyCustomSymbol(); });
    connect(m_customField, &ResignableTextField::boundTextChanged, this,
            [this](const QString& text) { m_customIconName = text; });
    popoverLayout->addWidget(new BoxedField(m_customField, 0.08, true, m_customPopover));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_customPopover);
    cancel->setObjectName(QStringLiteral("customSymbolCancel"));
    // Escape goes through Cancel, which only hides the popover and leaves the action as it was.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, m_customPopover, &QWidget::hide);
    auto* apply = new QPushButton(QStringLiteral("Apply"), m_customPopover);
    apply->setObjectName(QStringLiteral("customSymbolApply"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &ActionRow::applyCustomSymbol);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    popoverLayout->addLayout(buttons);

    // Comes last because it fills the controls, which must all exist by now.
    setShortcut(shortcut);
}

// Puts the values from m_shortcut back into the text fields each time the application shows the
// row.
void ActionRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Refilling the fields then would replace text that has not reached m_shortcut.
    if (event->spontaneous())
        return;
    m_title->setBoundText(m_shortcut.title);
    m_menuPath->setBoundText(m_shortcut.menuPath);
    m_shellCommand->setBoundText(m_shortcut.shellCommand);
    if (m_shortcut.icon.isEmpty()) {
        // A stored action without a symbol gets the default one written back.
        m_icon = QStringLiteral("command");
        // The picker is redrawn from m_icon at once, without waiting for the edit to come back.
        // m_shortcut.icon itself stays empty until setShortcut is called, so until then each
        // further show sends the default again.
        refreshSymbolPicker();
        applyEdit([](QuickActionShortcut& s) { s.icon = QStringLiteral("command"); });
    }
}

// Takes over a shortcut from outside and brings every control in line with it. m_shortcut and
// m_icon must be set before the two refresh calls at the end, which read them.
void ActionRow::setShortcut(const QuickActionShortcut& shortcut)
{
    m_shortcut = shortcut;
    m_title->setBoundText(shortcut.title);
    m_icon = shortcut.icon;
    m_menuPath->setBoundText(shortcut.menuPath);
    m_shellCommand->setBoundText(shortcut.shellCommand);
    // The picker was filled from kAllQuickActionTypes in order, so a position in that list is also
    // the item's index: the second type gives 1. A type not in the list gives -1, which leaves
    // nothing selected.
    m_typePicker->setCurrentIndex(int(kAllQuickActionTypes.indexOf(shortcut.type)));
    m_recorder->setKeyText(shortcut.displayText());
    refreshSymbolPicker();
    refreshTypeEditor();
}

// The one path for every edit. The callback gets a changed copy, and m_shortcut stays as it was,
// so the owner has to pass the result back through setShortcut. Until it does, the next edit
// starts from the old values: a new title followed by a new type would send the new type with the
// old title.
void ActionRow::applyEdit(const std::function<void(QuickActionShortcut&)>& edit)
{
    QuickActionShortcut edited = m_shortcut;
    edit(edited);
    // The callback is given the local copy, so the argument stays unchanged even if the callback
    // calls setShortcut on this row.
    if (m_onUpdate)
        m_onUpdate(edited);
}

// Lists the presets, then the current symbol if it is not among them, then the custom entry. With
// 10 presets, a preset symbol gives 11 choices and a custom one gives 12. Without the extra entry
// the picker could not show a symbol typed by hand.
QStringList ActionRow::symbolChoices() const
{
    QStringList choices = kPresetSymbols;
    if (!m_icon.isEmpty() && !kPresetSymbols.contains(m_icon) && m_icon != kCustomSymbol)
        choices.append(m_icon);
    choices.append(kCustomSymbol);
    return choices;
}

// An empty icon counts as "command", the same default that showEvent writes back.
QString ActionRow::selectedSymbol() const
{
    return m_icon.isEmpty() ? QStringLiteral("command") : m_icon;
}

// Handles a choice from the picker. A normal name is sent as an edit, and m_icon follows only when
// setShortcut brings it back.
void ActionRow::setSelectedSymbol(const QString& name)
{
    if (name == kCustomSymbol) {
        openCustomIconPopover();
        // The user's choice has left the picker on the custom entry, which is not a symbol.
        // Rebuilding puts it back on the current one, so cancelling the popover needs no further
        // step.
        refreshSymbolPicker();
        return;
    }
    applyEdit([&](QuickActionShortcut& s) { s.icon = name; });
}

void ActionRow::openCustomIconPopover()
{
    // Set directly as well as in the field, so Apply works on the current symbol even if nothing
    // is typed, and text from an earlier, cancelled opening is dropped.
    m_customIconName = m_icon;
    m_customField->setBoundText(m_customIconName);
    const QRect picker = m_symbolPicker->rect();
    m_customPopover->adjustSize();
    // A popup is placed in screen coordinates, hence mapToGlobal. QRect::bottom() is the last row
    // inside the picker: at a height of 30 it is 29, so the popover starts at 33 and leaves 3
    // pixels free.
    m_customPopover->move(m_symbolPicker->mapToGlobal(QPoint(picker.left(), picker.bottom() + 4)));
    m_customPopover->show();
    m_customField->setFocus();
}

// Asks the window itself rather than a separate flag, so a popover closed by a click outside is
// reported correctly.
bool ActionRow::showsCustomIconPopover() const
{
    return m_customPopover->isVisible();
}

void ActionRow::applyCustomSymbol()
{
    const QString name = platform::trimmedSpacesAndTabs(m_customIconName);
    // A name made only of spaces and tabs sends no edit and leaves the popover open for another
    // try. " star.fill " is applied as "star.fill".
    if (name.isEmpty())
        return;
    applyEdit([&](QuickActionShortcut& s) { s.icon = name; });
    m_customPopover->hide();
}

// The recorder button holds the recording state, so the row keeps no copy of it. A recorded
// combination arrives through keyRecorded, not from here.
void ActionRow::toggleRecording()
{
    if (m_recorder->isRecording())
        m_recorder->stopRecording();
    else
        m_recorder->startRecording();
}

bool ActionRow::isRecording() const
{
    return m_recorder->isRecording();
}

// Rebuilds the picker from symbolChoices and selects the current symbol. Icons are filled in by
// callback, so each item is first added with an empty one.
void ActionRow::refreshSymbolPicker()
{
    // Clearing, adding and selecting would each send index changes; they are blocked until the
    // method returns, so listeners don't see the half-built list.
    const QSignalBlocker blocker(m_symbolPicker);
    m_symbolPicker->clear();
    const QColor color = palette().color(QPalette::WindowText);
    for (const QString& name : symbolChoices()) {
        // The custom entry's data is a marker and not a symbol to draw, so it borrows
        // "plus.circle" for its picture.
        const QString shown = name == kCustomSymbol ? QStringLiteral("plus.circle") : name;
        m_symbolPicker->addItem(QIcon(), name == kCustomSymbol ? QStringLiteral("Custom…") : QString(), name);
        // The index of the item just added: after the fifth addItem the count is 5 and the item is
        // 4. Since the item already exists, the callback works even if the symbol arrives at once.
        const int item = m_symbolPicker->count() - 1;
        // The list may be rebuilt shorter before a symbol arrives: a gone item's symbol goes nowhere.
        showQuickActionSymbol(
            m_symbolPicker, shown, 16, color, devicePixelRatioF(),
            [picker = m_symbolPicker, item](const QPixmap& symbol) {
                if (item < picker->count())
                    picker->setItemIcon(item, QIcon(symbol));
            },
            quintptr(item) + 1);
        // The symbols show pictures only: a screen reader hears each by its name.
        if (name != kCustomSymbol)
            m_symbolPicker->setItemData(m_symbolPicker->count() - 1, name, Qt::AccessibleTextRole);
    }
    // Searches the item data, where the names are kept, because symbol items have no text. A name
    // that is not found gives -1 and leaves the picker without a selection.
    m_symbolPicker->setCurrentIndex(m_symbolPicker->findData(selectedSymbol()));
}

// Shows the one editor that fits the type. The hidden ones keep their contents, and changing the
// type edits only the type, so a menu path is still there after switching to a shell command and
// back.
void ActionRow::refreshTypeEditor()
{
    m_recorder->setVisible(m_shortcut.type == QuickActionType::keyboardShortcut);
    m_menuPathBox->setVisible(m_shortcut.type == QuickActionType::menuCommand);
    m_shellCommandBox->setVisible(m_shortcut.type == QuickActionType::shellCommand);
}

} // namespace tessarine::widgets::quickactions

#include "moc_ActionRow.cpp"
