#include "widgets/trackers/HabitsSettingsPage.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerSettingsKit.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::trackers {

namespace {

const QString kDefaultSymbol = QStringLiteral("circle");

QIcon symbolIconFor(const QWidget* widget, const QString& symbol, int side)
{
    return QIcon(platform::symbolPixmap(symbol, side, widget->palette().color(QPalette::ButtonText), widget->devicePixelRatioF()));
}

} // namespace

const QStringList& habitSymbolPresets()
{
    static const QStringList presets = {
        QStringLiteral("circle"),          QStringLiteral("checkmark.circle"),    QStringLiteral("heart.fill"),
        QStringLiteral("drop.fill"),       QStringLiteral("figure.stand"),        QStringLiteral("figure.flexibility"),
        QStringLiteral("flame.fill"),      QStringLiteral("book.fill"),           QStringLiteral("moon.stars.fill"),
        QStringLiteral("leaf.fill"),       QStringLiteral("star.fill"),           QStringLiteral("sun.max.fill"),
        QStringLiteral("figure.run"),      QStringLiteral("bed.double.fill"),     QStringLiteral("cup.and.saucer.fill"),
        QStringLiteral("brain.head.profile")};
    return presets;
}

QStringList habitSymbolOptions(const QString& icon)
{
    const QString current = icon.isEmpty() ? kDefaultSymbol : icon;
    QStringList options = habitSymbolPresets();
    if (!options.contains(current) && current != kCustomSymbolOption)
        options.append(current);
    options.append(kCustomSymbolOption);
    return options;
}

QString cleanedSymbolName(const QString& typed)
{
    QString cleaned;
    for (const QChar c : platform::trimmedWhitespaceAndNewlines(typed)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
            cleaned.append(c);
    }
    return cleaned;
}

// --- CustomSymbolPopover ------------------------------------------------------------------------------

