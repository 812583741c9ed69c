/*
 * Builds the symbol menu of a habit: a combo box of pictures whose item data, not its text, says
 * which symbol each item stands for. m_icon is the symbol in force, and rebuild() refills the list
 * around it whenever it changes. A pick goes through choose(), which either takes the symbol and
 * emits iconChosen() or opens the popover for a typed name, whose applied() signal ends the same
 * way. showIcon() takes a symbol from outside and emits nothing.
 */
#include "widgets/trackers/HabitSFSymbolPicker.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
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

// Stands in for an empty icon name. The constructor and showIcon() both put it in, so showIcon("")
// on a picker already showing "circle" counts as no change.
const QString kDefaultSymbol = QStringLiteral("circle");

// Asks for one item's picture and sets it when it comes; until then the item keeps the icon it
// had. The last argument numbers the request by item, counted from 1: item 0 passes 1.
void showItemSymbol(QComboBox* box, int index, const QString& symbol, int side)
{
    // The list may be rebuilt shorter before a symbol arrives: a gone item's symbol goes nowhere.
    platform::showSymbol(
        box, symbol, side, box->palette().color(QPalette::ButtonText), box->devicePixelRatioF(),
        [box, index](const QPixmap& pixmap) {
            if (index < box->count())
                box->setItemIcon(index, QIcon(pixmap));
        },
        quintptr(index) + 1);
}

} // namespace

const QStringList& habitSymbolPresets()
{
    // Built at the first call and shared by later ones, hence the const reference.
    static const QStringList presets = {QStringLiteral("circle"),
                                        QStringLiteral("checkmark.circle"),
                                        QStringLiteral("heart.fill"),
                                        QStringLiteral("drop.fill"),
                                        QStringLiteral("figure.stand"),
                                        QStringLiteral("figure.flexibility"),
                                        QStringLiteral("flame.fill"),
                                        QStringLiteral("book.fill"),
                                        QStringLiteral("moon.stars.fill"),
                                        QStringLiteral("leaf.fill"),
                                        QStringLiteral("star.fill"),
                                        QStringLiteral("sun.max.fill"),
                                        QStringLiteral("figure.run"),
                                        QStringLiteral("bed.double.fill"),
                                        QStringLiteral("cup.and.saucer.fill"),
                                        QStringLiteral("brain.head.profile")};
    return presets;
}

QStringList habitSymbolOptions(const QString& icon)
{
    const QString current = icon.isEmpty() ? kDefaultSymbol : icon;
    // A copy, so the appends below leave the shared presets as they are. With "heart.fill" as the
    // current symbol the result has 17 items, the 16 presets and the custom one; with a symbol
    // outside the presets it has 18.
    QStringList options = habitSymbolPresets();
    if (!options.contains(current) && current != kCustomSymbolOption)
        options.append(current);
    options.append(kCustomSymbolOption);
    return options;
}

HabitSFSymbolPicker::HabitSFSymbolPicker(const QString& icon, QWidget* parent)
    : QComboBox(parent), m_icon(icon.isEmpty() ? kDefaultSymbol : icon)
{
    setObjectName(QStringLiteral("habitSymbolPicker"));
    setFixedWidth(100);
    const int side = fontMetrics().height();
    // Must come before rebuild(), which reads the side of the pictures back from iconSize().
    setIconSize(QSize(side, side));
    rebuild();
    // The symbols are drawn in the button text's colour: again at a switch of look.
    drawInEveryLook(this, [this] {
        // The items are read back from the box at each redraw, since a rebuild may have changed
        // them since the last one.
        for (int i = 0; i < count(); ++i) {
            const QString option = itemData(i).toString();
            showItemSymbol(this, i, option == kCustomSymbolOption ? QStringLiteral("plus.circle") : option,
                           iconSize().width());
        }
    });
    // activated() comes from a user's pick and not from setCurrentIndex(), so a rebuild does not
    // look like a choice. It also comes when the current item is picked again, which choose()
    // filters out.
    connect(this, &QComboBox::activated, this, &HabitSFSymbolPicker::choose);
}

void HabitSFSymbolPicker::showIcon(const QString& icon)
{
    const QString shown = icon.isEmpty() ? kDefaultSymbol : icon;
    // HabitSettingsRow::setHabit() calls this for a change of name too; an unchanged symbol must
    // not cost a rebuild.
    if (shown == m_icon)
        return;
    m_icon = shown;
    rebuild();
}

void HabitSFSymbolPicker::rebuild()
{
    // While this is set choose() ignores whatever the box reports, as the items are only half in
    // place.
    m_rebuilding = true;
    clear();
    const int side = iconSize().width();
    for (const QString& option : habitSymbolOptions(m_icon)) {
        const QString symbol = option == kCustomSymbolOption ? QStringLiteral("plus.circle") : option;
        // The option goes in as item data, which findData() and choose() rely on. For the custom
        // item the data stays the marker, and only its picture is "plus.circle".
        addItem(QIcon(), QString(), option);
        showItemSymbol(this, count() - 1, symbol, side);
        setItemData(count() - 1, platform::plainToolTip(option), Qt::ToolTipRole);
        // The choices show pictures only: a screen reader hears each by its symbol's name.
        setItemData(count() - 1, option == kCustomSymbolOption ? QStringLiteral("Custom symbol") : option,
                    Qt::AccessibleTextRole);
    }
    // clear() lost the current item, so it is found again by its data. habitSymbolOptions() has
    // put m_icon in the list even when it is no preset.
    setCurrentIndex(findData(m_icon));
    m_rebuilding = false;
}

void HabitSFSymbolPicker::choose(int index)
{
    if (m_rebuilding || index < 0)
        return;
    const QString value = itemData(index).toString();
    if (value == kCustomSymbolOption) {
        // The box has already moved to the custom item. Moving it back keeps the real symbol on
        // show if the popover is dismissed without a name.
        setCurrentIndex(findData(m_icon));
        openCustomPopover();
        return;
    }
    if (value == m_icon)
        return;
    // The state and the list are settled before the signal, so a listener that answers with
    // showIcon(value) finds nothing to do. The rebuild also drops a former symbol that is no
    // preset: 18 items become 17.
    m_icon = value;
    rebuild();
    emit iconChosen(value);
}

void HabitSFSymbolPicker::openCustomPopover()
{
    m_customIconName = m_icon;
    // One popover at a time: an earlier one is closed before m_popover points to the new one. The
    // QPointer turns null by itself once a popover is destroyed.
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
    // Typing touches only m_customIconName; m_icon, and with it the habit, waits for applied().
    connect(m_popover->field(), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_customIconName = text; });
    m_popover->adjustSize();
    // The popover's top left corner goes to the picker's bottom left one, in screen coordinates.
    m_popover->move(mapToGlobal(QPoint(0, height())));
    m_popover->show();
    m_popover->field()->setFocus(Qt::PopupFocusReason);
    // With the text selected, the first key typed replaces it.
    m_popover->field()->selectAll();
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitSFSymbolPicker.cpp"
