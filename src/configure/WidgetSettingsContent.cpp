#include "configure/WidgetSettingsContent.h"

#include "configure/ConfigureAppearance.h"

#include "settings/FormControls.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetSettingsTable.h"

#include <QButtonGroup>
#include <QEvent>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::configure {

namespace {

struct Registry {
    QHash<QString, WidgetPageMaker> settings;
    QHash<QString, WidgetPageMaker> dashboards;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// "quickNoteMaxCount" under "quicknote" reads "Max count".
QString labelFor(const QString& property, const QString& widgetId)
{
    QString rest = property;
    if (rest.startsWith(widgetId, Qt::CaseInsensitive))
        rest = rest.mid(widgetId.size());
    QString words;
    for (const QChar c : rest) {
        if (c.isUpper() && !words.isEmpty())
            words += QLatin1Char(' ');
        words += words.isEmpty() ? c.toUpper() : c.toLower();
    }
    return words.isEmpty() ? property : words;
}

} // namespace

QString toString(WidgetDetailTab tab)
{
    return tab == WidgetDetailTab::dashboard ? QStringLiteral("Dashboard") : QStringLiteral("Settings");
}

bool registerWidgetSettingsPage(const QString& widgetId, WidgetPageMaker maker)
{
    if (widgetId.isEmpty() || !maker)
        return false;
    registry().settings.insert(widgetId, std::move(maker));
    return true;
}

bool registerWidgetDashboard(const QString& widgetId, WidgetPageMaker maker)
{
    if (!isDashboardWidget(widgetId) || !maker)
        return false;
    registry().dashboards.insert(widgetId, std::move(maker));
    return true;
}

void resetWidgetPageRegistrations()
{
    registry() = Registry{};
}

bool isDashboardWidget(const QString& widgetId)
{
    return settings::WidgetRegistrar::hasDashboard(widgetId);
}

WidgetSettingsContent::WidgetSettingsContent(const QString& widgetId, ConfigureServices& services, QWidget* parent)
    : QWidget(parent), m_widgetId(widgetId), m_services(services)
{
    setObjectName(QStringLiteral("widgetSettingsContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (isDashboardWidget(widgetId)) {
        auto* picker = new QWidget(this);
        m_tabPicker = picker;
        picker->setObjectName(QStringLiteral("detailTabs"));
        auto* pickerLayout = new QHBoxLayout(picker);
        pickerLayout->setContentsMargins(20, 12, 20, 8);
        pickerLayout->setSpacing(0);
        m_tabs = new QButtonGroup(picker);
        for (WidgetDetailTab tab : {WidgetDetailTab::settings, WidgetDetailTab::dashboard}) {
            auto* button = new SegmentButton(toString(tab), picker);
            button->setObjectName(QStringLiteral("tab:") + toString(tab));
            button->setCheckable(true);
            // Two halves of one switch: a screen reader hears radio buttons naming the page each shows,
            // and which is chosen; the arrows move between them as in any radio group.
            button->setAutoExclusive(true);
            button->setAccessibleName(toString(tab) + QStringLiteral(" page"));
            button->setAccessibleDescription(QStringLiteral("Shows the widget's settings or its dashboard"));
            m_tabs->addButton(button, static_cast<int>(tab));
            pickerLayout->addWidget(button, 1);
        }
        m_tabs->button(0)->setChecked(true);
        // A segmented control: the chosen half filled with the selection colour (a segment draws it,
        // darkened as far as its title needs, in the look of the moment), the other plain, so which
        // page is open reads at a glance on every style.
        picker->setStyleSheet(QStringLiteral(
            "#detailTabs QPushButton { border: 1px solid palette(mid); background: palette(button);"
            " color: palette(button-text); padding: 4px 12px; }"
            "#detailTabs QPushButton#tab\\:Settings { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
            "#detailTabs QPushButton#tab\\:Dashboard { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"));
        // Toggled, not clicked: a screen reader's toggle action checks a half without clicking it.
        connect(m_tabs, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
            if (checked)
                setSelectedTab(static_cast<WidgetDetailTab>(id));
        });
        layout->addWidget(picker);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("widgetPageScroll"));
    // Its controls take the keys, and it scrolls to the one that has them: no silent stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);
    showPage();
}

void WidgetSettingsContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A style sheet reads palette() colours once, when it is applied: at a switch of look it is applied
    // again, or the tabs keep the old look's colours.
    if (event->type() == QEvent::PaletteChange && m_tabPicker) {
        const QString sheet = m_tabPicker->styleSheet();
        m_tabPicker->setStyleSheet(QString());
        m_tabPicker->setStyleSheet(sheet);
    }
}

