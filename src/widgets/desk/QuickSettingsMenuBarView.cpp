#include "widgets/desk/QuickSettingsMenuBarView.h"

#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "widgets/desk/QuickControlActions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace {

constexpr double kControlSymbolPointSize = 17;

} // namespace

// --- QuickSettingsMenuBarView ----------------------------------------------------------------------

QuickSettingsMenuBarView::QuickSettingsMenuBarView(QuickSettingsStore& store, QuickControlActions& actions,
                                                   settings::WidgetSettingsStore& widgetSettingsStore,
                                                   bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_widgetSettings(widgetSettingsStore)
    , m_inPreview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("quickSettingsMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_buttons.setAlignment(Qt::AlignVCenter);
    connect(&m_store, &QuickSettingsStore::enabledTypesChanged, this, &QuickSettingsMenuBarView::rebuild);
    connect(&m_widgetSettings, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickSettingsMenuBarView::redrawSymbols);
    if (!m_inPreview)
        connect(&m_actions, &QuickControlActions::statesChanged, this, &QuickSettingsMenuBarView::applyStates);
    rebuild();
}

QString QuickSettingsMenuBarView::iconName(QuickSettingType type, std::optional<bool> isOn)
{
    // The microphone draws live when its state cannot be told; every other control draws off.
    if (!isOn)
        return type == QuickSettingType::microphone ? onSymbol(type) : offSymbol(type);
    return *isOn ? onSymbol(type) : offSymbol(type);
}

std::optional<bool> QuickSettingsMenuBarView::buttonState(QuickSettingType type) const
{
    switch (type) {
    case QuickSettingType::darkMode:
        return m_isDarkMode;
    case QuickSettingType::preventSleep:
        return m_isPreventSleep;
    case QuickSettingType::microphone:
        if (!m_isMicMuted)
            return std::nullopt;
        return !*m_isMicMuted;
    case QuickSettingType::closeAllWindows:
        return std::nullopt;
    case QuickSettingType::hideDesktopClutter:
        return m_isDesktopClutterHidden;
    }
    return std::nullopt;
}

void QuickSettingsMenuBarView::refreshStates()
{
    // The dark look and the microphone are read off the main thread; applyStates() draws them when
    // they come. Sleep and the clutter cover are this program's own state.
    m_isPreventSleep = m_actions.preventSleepAssertionID() != 0;
    m_isDesktopClutterHidden = m_actions.isDesktopClutterHidden();
    redrawSymbols();
    m_awaitingStates = true;
    m_actions.refreshStates();
}

void QuickSettingsMenuBarView::applyStates()
{
    // Only the reads this row asked for: each row shows the states of its own last read.
    if (!m_awaitingStates)
        return;
    m_awaitingStates = false;
    m_isDarkMode = m_actions.isDarkAppearance();
    m_isPreventSleep = m_actions.preventSleepAssertionID() != 0;
    m_isMicMuted = m_actions.isMicrophoneMuted();
    m_isDesktopClutterHidden = m_actions.isDesktopClutterHidden();
    redrawSymbols();
}

void QuickSettingsMenuBarView::handleToggle(QuickSettingType type)
{
    switch (type) {
    case QuickSettingType::darkMode:
        m_actions.toggleDarkMode();
        break;
    case QuickSettingType::preventSleep:
        m_actions.togglePreventSleep();
        break;
    case QuickSettingType::microphone:
        m_actions.toggleMicrophoneMute();
        break;
    case QuickSettingType::closeAllWindows:
        m_actions.minimizeAllWindows();
        return;
    case QuickSettingType::hideDesktopClutter:
        m_actions.toggleDesktopClutter();
        m_isDesktopClutterHidden = m_actions.isDesktopClutterHidden();
        redrawSymbols();
        return;
    }
    // The system takes a moment to settle; every click schedules its own re-read of all states.
    QTimer::singleShot(kRereadDelayMs, this, &QuickSettingsMenuBarView::refreshStates);
}

QList<strip::SymbolButton*> QuickSettingsMenuBarView::buttons() const
{
    return m_buttons.widgets();
}

strip::SymbolButton* QuickSettingsMenuBarView::button(QuickSettingType type) const
{
    return m_buttons.widget(rawValue(type));
}

double QuickSettingsMenuBarView::pointSize() const
{
    return kControlSymbolPointSize * (m_inPreview ? 1.0 : m_widgetSettings.tessarineMenuBarScale());
}

void QuickSettingsMenuBarView::rebuild()
{
    const QList<QuickSettingType> types = m_store.visibleTypes();
    m_shownTypes = types;
    // A control turned on or off, or moved, adds, drops or moves its own button; the others stay.
    QStringList keys;
    for (QuickSettingType type : types)
        keys.append(rawValue(type));
    m_buttons.sync(m_row, 0, keys, [this, &types](int index) {
        const QuickSettingType type = types.at(index);
        auto* button = new strip::SymbolButton(iconName(type, buttonState(type)), pointSize(), this);
        button->setObjectName(rawValue(type));
        button->setMargin(2);
        // Its symbol alone tells sighted users little and a screen reader less: both get the control's
        // title, and a switch says whether it is on.
        button->setToolTip(platform::plainToolTip(title(type)));
        button->setCheckable(type != QuickSettingType::closeAllWindows);
        connect(button, &QAbstractButton::clicked, this, [this, type] { handleToggle(type); });
        return button;
    });
    if (!types.isEmpty() && m_placeholder) {
        m_row->removeWidget(m_placeholder);
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    if (types.isEmpty() && !m_placeholder) {
        m_placeholder = new strip::SymbolButton(QStringLiteral("slider.horizontal.3"), pointSize(), this);
        m_placeholder->setObjectName(QStringLiteral("placeholder"));
        m_placeholder->setMargin(2);
        m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_placeholder->setCursor(Qt::ArrowCursor);
        m_row->addWidget(m_placeholder, 0, Qt::AlignVCenter);
        m_placeholder->show();
    }
    redrawSymbols();
}

void QuickSettingsMenuBarView::redrawSymbols()
{
    for (QuickSettingType type : std::as_const(m_shownTypes)) {
        strip::SymbolButton* shown = button(type);
        if (!shown)
            continue;
        shown->setSymbol(iconName(type, buttonState(type)));
        // A click flips the check at once; the state read back from the system settles it.
        if (shown->isCheckable())
            shown->setChecked(buttonState(type).value_or(false));
        shown->setPixelSize(pointSize());
    }
    if (m_placeholder)
        m_placeholder->setPixelSize(pointSize());
    adjustSize();
    updateGeometry();
}

void QuickSettingsMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_inPreview)
        refreshStates();
}

} // namespace tessarine::widgets::desk

#include "moc_QuickSettingsMenuBarView.cpp"
