/*
 * Builds the popover's form: a minutes field with a Set button, a row of presets that wraps, and a
 * Reset button. Edits, Set and Reset are handed to the callbacks in Actions, and the owner decides
 * what they do and when to close. Presets differ: they change the manager directly and then ask to
 * be dismissed. Size follows the content, because wrapped presets and larger fonts can need more
 * height than usual.
 */
#include "widgets/trackers/TimerPopoverContent.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/FlowLayout.h"
#include "strip/MenuBarTimeText.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/MinutesField.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TimerPresets.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the foreground role, so this gives it the muted placeholder
    // colour and follows the palette.
    line->setForegroundRole(QPalette::PlaceholderText);
    return line;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, TextStyle::subheadline, QFont::Medium);
    return label;
}

} // namespace

TimerPopoverContent::TimerPopoverContent(TimerManager& manager, qint64 customMinutes, Actions actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timerPopoverContent"));
    setMinimumWidth(180);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* custom = new QHBoxLayout;
    custom->addWidget(heading(QStringLiteral("Custom"), this));
    custom->addStretch(1);
    m_field = new MinutesField(customMinutes, this);
    m_field->setFixedWidth(50);
    m_field->setAccessibleName(QStringLiteral("Custom"));
    m_field->setAccessibleDescription(QStringLiteral("Minutes"));
    // The lambda holds its own copy of the callback, so it stays valid after the constructor's
    // `actions` is gone. An empty callback is skipped, as with the other actions, because calling
    // an empty std::function throws.
    connect(m_field, &MinutesField::valueEdited, this, [changed = actions.customMinutesChanged](qint64 value) {
        if (changed)
            changed(value);
    });
    custom->addWidget(m_field);
    auto* unit = new QLabel(QStringLiteral("min"), this);
    unit->setForegroundRole(QPalette::PlaceholderText);
    custom->addWidget(unit);
    m_set = new QPushButton(QStringLiteral("Set"), this);
    m_set->setObjectName(QStringLiteral("timerSetButton"));
    m_set->setDefault(true);
    // Fits the button to its label in the current font, with 24 pixels over for the padding.
    m_set->setFixedWidth(m_set->fontMetrics().horizontalAdvance(m_set->text()) + 24);
    connect(m_set, &QPushButton::clicked, this, [onSet = actions.onSet] {
        if (onSet)
            onSet();
    });
    custom->addWidget(m_set);
    // Return in the field is the default button's press, as in any dialog; the field keeps the keys
    // to itself, so it asks for it.
    connect(m_field, &MinutesField::submitted, m_set, &QPushButton::click);
    layout->addLayout(custom);

    layout->addWidget(divider(this));
    layout->addWidget(heading(QStringLiteral("Presets"), this));
    auto* presets = new strip::FlowLayout(8);
    // The manager is captured by reference and must outlive this widget. setDuration() comes
    // before reset(), which loads the length just set and leaves the countdown stopped; dismissal
    // comes last.
    m_presets = addTimerPresetButtons(presets, this, [&manager, onDismiss = actions.onDismiss](qint64 minutes) {
        manager.setDuration(minutes);
        manager.reset();
        if (onDismiss)
            onDismiss();
    });
    layout->addLayout(presets);
    layout->addWidget(divider(this));
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("timerResetButton"));
    m_reset->setFlat(true);
    connect(m_reset, &QPushButton::clicked, this, [onReset = actions.onReset] {
        if (onReset)
            onReset();
    });
    layout->addWidget(m_reset, 0, Qt::AlignLeading);
    // Keys reach the field through the popover's grab; it takes them from the start.
    QTimer::singleShot(0, m_field, [field = m_field] {
        // Runs on a later turn of the event loop and is tied to the field, so it is dropped if the
        // field goes first. Selecting the text lets the first typed digit replace the old value.
        field->setFocus(Qt::PopupFocusReason);
        field->selectAll();
    });
}

QSize TimerPopoverContent::sizeHint() const
{
    // The presets wrap, so the height is the one the content needs at the popover's usual width.
    const int width = std::max(TimerMenuBarView::kPopoverSize.width(), minimumSizeHint().width());
    // With a minimum width of 180 the usual 200 wins and the height is computed for 200; a minimum
    // of 240 would win instead, and fewer rows of presets may then be needed.
    return {width, hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height()};
}

} // namespace tessarine::widgets::trackers

#include "moc_TimerPopoverContent.cpp"
