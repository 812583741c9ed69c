#include "settings/WidgetCatalogue.h"

#include "settings/WidgetIconView.h"
#include "settings/WidgetModule.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <mutex>

namespace tessarine::settings {

namespace {

struct CatalogueRow {
    const char* id;
    const char* name;
    const char* icon;
    const char* description;
};

// clang-format off
constexpr std::array<CatalogueRow, 33> kRows = {{
    {"pomodoro", "Pomodoro", "hourglass", "Focus timer with work/break cycles"},
    {"timer", "Timer", "timer", "Set a countdown timer"},
    {"music", "Music", "music.note", "Control your music player or Spotify and see now playing"},
    {"video", "Video", "play.rectangle.fill", "Control HTML5 video in Safari or Chrome and see a live thumbnail"},
    {"weather", "Weather", "cloud.sun.fill", "Current weather with icon and temperature"},
    {"websearch", "Web Search", "magnifyingglass", "Search or open sites, with history and suggestions (Settings)"},
    {"maps", "Maps", "map", "Search Google Maps, with history and suggestions (Settings)"},
    {"stocks", "Stocks", "chart.line.uptrend.xyaxis", "Stock prices and daily change"},
    {"clipboard", "Clipboard", "doc.on.clipboard", "Quick access to clipboard history"},
    {"quicknote", "Notes", "square.and.pencil", "Quickly jot down notes"},
    {"voicememo", "Voice Memos", "waveform", "Record quick voice notes from the strip"},
    {"quicktext", "Quick Text", "message.fill", "Send via Messages in the background or open a draft"},
    {"facetime", "FaceTime", "video.fill", "Call favorites or a number with FaceTime"},
    {"todos", "Todos", "checklist", "Quick task list"},
    {"habits", "Habits", "heart", "Track daily habits"},
    {"dropzone", "Drop Zone", "arrow.down.to.line.circle.fill", "Store files for quick access"},
    {"sharezone", "Share Zone", "arrow.up.to.line.circle.fill", "Drop files to share via AirDrop, Messages, Mail, etc."},
    {"applauncher", "App Launcher", "square.grid.2x2.fill", "Quick launch your favourite apps"},
    {"quickfiles", "Files", "folder.fill", "Quick access to Documents, Downloads, Desktop, and recent screenshots on the Desktop"},
    {"drives", "Drives", "externaldrive.fill", "Mounted volumes: left-click for recent items, right-click to open in Finder"},
    {"systemmonitor", "System Monitor", "gauge.with.dots.needle.67percent", "CPU, RAM, network, and temperature"},
    {"quicksettings", "Controls", "slider.horizontal.3", "Instant access to dark mode, prevent sleep, microphone, minimize all windows, and hide desktop clutter"},
    {"calendar", "Calendar Events", "calendar.badge.clock", "View today's events from Calendar"},
    {"slack", "Slack", "asset:SlackWidgetIcon", "Launch Slack, pick a channel, send messages, presence"},
    {"googleworkspace", "Google Workspace", "asset:GoogleWorkspaceIcon", "Meetings, Meet links, priority mail, Google Tasks"},
    {"jira", "Jira", "asset:JiraWidgetIcon", "Assigned issues; forward moves to next stage, right-click opens destinations in a popover"},
    {"git", "Git", "arrow.triangle.branch", "View branch, status, and run git commands"},
    {"quickactions", "Actions", "bolt.fill", "Context-aware shortcuts based on the active app"},
    {"quickcommands", "Commands", "terminal.fill", "Type commands to quickly control Tessarine"},
    {"emoji", "Emoji", "\xF0\x9F\x98\x80", "Quick access to recently used emojis"},
    {"mood", "Mood", "face.smiling", "Quick mood tracking with icons"},
    {"mirror", "Mirror", "person.crop.square.badge.camera", "Live camera preview (mirrored) from your webcam"},
    {"feednotices", "Updates & news", "bell.badge", "Shows in the strip when a newer version is on the feed or there is optional news (added automatically)."},
}};
// clang-format on

// Registered makers by widget id. Written at start on the main thread, read whenever a view is made.
struct Registry {
    std::mutex mutex;
    QHash<QString, WidgetViewMakers> makers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

WidgetViewMakers registeredMakers(const QString& id)
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        const auto found = r.makers.constFind(id);
        if (found != r.makers.cend())
            return *found;
    }
    // The kind's module registers its views as it loads (outside the lock: it registers through it).
    loadWidgetModuleFor(id);
    std::lock_guard lock(r.mutex);
    return r.makers.value(id);
}

// The stand-in every entry shows until its widget subsystem registers real views: the icon and the
// name in a row on the strip, with the description under them in the full view.
QWidget* makeStandIn(const QString& id, const QString& name, const QString& icon, const QString& description,
                     bool full, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("widgetStandIn-") + id);
    auto* iconView = new WidgetIconView(icon, 16, view->palette().color(QPalette::WindowText), view);
    auto* nameLabel = new QLabel(name, view);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(iconView);
    row->addWidget(nameLabel);
    if (!full) {
        view->setLayout(row);
        row->setContentsMargins(4, 2, 4, 2);
        return view;
    }
    auto* column = new QVBoxLayout(view);
    column->addLayout(row);
    auto* descriptionLabel = new QLabel(description, view);
    descriptionLabel->setWordWrap(true);
    column->addWidget(descriptionLabel);
    return view;
}

