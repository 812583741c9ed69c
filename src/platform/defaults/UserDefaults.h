#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tessarine::platform {

// Where a UserDefaults keeps its values between runs. The file backend writes one JSON file; the
// in-memory backend (tests) keeps nothing.
class PreferencesStorage {
public:
    virtual ~PreferencesStorage() = default;
    // Loads every stored value. Values keep their kind: bool, qint64, double, QString, QByteArray,
    // QDateTime, QVariantList, QVariantMap.
    virtual QVariantMap load() = 0;
    // Persists the whole map. Returns false (and logs) when it could not be written.
    virtual bool save(const QVariantMap& values) = 0;
};

// The typed preferences store. Values keep their kind; reading a value as another kind converts the
// way the desktop preferences of the original platform did (see the table in the cpp file), and a
// value that cannot be read as the asked kind gives the caller's default.
//
// Every set is visible at once to readers; the disk write is coalesced to the end of the current
// event-loop turn and flushed on quit.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // Owns the storage. A null storage keeps values in memory only.
    explicit UserDefaults(std::unique_ptr<PreferencesStorage> storage = nullptr, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The running program's store, backed by the preferences file under AppPaths::configDir().
    static UserDefaults& shared();
    // An in-memory store, for tests and tools.
    static std::unique_ptr<UserDefaults> inMemory(QObject* parent = nullptr);

    bool contains(const QString& key) const;
    QStringList allKeys() const;
    // Every stored value as it is.
    QVariantMap dictionaryRepresentation() const;

    // The stored value of its own kind, or an invalid QVariant when absent.
    QVariant object(const QString& key) const;

    bool boolValue(const QString& key, bool defaultValue = false) const;
    qint64 integer(const QString& key, qint64 defaultValue = 0) const;
    double doubleValue(const QString& key, double defaultValue = 0.0) const;
    std::optional<QString> string(const QString& key) const;
    QString string(const QString& key, const QString& defaultValue) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    // An array whose elements are all strings, else none.
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    void setArray(const QString& key, const QVariantList& value);
    void setStringArray(const QString& key, const QStringList& value);
    void setDictionary(const QString& key, const QVariantMap& value);
    // Stores a value of any supported kind as it is (an int becomes qint64). An invalid QVariant removes.
    void setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes now. Returns false when the storage failed.
    bool flush();
    bool hasPendingWrite() const { return m_dirty; }

signals:
    // Emitted after a key's value was set or removed (also when set to an equal value; removing a key
    // that is not there emits nothing).
    void valueChanged(const QString& key);

private:
    void store(const QString& key, QVariant value);
    void scheduleWrite();
    void hookQuit();

    std::unique_ptr<PreferencesStorage> m_storage;
    QVariantMap m_values;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_quitHooked = false;
};

} // namespace tessarine::platform