void WidgetSettingsContent::setSelectedTab(WidgetDetailTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    if (m_tabs)
        m_tabs->button(static_cast<int>(tab))->setChecked(true);
    showPage();
}

void WidgetSettingsContent::showPage()
{
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 16, 20, 16);
    m_page = nullptr;
    // The kind's module registers its page and dashboard as it loads.
    settings::loadWidgetModuleFor(m_widgetId);
    if (isDashboardWidget(m_widgetId) && m_tab == WidgetDetailTab::dashboard) {
        const auto maker = registry().dashboards.value(m_widgetId);
        m_page = maker ? maker(m_services, holder)
                       : settings::makeCaption(
                           QStringLiteral("Statistics appear here once the widget has recorded some."), holder);
        m_page->setObjectName(QStringLiteral("dashboard"));
    } else {
        m_page = makeSettingsPage(m_widgetId, m_services, holder);
    }
    if (m_page)
        layout->addWidget(m_page);
    layout->addStretch(1);
    m_scroll->setWidget(holder); // deletes the previous page and its view state
    holder->show();
}

QWidget* WidgetSettingsContent::makeSettingsPage(const QString& id, ConfigureServices& services, QWidget* parent)
{
    settings::loadWidgetModuleFor(id);
    if (const auto maker = registry().settings.value(id))
        return maker(services, parent);
    static const QStringList otherPages = {
        QStringLiteral("websearch"),       QStringLiteral("maps"),          QStringLiteral("quicknote"),
        QStringLiteral("voicememo"),       QStringLiteral("quicktext"),     QStringLiteral("facetime"),
        QStringLiteral("todos"),           QStringLiteral("habits"),        QStringLiteral("dropzone"),
        QStringLiteral("sharezone"),       QStringLiteral("applauncher"),   QStringLiteral("quickfiles"),
        QStringLiteral("drives"),          QStringLiteral("quicksettings"), QStringLiteral("quickactions"),
        QStringLiteral("quickcommands"),   QStringLiteral("calendar"),      QStringLiteral("slack"),
        QStringLiteral("googleworkspace"), QStringLiteral("jira"),          QStringLiteral("git"),
        QStringLiteral("emoji"),           QStringLiteral("mood"),          QStringLiteral("mirror")};
    if (otherPages.contains(id))
        return makeStoreSettingsPage(id, services, parent);
    return nullptr;
}

QWidget* WidgetSettingsContent::makeStoreSettingsPage(const QString& widgetId, ConfigureServices& services,
                                                      QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("storeSettings:") + widgetId);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = settings::makeSection(QStringLiteral("Settings"), page);
    int rows = 0;
    for (const settings::SettingSpec& spec : settings::settingSpecs()) {
        const QString prefix = spec.key.section(QLatin1Char('.'), 0, 0);
        if (prefix.compare(widgetId, Qt::CaseInsensitive) != 0)
            continue;
        const QString label = labelFor(QString::fromLatin1(spec.property), widgetId);
        switch (spec.kind) {
        case settings::SettingKind::Bool:
            settings::addRow(section, settings::makeToggle(label, &services.store, spec.property));
            ++rows;
            break;
        case settings::SettingKind::Integer:
            settings::addRow(section, settings::makeNumberRow(label, QString(), &services.store, spec.property));
            ++rows;
            break;
        case settings::SettingKind::Text: {
            auto* row = new QWidget(section);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 2, 0, 2);
            auto* title = new QLabel(label, row);
            title->setTextFormat(Qt::PlainText);
            rowLayout->addWidget(title);
            auto* field = new QLineEdit(row);
            field->setObjectName(QString::fromLatin1(spec.property));
            if (spec.secret)
                field->setEchoMode(QLineEdit::Password);
            const char* property = spec.property;
            auto& store = services.store;
            // A value that changes underneath (a credential read late) shows unless the user is typing.
            auto show = [field, property, &store] {
                if (!field->isModified())
                    field->setText(store.property(property).toString());
            };
            show();
            settings::watchProperty(&store, property, field, show);
            // Only the user's own edit is written: focus passing through an untouched field must not
            // store its text, which for a credential not yet read would delete the stored one.
            QObject::connect(field, &QLineEdit::editingFinished, row, [field, property, &store] {
                if (!field->isModified())
                    return;
                field->setModified(false);
                store.setProperty(property, field->text());
            });
            rowLayout->addWidget(field, 1);
            settings::addRow(section, row);
            ++rows;
            break;
        }
        default:
            break;
        }
    }
    if (rows == 0)
        settings::addRow(section, settings::makeCaption(QStringLiteral("This widget has no settings yet."), section));
    layout->addWidget(section);
    return page;
}

} // namespace tessarine::configure

#include "moc_WidgetSettingsContent.cpp"
