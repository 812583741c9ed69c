/*
 * Keeps a process-wide registry of declared settings and serves their values through
 * WidgetSettingsStore. Declaring a setting enters it in the registry; the first read loads it from
 * the preferences and caches it under its key, and later reads take the cache. A write is
 * normalised, cached, handed on for writing and then, if the value differs, announced to the
 * setting's model and to settingChanged listeners. The models at the end hold no value of their
 * own: they read and write through the store.
 */
#include "settings/SettingDeclaration.h"

#include "settings/DeclaredSettings.h"
#include "settings/SettingsColor.h"

#include "platform/defaults/UserDefaults.h"

#include <QLoggingCategory>

#include <deque>
#include <mutex>

namespace tessarine::settings {

namespace {

Q_LOGGING_CATEGORY(lcDeclaredSettings, "tessarine.settings", QtInfoMsg)

struct DeclarationRegistry {
    std::mutex lock;
    // A deque keeps every declaration where it was made: handles hold pointers into it.
    std::deque<SettingDeclaration> declarations;
    QHash<QString, const SettingDeclaration*> byKey;
};

DeclarationRegistry& declarationRegistry()
{
    // Built on first use, because handles at namespace scope declare their settings during static
    // initialisation, and never deleted, so the pointers they hold stay valid through static
    // destruction.
    static auto* registry = new DeclarationRegistry;
    return *registry;
}

SettingSpec specOf(const SettingDeclaration& declaration)
{
    // A declaration carries no Setting id, so -1 fills that field and the key identifies the
    // setting.
    return SettingSpec{static_cast<Setting>(-1), declaration.name,         declaration.key,
                       declaration.kind,         declaration.defaultValue, declaration.loadRange,
                       declaration.writeRange,   ScreenBound::None,        false};
}

bool sameDeclaredValue(const QVariant& current, const QVariant& next)
{
    // An absent optional and an empty one stay distinct: going from unset to "" counts as a
    // change.
    if (current.isValid() != next.isValid())
        return false;
    return current == next;
}

bool isOptionalKind(SettingKind kind)
{
    return kind == SettingKind::OptionalText || kind == SettingKind::OptionalData;
}

} // namespace

const SettingDeclaration& declareSetting(SettingDeclaration declaration)
{
    DeclarationRegistry& registry = declarationRegistry();
    const std::lock_guard guard(registry.lock);
    // Lookup and insertion share one lock, so two threads declaring the same key end up with the
    // same entry. The later default, ranges and loader are dropped.
    if (const SettingDeclaration* existing = registry.byKey.value(declaration.key))
        return *existing;
    const SettingDeclaration& kept = registry.declarations.emplace_back(std::move(declaration));
    registry.byKey.insert(kept.key, &kept);
    return kept;
}

QList<const SettingDeclaration*> declaredSettings()
{
    DeclarationRegistry& registry = declarationRegistry();
    const std::lock_guard guard(registry.lock);
    // A snapshot in order of declaration. Its pointers stay good after the lock is released, since
    // entries are never removed or moved.
    QList<const SettingDeclaration*> all;
    all.reserve(qsizetype(registry.declarations.size()));
    for (const SettingDeclaration& declaration : registry.declarations)
        all.append(&declaration);
    return all;
}

const SettingDeclaration* findDeclaredSetting(const QString& key)
{
    DeclarationRegistry& registry = declarationRegistry();
    const std::lock_guard guard(registry.lock);
    return registry.byKey.value(key);
}

// ---- The store's side -----------------------------------------------------------------------------

QVariant WidgetSettingsStore::loadDeclared(const SettingDeclaration& declaration)
{
    const SettingSpec spec = specOf(declaration);
    if (declaration.load) {
        const QVariant loaded = declaration.load(m_defaults, declaration);
        // A custom loader's result is normalised by kind only; loadRange is not passed along on
        // this path.
        return loaded.isValid() ? normalizedSettingValue(declaration.kind, loaded) : declaration.defaultValue;
    }
    switch (declaration.kind) {
    case SettingKind::TextList:
    case SettingKind::DataList:
        return loadList(spec, nullptr);
    case SettingKind::Browser:
        return loadBrowser(spec);
    case SettingKind::StripAppearance: {
        const auto stored =
            tessarineStripAppearanceFromString(m_defaults.string(declaration.key, declaration.defaultValue.toString()));
        // The match is exact, so a stored "Dock" gives the default while "dock" is kept.
        return stored ? QVariant(toString(*stored)) : declaration.defaultValue;
    }
    default:
        return loadGeneric(spec);
    }
}

QVariant WidgetSettingsStore::value(const SettingDeclaration& declaration) const
{
    // Tests for presence, not validity: an absent optional is cached as an invalid QVariant and
    // must not be loaded again on each read.
    const auto found = m_declaredValues.constFind(declaration.key);
    if (found != m_declaredValues.cend())
        return *found;
    // Read on first use: a module loaded late finds the preferences as they were written.
    auto* self = const_cast<WidgetSettingsStore*>(this);
    const QVariant loaded = self->loadDeclared(declaration);
    m_declaredValues.insert(declaration.key, loaded);
    return loaded;
}

void WidgetSettingsStore::setValue(const SettingDeclaration& declaration, const QVariant& value)
{
    QVariant next = normalizedSettingValue(declaration.kind, value);
    // For an optional kind an invalid value means "unset" and goes through; for the others it
    // would leave the setting without a value, so the old one stays.
    if (!next.isValid() && !isOptionalKind(declaration.kind)) {
        qCWarning(lcDeclaredSettings) << value << "is not a value of" << declaration.key << "; ignored";
        return;
    }
    // Must come before the insert below, which replaces the old value. An uncached setting is
    // loaded here for the comparison.
    const bool changed = !sameDeclaredValue(this->value(declaration), next);
    // Cached before the signals go out, so a listener that reads the setting back gets the new
    // value.
    m_declaredValues.insert(declaration.key, next);
    writeValue(specOf(declaration), next);
    if (changed) {
        // Only settings whose model was requested have one. It hears of the change before the
        // settingChanged listeners do.
        if (QObject* model = m_settingModels.value(declaration.key))
            emit static_cast<SettingModel*>(model)->valueChanged();
        emit settingChanged(declaration.key);
    }
}

QVariant WidgetSettingsStore::value(const QString& key) const
{
    if (const SettingDeclaration* declaration = findDeclaredSetting(key))
        return value(*declaration);
    return {};
}

void WidgetSettingsStore::setValue(const QString& key, const QVariant& value)
{
    if (const SettingDeclaration* declaration = findDeclaredSetting(key))
        setValue(*declaration, value);
    else
        qCWarning(lcDeclaredSettings) << "No setting is declared under" << key << "; ignored";
}

QObject* WidgetSettingsStore::settingModel(const SettingDeclaration& declaration)
{
    // A reference to the map's slot, so the new model is stored by the assignment below. The store
    // is the model's QObject parent and deletes it.
    QObject*& model = m_settingModels[declaration.key];
    if (!model)
        model = new SettingModel(*this, declaration);
    return model;
}

// ---- Models for bound controls ------------------------------------------------------------------

SettingModel::SettingModel(WidgetSettingsStore& store, const SettingDeclaration& declaration)
    : QObject(&store), m_store(store), m_declaration(declaration)
{
    setObjectName(QString::fromLatin1(declaration.name));
}

QVariant SettingModel::value() const
{
    return m_store.value(m_declaration);
}

void SettingModel::setValue(const QVariant& value)
{
    m_store.setValue(m_declaration, value);
}

SettingColorModel::SettingColorModel(WidgetSettingsStore& store, const DeclaredSetting<double>& red,
                                     const DeclaredSetting<double>& green, const DeclaredSetting<double>& blue,
                                     const DeclaredSetting<double>* alpha, QObject* parent)
    : QObject(parent), m_store(store), m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
{
    // The component handles are kept by reference, so they must outlive this model; the
    // connections end with it.
    const auto announce = [this] { emit colorChanged(); };
    m_red.onChange(store, this, announce);
    m_green.onChange(store, this, announce);
    m_blue.onChange(store, this, announce);
    if (m_alpha)
        m_alpha->onChange(store, this, announce);
}

QColor SettingColorModel::color() const
{
    return colorFromComponents(m_red.get(m_store), m_green.get(m_store), m_blue.get(m_store),
                               m_alpha ? m_alpha->get(m_store) : 1.0);
}

void SettingColorModel::setColor(const QColor& color)
{
    const std::optional<ColorComponents> components = srgbComponents(color);
    if (!components)
        return;
    // Each component that changes is announced by itself: altering all three emits colorChanged
    // three times.
    m_red.set(m_store, components->red);
    m_green.set(m_store, components->green);
    m_blue.set(m_store, components->blue);
    // Without an alpha setting the given opacity is dropped and color() keeps answering 1.0.
    if (m_alpha)
        m_alpha->set(m_store, components->alpha);
}

} // namespace tessarine::settings

#include "moc_SettingDeclaration.cpp"
