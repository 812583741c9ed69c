#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;
class QTimer;

namespace tessarine::platform {

// Where a UserDefaults keeps its values between runs. The file backend writes one JSON file; the
// in-memory backend (tests) keeps nothing.
class PreferencesStorage {
public:
    virtual ~PreferencesStorage() = default;
    // Loads every stored value. Values keep their kind: bool, qint64, double, QString, QByteArray,
    // QDateTime, QVariantList, QVariantMap.
    virtual QVariantMap load() = 0;
    // Persists the whole map. Returns false (and logs) when it could not be written. Called on a
    // writer thread, never on two threads at once.
    virtual bool save(const QVariantMap& values) = 0;
    // Why the last save failed, in one line for the user; empty when it did not.
    virtual QString lastSaveError() const { return {}; }
    // What the user must know about the load (a stored file that could not be read and was kept aside),
    // in one line; empty when nothing.
    virtual QString loadNotice() const { return {}; }
};

// The typed preferences store. Values keep their kind; reading a value as another kind converts the
// way the desktop preferences of the original platform did (see the table in the cpp file), and a
// value that cannot be read as the asked kind gives the caller's default.
//
// Every set is visible at once to readers. The disk write is coalesced to the end of the current
// event-loop turn and made on a writer thread of its own, so even a large file never holds the main
// thread; changes made while one write runs go into the next. flush() writes on the calling thread
// (on quit). A write that fails keeps every value in memory, is said once through saveFailed and is
// tried again, at the latest after kRetryMs and at the next flush.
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

    // Writes pending changes now, after a write that is under way. Returns false when the storage failed.
    bool flush();
    // Changes not yet in storage (not yet written, being written, or their write failed).
    bool hasPendingWrite() const;
    // Why writes fail, while they do; empty once one succeeds.
    QString saveError() const { return m_saveError; }
    // The storage's word on what it found at load, for the user; empty when all was well.
    QString loadNotice() const { return m_storage ? m_storage->loadNotice() : QString(); }
    static constexpr int kRetryMs = 10000;
    // How long after a failed write the next try comes (kRetryMs unless a test shortens it).
    void setRetryInterval(int milliseconds) { m_retryMs = milliseconds; }

signals:
    // Emitted after a key's value was set or removed (also when set to an equal value; removing a key
    // that is not there emits nothing).
    void valueChanged(const QString& key);
    // A write failed after the last one succeeded: said once per run of failures, with the reason.
    void saveFailed(const QString& reason);
    // A write succeeded after failures.
    void saveRecovered();

private:
    void store(const QString& key, QVariant value);
    void scheduleWrite();
    void hookQuit();
    // Hands the values as they are now to the writer thread, unless a write runs or failed writes
    // wait for their retry (`retrying` is the retry itself).
    void startWrite(bool retrying = false);
    // Saves `values`, which hold every change up to `serial`, unless a later state was saved already.
    bool saveSnapshot(const QVariantMap& values, quint64 serial, QString* error);
    void noteWrite(bool saved, const QString& error);

    std::unique_ptr<PreferencesStorage> m_storage;
    // Held while the storage saves, on the writer or on the main thread.
    std::mutex m_saving;
    std::unique_ptr<QThreadPool> m_writer;
    QVariantMap m_values;
    // Counts changes; the storage holds every change up to m_savedSerial.
    quint64 m_changeSerial = 0;
    std::atomic<quint64> m_savedSerial{0};
    bool m_writing = false;
    bool m_writeScheduled = false;
    bool m_quitHooked = false;
    QString m_saveError;
    QTimer* m_retry = nullptr;
    int m_retryMs = kRetryMs;
};

} // namespace tessarine::platform
