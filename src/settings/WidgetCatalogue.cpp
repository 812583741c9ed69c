/*
 * Turns metadata rows into one ordered list of boxed widget kinds and joins each kind to view
 * makers registered separately by id. Rows collect in a pending store until the list is first
 * read; that read orders and boxes them and closes the store. An entry holds only its texts and
 * looks its makers up at every view request, so makers may be registered after boxing. Registering
 * checks the id against the list and so counts as a read: rows have to be added before makers are
 * registered.
 */
#include "settings/WidgetCatalogue.h"

#include "settings/WidgetIconView.h"
#include "settings/WidgetModule.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

namespace tessarine::settings {

namespace {

Q_LOGGING_CATEGORY(lcCatalogue, "tessarine.catalogue", QtInfoMsg)

// The order users see the kinds in: the configure window's list, the palette and every walk of the
// catalogue. The rows themselves come from the folders that hold the kinds.
constexpr std::array<std::string_view, 33> kDisplayOrder = {
    "pomodoro",      "timer",     "music",     "video",           "weather",     "websearch", "maps",
    "stocks",        "clipboard", "quicknote", "voicememo",       "quicktext",   "facetime",  "todos",
    "habits",        "dropzone",  "sharezone", "applauncher",     "quickfiles",  "drives",    "systemmonitor",
    "quicksettings", "calendar",  "slack",     "googleworkspace", "jira",        "git",       "quickactions",
    "quickcommands", "emoji",     "mood",      "mirror",          "feednotices",
};

// The rows handed in at start, until the catalogue is first read and built from them.
struct PendingRows {
    // Guards the rows and the built flag together, so an add either lands before the build or sees
    // the flag and is refused.
    std::mutex mutex;
    std::vector<WidgetCatalogueRow> rows;
    bool built = false;
};

PendingRows& pendingRows()
{
    // Constructed on first use, so callers do not depend on the initialisation order of globals in
    // other source files.
    static PendingRows instance;
    return instance;
}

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

// Returns a copy, so the caller runs the makers with the lock released; a maker that builds
// further catalogue views can then take the lock again without deadlock.
WidgetViewMakers registeredMakers(const QString& id)
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        const auto found = r.makers.constFind(id);
        // An entry whose makers are all empty still counts as registered and does not ask for the
        // module again.
        if (found != r.makers.cend())
            return *found;
    }
    // The kind's module registers its views as it loads (outside the lock: it registers through it).
    loadWidgetModuleFor(id);
    // Looked up afresh because the load may have added the entry. If it did not, value() gives a
    // record of empty functions, which the callers test for, and the next request for this id
    // tries the load again.
    std::lock_guard lock(r.mutex);
    return r.makers.value(id);
}

// The stand-in every entry shows until its widget subsystem registers real views: the icon and the
// name in a row on the strip, with the description under them in the full view.
QWidget* makeStandIn(const QString& id, const QString& name, const QString& icon, const QString& description, bool full,
                     QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("widgetStandIn-") + id);
    auto* iconView = new WidgetIconView(icon, 16, view->palette().color(QPalette::WindowText), view);
    auto* nameLabel = new QLabel(name, view);
    // Plain text keeps a name or description that contains markup from being rendered as rich
    // text.
    nameLabel->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(iconView);
    row->addWidget(nameLabel);
    if (!full) {
        view->setLayout(row);
        // Replaces the zero margins set above, since on the strip this row is the outermost
        // layout. In the full view the row stays at zero and the column supplies the margins.
        row->setContentsMargins(4, 2, 4, 2);
        return view;
    }
    auto* column = new QVBoxLayout(view);
    column->addLayout(row);
    auto* descriptionLabel = new QLabel(description, view);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setWordWrap(true);
    column->addWidget(descriptionLabel);
    return view;
}

// The record of one catalogue row. Its makers never read its texts for their views' content; the
// stand-ins do, since they are nothing but the texts.
class CatalogueWidget final : public TessarineWidget {
public:
    explicit CatalogueWidget(const WidgetCatalogueRow& row)
        : m_id(row.id), m_name(row.name), m_icon(row.icon), m_description(row.description)
    {
    }

    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    QString icon() const override { return m_icon; }
    QString description() const override { return m_description; }

    using TessarineWidget::makeMenuBarView;