// The record of one catalogue row. Its makers never read its texts for their views' content; the
// stand-ins do, since they are nothing but the texts.
class CatalogueWidget final : public TessarineWidget {
public:
    explicit CatalogueWidget(const CatalogueRow& row)
        : m_id(QString::fromUtf8(row.id))
        , m_name(QString::fromUtf8(row.name))
        , m_icon(QString::fromUtf8(row.icon))
        , m_description(QString::fromUtf8(row.description))
    {
    }

    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    QString icon() const override { return m_icon; }
    QString description() const override { return m_description; }

    using TessarineWidget::makeMenuBarView;

    QWidget* makeView(QWidget* parent) const override
    {
        const WidgetViewMakers makers = registeredMakers(m_id);
        if (makers.makeView)
            return makers.makeView(parent);
        return makeStandIn(m_id, m_name, m_icon, m_description, true, parent);
    }

    QWidget* makeMenuBarView(const StripViewContext& context, QWidget* parent) const override
    {
        const WidgetViewMakers makers = registeredMakers(m_id);
        if (makers.makeMenuBarView)
            return makers.makeMenuBarView(context, parent);
        return makeStandIn(m_id, m_name, m_icon, m_description, false, parent);
    }

    QWidget* makeMenuBarSnapshotView(QWidget* parent) const override
    {
        const WidgetViewMakers makers = registeredMakers(m_id);
        if (!makers.makeMenuBarSnapshotView)
            return TessarineWidget::makeMenuBarSnapshotView(parent);
        QWidget* view = makers.makeMenuBarSnapshotView(StripViewContext{true}, parent);
        setConfigureMenuBarPreview(view, true);
        return view;
    }

private:
    QString m_id;
    QString m_name;
    QString m_icon;
    QString m_description;
};

} // namespace

const std::vector<AnyTessarineWidget>& widgetCatalogue()
{
    // A function-local static: its initialisation is thread-safe.
    static const std::vector<AnyTessarineWidget> catalogue = [] {
        std::vector<AnyTessarineWidget> entries;
        entries.reserve(kRows.size());
        for (const CatalogueRow& row : kRows)
            entries.emplace_back(CatalogueWidget(row));
        return entries;
    }();
    return catalogue;
}

std::optional<AnyTessarineWidget> widgetForId(const QString& id)
{
    for (const AnyTessarineWidget& entry : widgetCatalogue()) {
        if (entry.id() == id)
            return entry;
    }
    return std::nullopt;
}

std::vector<AnyTessarineWidget> pickableWidgets()
{
    std::vector<AnyTessarineWidget> result;
    for (const AnyTessarineWidget& entry : widgetCatalogue()) {
        if (!isAutomaticWidgetId(entry.id()))
            result.push_back(entry);
    }
    return result;
}

const QSet<QString>& automaticWidgetIds()
{
    static const QSet<QString> ids = {QStringLiteral("feednotices")};
    return ids;
}

bool isAutomaticWidgetId(const QString& id)
{
    return automaticWidgetIds().contains(id);
}

bool registerWidgetViews(const QString& id, WidgetViewMakers makers)
{
    if (!widgetForId(id))
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.makers.insert(id, std::move(makers));
    return true;
}

void resetWidgetViewRegistrations()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.makers.clear();
}

} // namespace tessarine::settings