CustomSymbolPopover::CustomSymbolPopover(const QString& text, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("customSymbolPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("SF Symbol name"), this);
    applyTextStyle(title, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(title);
    m_field = new QLineEdit(text, this);
    m_field->setObjectName(QStringLiteral("customSymbolField"));
    m_field->setPlaceholderText(QStringLiteral("e.g. figure.walk"));
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_apply, &QPushButton::clicked, this, &CustomSymbolPopover::apply);
    connect(m_field, &QLineEdit::returnPressed, this, &CustomSymbolPopover::apply);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void CustomSymbolPopover::apply()
{
    const QString symbol = cleanedSymbolName(m_field->text());
    if (symbol.isEmpty())
        return;
    emit applied(symbol);
    close();
}

// --- HabitSFSymbolPicker ------------------------------------------------------------------------------

HabitSFSymbolPicker::HabitSFSymbolPicker(const QString& icon, QWidget* parent)
    : QComboBox(parent), m_icon(icon.isEmpty() ? kDefaultSymbol : icon)
{
    setObjectName(QStringLiteral("habitSymbolPicker"));
    setFixedWidth(100);
    const int side = fontMetrics().height();
    setIconSize(QSize(side, side));
    rebuild();
    connect(this, &QComboBox::activated, this, &HabitSFSymbolPicker::choose);
}

void HabitSFSymbolPicker::showIcon(const QString& icon)
{
    const QString shown = icon.isEmpty() ? kDefaultSymbol : icon;
    if (shown == m_icon)
        return;
    m_icon = shown;
    rebuild();
}

void HabitSFSymbolPicker::rebuild()
{
    m_rebuilding = true;
    clear();
    const int side = iconSize().width();
    for (const QString& option : habitSymbolOptions(m_icon)) {
        const QString symbol = option == kCustomSymbolOption ? QStringLiteral("plus.circle") : option;
        addItem(symbolIconFor(this, symbol, side), QString(), option);
        setItemData(count() - 1, option, Qt::ToolTipRole);
    }
    setCurrentIndex(findData(m_icon));
    m_rebuilding = false;
}

void HabitSFSymbolPicker::choose(int index)
{
    if (m_rebuilding || index < 0)
        return;
    const QString value = itemData(index).toString();
    if (value == kCustomSymbolOption) {
        setCurrentIndex(findData(m_icon));
        openCustomPopover();
        return;
    }
    if (value == m_icon)
        return;
    m_icon = value;
    rebuild();
    emit iconChosen(value);
}

void HabitSFSymbolPicker::openCustomPopover()
{
    m_customIconName = m_icon;
    if (m_popover)
        m_popover->close();
    m_popover = new CustomSymbolPopover(m_customIconName, this);
    connect(m_popover, &CustomSymbolPopover::applied, this, [this](const QString& symbol) {
        m_customIconName = symbol;
        if (symbol == m_icon)
            return;
        m_icon = symbol;
        rebuild();
        emit iconChosen(symbol);
    });
    connect(m_popover->field(), &QLineEdit::textChanged, this, [this](const QString& text) { m_customIconName = text; });
    m_popover->adjustSize();
    m_popover->move(mapToGlobal(QPoint(0, height())));
    m_popover->show();
    m_popover->field()->setFocus(Qt::PopupFocusReason);
    m_popover->field()->selectAll();
}

// --- HabitSettingsRow ---------------------------------------------------------------------------------

HabitSettingsRow::HabitSettingsRow(const Habit& habit, HabitManager& manager, QWidget* parent)
    : QWidget(parent), m_habit(habit), m_manager(manager)
{
    setObjectName(QStringLiteral("habitSettingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    m_name = new QLineEdit(habit.name);
    m_name->setObjectName(QStringLiteral("habitName"));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    layout->addWidget(new NamePlate(m_name, this));
    m_picker = new HabitSFSymbolPicker(habit.icon, this);
    layout->addWidget(m_picker);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_delete = makeRowSymbolButton(QStringLiteral("trash"), QStringLiteral("deleteHabitButton"), this);
    layout->addWidget(m_delete);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        store([&](Habit& h) { h.name = text; });
    });
    connect(m_picker, &HabitSFSymbolPicker::iconChosen, this, [this](const QString& icon) {
        store([&](Habit& h) { h.icon = icon; });
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_manager.deleteHabit(m_habit.id); });
}

void HabitSettingsRow::setHabit(const Habit& habit)
{
    m_habit = habit;
    if (m_name->text() != habit.name)
        m_name->setText(habit.name);
    m_picker->showIcon(habit.icon);
}

void HabitSettingsRow::store(const std::function<void(Habit&)>& change)
{
    // The habit as stored now: an edit for a habit deleted meanwhile does nothing.
    for (Habit habit : m_manager.habits()) {
        if (habit.id != m_habit.id)
            continue;
        const Habit before = habit;
        change(habit);
        if (habit != before)
            m_manager.updateHabit(habit);
        return;
    }
}

// --- HabitsSettingsPage ----------------------------------------------------------------------------

HabitsSettingsPage::HabitsSettingsPage(HabitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("habitsSettingsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(settings::makeCaption(QStringLiteral("Track daily habits. Tap to mark complete for today."), this));

    QGroupBox* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Collapse"), trackerSettings::habitsCollapsed.model(m_store), "value"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Hide on complete"), trackerSettings::habitsHideOnComplete.model(m_store), "value"));
    auto* countRow = new QWidget(display);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 2, 0, 2);
    countLayout->addWidget(new QLabel(QStringLiteral("Habits in widget"), countRow));
    countLayout->addStretch(1);
    auto* countValue = settings::makeSecondaryText(QString(), countRow);
    countValue->setObjectName(QStringLiteral("habitsWidgetCountValue"));
    countValue->setMinimumWidth(countValue->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    countValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLayout->addWidget(countValue);
    auto* stepper = new QSpinBox(countRow);
    stepper->setObjectName(QStringLiteral("habitsWidgetCount"));
    stepper->setRange(1, 10);
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    countLayout->addWidget(stepper);
    auto showCount = [this, stepper, countValue] {
        const qint64 count = trackerSettings::habitsWidgetCount.get(m_store);
        countValue->setText(QString::number(count));
        const QSignalBlocker block(stepper);
        stepper->setValue(int(std::clamp<qint64>(count, 1, 10)));
    };
    showCount();
    trackerSettings::habitsWidgetCount.onChange(m_store, countRow, showCount);
    connect(stepper, &QSpinBox::valueChanged, this, [this](int value) { trackerSettings::habitsWidgetCount.set(m_store, value); });
    settings::addRow(display, countRow);
    settings::addRow(display, settings::makeCaption(
                                  QStringLiteral("Hide on complete removes a habit from the strip and widget 2 seconds after you "
                                                 "mark it done for today. It stays in the context menu and Configure."),
                                  display));
    layout->addWidget(display);

    const EditableList list = makeEditableList(QStringLiteral("Habits"), QStringLiteral("Add Habit"), QStringLiteral("No habits"), this);
    list.addButton->setObjectName(QStringLiteral("addHabitButton"));
    connect(list.addButton, &QPushButton::clicked, this,
            [this] { m_manager.addHabit(QStringLiteral("New habit"), QStringLiteral("circle")); });
    m_empty = list.emptyText;
    m_empty->setObjectName(QStringLiteral("habitsEmptyText"));
    m_rowsLayout = list.rows;
    layout->addWidget(list.section);
    layout->addStretch(1);

    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsSettingsPage::refresh);
    refresh();
}

void HabitsSettingsPage::refresh()
{
    const QList<Habit> habits = m_manager.habits();
    m_empty->setVisible(habits.isEmpty());
    syncRows(
        m_rows, m_rowsLayout, habits, [](const HabitSettingsRow& row, const Habit& habit) { return row.habit().id == habit.id; },
        [](HabitSettingsRow& row, const Habit& habit) { row.setHabit(habit); },
        [this](const Habit& habit) { return new HabitSettingsRow(habit, m_manager, this); });
}

} // namespace tessarine::widgets::trackers