    QWidget* makeView(QWidget* parent) const override
    {
        // Fetched on each call and not kept, so boxes made before a registration pick it up too.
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
        // The base version does this for its own view; a registered snapshot maker bypasses it, so
        // the flag has to be set here for lookups from inside the view.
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

std::vector<WidgetCatalogueRow> catalogueRowsFromMetadata(const QJsonObject& metadata)
{
    std::vector<WidgetCatalogueRow> rows;
    const QJsonArray list = metadata.value(QLatin1String("catalogue")).toArray();
    for (const QJsonValue& item : list) {
        const QJsonObject object = item.toObject();
        const auto text = [&object](const char* field, bool& ok) {
            const QJsonValue value = object.value(QLatin1String(field));
            // An absent field is undefined and reads as empty text, but an explicit JSON null is
            // neither a string nor undefined and rejects the row.
            if (!value.isString() && !value.isUndefined())
                ok = false;
            return value.toString();
        };
        bool ok = item.isObject();
        // The braces evaluate the four calls from left to right, and all of them finish before ok
        // is tested below. An item that is no object reads as four empty texts and is rejected by
        // the starting value of ok.
        WidgetCatalogueRow row{text("id", ok), text("name", ok), text("icon", ok), text("description", ok)};
        if (!ok || row.id.isEmpty()) {
            qCWarning(lcCatalogue) << "Skipping a catalogue row that is not a row of texts with an id:" << item;
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<WidgetCatalogueRow> catalogueRowsFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCatalogue) << "Cannot read the catalogue rows in" << path << ":" << file.errorString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error leaves a null document, which fails this test just as a well-formed top-level
    // array does.
    if (!document.isObject()) {
        qCWarning(lcCatalogue) << "The catalogue rows in" << path << "are no JSON object:" << error.errorString();
        return {};
    }
    return catalogueRowsFromMetadata(document.object());
}

std::vector<WidgetCatalogueRow> catalogueInDisplayOrder(const std::vector<WidgetCatalogueRow>& rows)
{
    // Points into the caller's rows, which stay unchanged for the whole call; the rows are copied
    // only when they go into the result.
    QHash<QString, const WidgetCatalogueRow*> byId;
    QStringList others;
    for (const WidgetCatalogueRow& row : rows) {
        if (byId.contains(row.id)) {
            qCWarning(lcCatalogue) << "Widget kind" << row.id << "is stated twice; the first row is kept";
            continue;
        }
        byId.insert(row.id, &row);
        // Ids outside the fixed order are noted in the order given. Rows x, timer, pomodoro, y
        // therefore come out as pomodoro, timer, x, y.
        if (std::find(kDisplayOrder.begin(), kDisplayOrder.end(), row.id.toStdString()) == kDisplayOrder.end())
            others.append(row.id);
    }
    std::vector<WidgetCatalogueRow> ordered;
    ordered.reserve(byId.size());
    for (std::string_view id : kDisplayOrder) {
        // A listed kind with no row yields a null pointer and is passed over, so the result has no
        // gaps.
        if (const WidgetCatalogueRow* row = byId.value(QString::fromUtf8(id.data(), qsizetype(id.size()))))
            ordered.push_back(*row);
    }
    for (const QString& id : others)
        ordered.push_back(*byId.value(id));
    return ordered;
}

bool addWidgetCatalogueRows(const std::vector<WidgetCatalogueRow>& rows)
{
    PendingRows& pending = pendingRows();
    std::lock_guard lock(pending.mutex);
    // Tested under the same lock that the build holds, so no row can slip in while the list is
    // being made. A refused call adds none of its rows.
    if (pending.built) {
        qCWarning(lcCatalogue) << "The catalogue was read already; dropping" << rows.size() << "rows added late";
        return false;
    }
    pending.rows.insert(pending.rows.end(), rows.begin(), rows.end());
    return true;
}

const std::vector<AnyTessarineWidget>& widgetCatalogue()
{
    // A function-local static: its initialisation is thread-safe.
    static const std::vector<AnyTessarineWidget> catalogue = [] {
        PendingRows& pending = pendingRows();
        std::lock_guard lock(pending.mutex);
        // The lock is held until the entries are complete; an add waiting on it then finds the
        // flag set.
        pending.built = true;
        std::vector<AnyTessarineWidget> entries;
        for (const WidgetCatalogueRow& row : catalogueInDisplayOrder(pending.rows))
            entries.emplace_back(CatalogueWidget(row));
        // Each entry has its own copy of the texts by now, so the pending rows can be released.
        pending.rows.clear();
        if (entries.size() < kDisplayOrder.size())
            qCWarning(lcCatalogue) << "The catalogue holds" << entries.size() << "of the program's"
                                   << kDisplayOrder.size() << "widget kinds; the others' folders were not found";
        return entries;
    }();
    return catalogue;
}

std::optional<AnyTessarineWidget> widgetForId(const QString& id)
{
    for (const AnyTessarineWidget& entry : widgetCatalogue()) {
        // Returns a copy of the box, which shares its closures' kind with the catalogue entry and
        // equals it by id.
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
    // Ids listed here stay in the catalogue and can be found by id; they are left out only of the
    // pickable list.
    static const QSet<QString> ids = {QStringLiteral("feednotices")};
    return ids;
}

bool isAutomaticWidgetId(const QString& id)
{
    return automaticWidgetIds().contains(id);
}

bool registerWidgetViews(const QString& id, WidgetViewMakers makers)
{
    // Done before the registry lock is taken, because this may build the whole catalogue. It also
    // means an unknown id never enters the registry.
    if (!widgetForId(id))
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Replaces an earlier registration of the same id as a whole: a maker left empty this time
    // does not keep its previous value.
    r.makers.insert(id, std::move(makers));
    return true;
}

void resetWidgetViewRegistrations()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Views already made are untouched. The next request for a view finds no entry and goes
    // through the module load again.
    r.makers.clear();
}

} // namespace tessarine::settings
