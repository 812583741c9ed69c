#pragma once

#include "settings/SettingsEnums.h"
#include "settings/WidgetSettingsStore.h"
#include "settings/WidgetSettingsTable.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace tessarine::platform {
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {

// A widget's setting, declared once in the widget's own folder. The store reads, clamps, writes and
// announces the setting from this declaration alone, so adding one touches that folder only.
struct SettingDeclaration {
    // The name in code; a control bound to the setting takes it as its object name.
    const char* name = "";
    // The preferences key.
    QString key;
    SettingKind kind = SettingKind::Bool;
    // In the in-memory form of the kind (see SettingSpec); an invalid QVariant for an absent optional.
    QVariant defaultValue;
    std::optional<SettingRange> loadRange;  // applied to a stored value, never to the default
    std::optional<SettingRange> writeRange; // applied to the value written; the store keeps its own
    // For a setting whose stored form changed over time: reads it (under its key or an older one) in
    // place of the plain read. An invalid result means the default.
    std::function<QVariant(const platform::UserDefaults&, const SettingDeclaration&)> load;
};

// Keeps a declaration for the life of the process and answers it by key. A key declared twice keeps
// its first declaration (a header included by two modules declares the same setting twice).
const SettingDeclaration& declareSetting(SettingDeclaration declaration);
const SettingDeclaration* findDeclaredSetting(const QString& key);

template <typename T>
struct SettingValueTraits;

template <>
struct SettingValueTraits<bool> {
    static constexpr SettingKind kind = SettingKind::Bool;
    static QVariant toVariant(bool value) { return QVariant(value); }
    static bool fromVariant(const QVariant& value) { return value.toBool(); }
};

template <>
struct SettingValueTraits<qint64> {
    static constexpr SettingKind kind = SettingKind::Integer;
    static QVariant toVariant(qint64 value) { return QVariant(value); }
    static qint64 fromVariant(const QVariant& value) { return value.toLongLong(); }
};

template <>
struct SettingValueTraits<double> {
    static constexpr SettingKind kind = SettingKind::Double;
    static QVariant toVariant(double value) { return QVariant(value); }
    static double fromVariant(const QVariant& value) { return value.toDouble(); }
};

template <>
struct SettingValueTraits<QString> {
    static constexpr SettingKind kind = SettingKind::Text;
    static QVariant toVariant(const QString& value) { return QVariant(value); }
    static QString fromVariant(const QVariant& value) { return value.toString(); }
};

template <>
struct SettingValueTraits<std::optional<QString>> {
    static constexpr SettingKind kind = SettingKind::OptionalText;
    static QVariant toVariant(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }
    static std::optional<QString> fromVariant(const QVariant& value)
    {
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
};

template <>
struct SettingValueTraits<std::optional<QByteArray>> {
    static constexpr SettingKind kind = SettingKind::OptionalData;
    static QVariant toVariant(const std::optional<QByteArray>& value) { return value ? QVariant(*value) : QVariant(); }
    static std::optional<QByteArray> fromVariant(const QVariant& value)
    {
        return value.isValid() ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt;
    }
};

template <>
struct SettingValueTraits<QStringList> {
    static constexpr SettingKind kind = SettingKind::TextList;
    static QVariant toVariant(const QStringList& value) { return QVariant(value); }
    static QStringList fromVariant(const QVariant& value) { return value.toStringList(); }
};

template <>
struct SettingValueTraits<QByteArrayList> {
    static constexpr SettingKind kind = SettingKind::DataList;
    static QVariant toVariant(const QByteArrayList& value) { return QVariant::fromValue(value); }
    static QByteArrayList fromVariant(const QVariant& value) { return value.value<QByteArrayList>(); }
};

template <>
struct SettingValueTraits<WebSearchBrowser> {
    static constexpr SettingKind kind = SettingKind::Browser;
    static QVariant toVariant(WebSearchBrowser value) { return QVariant(toString(value)); }
    static WebSearchBrowser fromVariant(const QVariant& value)
    {
        return webSearchBrowserFromString(value.toString()).value_or(WebSearchBrowser::safari);
    }
};

// The typed handle a widget folder declares its settings with, e.g.
//   inline const settings::DeclaredSetting<bool> showIcon{"pomodoroShowIcon", "pomodoro.showIcon", true};
// and reads, writes and follows them through:
//   showIcon.get(store); showIcon.set(store, false); showIcon.onChange(store, this, [this] { ... });
template <typename T>
class DeclaredSetting {
public:
    using Traits = SettingValueTraits<T>;

    DeclaredSetting(const char* name, const char* key, T defaultValue, std::optional<SettingRange> loadRange = {},
                    std::optional<SettingRange> writeRange = {},
                    std::function<QVariant(const platform::UserDefaults&, const SettingDeclaration&)> load = {})
        : m_declaration(&declareSetting(SettingDeclaration{name, QString::fromLatin1(key), Traits::kind,
                                                           Traits::toVariant(defaultValue), loadRange, writeRange,
                                                           std::move(load)}))
    {
    }

    const SettingDeclaration& declaration() const { return *m_declaration; }
    const QString& key() const { return m_declaration->key; }
    const char* name() const { return m_declaration->name; }
    T defaultValue() const { return Traits::fromVariant(m_declaration->defaultValue); }

    T get(const WidgetSettingsStore& store) const { return Traits::fromVariant(store.value(*m_declaration)); }
    void set(WidgetSettingsStore& store, const T& value) const
    {
        store.setValue(*m_declaration, Traits::toVariant(value));
    }
    // Runs `onChange` after each change of the setting's value, for as long as `context` lives.
    QMetaObject::Connection onChange(WidgetSettingsStore& store, const QObject* context,
                                     std::function<void()> onChange) const
    {
        return QObject::connect(&store, &WidgetSettingsStore::settingChanged, context,
                                [key = key(), onChange = std::move(onChange)](const QString& changed) {
                                    if (changed == key)
                                        onChange();
                                });
    }
    // The object bound controls of the configure pages show and edit (its property "value").
    QObject* model(WidgetSettingsStore& store) const { return store.settingModel(*m_declaration); }

private:
    const SettingDeclaration* m_declaration;
};

// The bound controls' view of one declared setting: its value as the property "value", its code name
// as the object name (which the controls take as theirs).
class SettingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    SettingModel(WidgetSettingsStore& store, const SettingDeclaration& declaration);

    QVariant value() const;
    void setValue(const QVariant& value);

signals:
    void valueChanged();

private:
    WidgetSettingsStore& m_store;
    const SettingDeclaration& m_declaration;
};

// A colour kept as three or four double settings (components in 0...1), as one QColor property
// "color" for a colour well, announced when any component changes.
class SettingColorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    SettingColorModel(WidgetSettingsStore& store, const DeclaredSetting<double>& red,
                      const DeclaredSetting<double>& green, const DeclaredSetting<double>& blue,
                      const DeclaredSetting<double>* alpha, QObject* parent);

    QColor color() const;
    // An invalid colour has no components to take: the stored colour stays as it was.
    void setColor(const QColor& color);

signals:
    void colorChanged();

private:
    WidgetSettingsStore& m_store;
    const DeclaredSetting<double>& m_red;
    const DeclaredSetting<double>& m_green;
    const DeclaredSetting<double>& m_blue;
    const DeclaredSetting<double>* m_alpha;
};

} // namespace tessarine::settings
