#include "settings/WidgetSettingsStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

// The JSON lists of the settings widget folders declare, and the credentials kept in the secret store.

namespace tessarine::settings {

namespace {

Q_LOGGING_CATEGORY(lcSettingsStore, "tessarine.settings", QtInfoMsg)

using Status = platform::SecretStore::Status;

// A JSON array whose every element is a string, else none.
std::optional<QStringList> decodeStringArray(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

// Padded standard Base64 only; one bad element makes the whole list unreadable.
std::optional<QByteArrayList> decodeDataArray(const QByteArray& json)
{
    const std::optional<QStringList> texts = decodeStringArray(json);
    if (!texts)
        return std::nullopt;
    QByteArrayList result;
    for (const QString& text : *texts) {
        const QByteArray encoded = text.toLatin1();
        if (encoded.size() % 4 != 0 || QString::fromLatin1(encoded) != text)
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding
                                                                   | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        result.append(*decoded);
    }
    return result;
}

bool stored(Status status)
{
    return status == Status::Ok || status == Status::NotFound;
}

} // namespace

// ---- Lists --------------------------------------------------------------------------------------

QVariant WidgetSettingsStore::loadList(const SettingSpec& spec, bool* decoded)
{
    const bool isText = spec.kind == SettingKind::TextList;
    const QVariant empty = isText ? QVariant(QStringList()) : QVariant::fromValue(QByteArrayList());
    if (decoded)
        *decoded = false;
    if (!m_defaults.contains(spec.key))
        return empty;
    const std::optional<QByteArray> json = m_defaults.data(spec.key);
    QVariant value;
    if (json) {
        if (isText) {
            if (auto list = decodeStringArray(*json))
                value = QVariant(*list);
        } else if (auto list = decodeDataArray(*json)) {
            value = QVariant::fromValue(*list);
        }
    }
    if (!value.isValid()) {
        // Kept until the first write, which first copies it aside (see writeList).
        m_unreadable.markUnreadable(spec.key);
        return empty;
    }
    if (decoded)
        *decoded = true;
    return value;
}

void WidgetSettingsStore::writeList(const SettingSpec& spec, const QVariant& value)
{
    m_unreadable.keepAsideBeforeWrite(spec.key);
    QJsonArray array;
    if (spec.kind == SettingKind::TextList) {
        for (const QString& text : value.toStringList())
            array.append(text);
    } else {
        for (const QByteArray& bytes : value.value<QByteArrayList>())
            array.append(QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding)));
    }
    m_defaults.setData(spec.key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// ---- Credentials --------------------------------------------------------------------------------

void WidgetSettingsStore::loadSecretLater(const SettingSpec& spec)
{
    const std::optional<QString> plain = m_defaults.string(spec.key);
    m_values[indexOf(spec.id)] = QVariant(plain.value_or(QString()));
    m_secretsPending.insert(static_cast<int>(spec.id));
    m_secrets.readLater(spec.key, this, [this, setting = spec.id](std::optional<QString> value, Status status) {
        secretArrived(setting, value, status);
    });
}

void WidgetSettingsStore::secretArrived(Setting setting, const std::optional<QString>& value, Status status)
{
    if (!m_secretsPending.contains(static_cast<int>(setting)))
        return;
    // Unanswered (a keyring that has just started can be slow): what is shown and a plain copy stay
    // as they are, and the read stays open for an answer that comes late.
    if (status == Status::Unavailable) {
        setSecretStorageAvailable(m_secrets.isAvailable());
        return;
    }
    m_secretsPending.remove(static_cast<int>(setting));
    const SettingSpec& spec = settingSpec(setting);
    QString arrived = value.value_or(QString());
    // A value left in the preferences by an earlier version moves to the secret store; when that
    // cannot be done now, it stays where it is (nothing lost) and moves at a later start.
    if (const std::optional<QString> plain = m_defaults.string(spec.key)) {
        // An empty plain value carries nothing to move and never clears the stored credential.
        if (plain->isEmpty()) {
            m_defaults.remove(spec.key);
        } else {
            arrived = *plain;
            const QString key = spec.key;
            m_secrets.writeLater(key, *plain, this, [this, key, moved = *plain](Status status) {
                if (!stored(status)) {
                    qCWarning(lcSettingsStore) << "Could not move" << key << "to the secret store; left in place";
                } else if (m_defaults.string(key) == moved) {
                    m_defaults.remove(key);
                }
                noteSecretStoreState();
            });
        }
    }
    setSecretStorageAvailable(m_secrets.isAvailable());
    QVariant& slot = m_values[indexOf(setting)];
    if (slot.toString() == arrived)
        return;
    slot = QVariant(arrived);
    emitChanged(setting);
    emit credentialArrived(spec.key);
}

void WidgetSettingsStore::writeSecret(const SettingSpec& spec)
{
    // A superseded plain copy must not outlive the assignment.
    if (m_defaults.contains(spec.key))
        m_defaults.remove(spec.key);
    const int id = static_cast<int>(spec.id);
    // One write per credential at a time: values set while one is out go in a single write after it.
    if (m_secretWritesOut.contains(id)) {
        m_secretWritesQueued.insert(id);
        return;
    }
    startSecretWrite(spec.id);
}

void WidgetSettingsStore::startSecretWrite(Setting setting)
{
    const SettingSpec& spec = settingSpec(setting);
    const int id = static_cast<int>(setting);
    const QString value = textAt(setting);
    m_secretWritesOut.insert(id);
    m_secrets.writeLater(spec.key, value.isEmpty() ? std::nullopt : std::optional<QString>(value), this,
                         [this, setting, id](Status status) {
                             m_secretWritesOut.remove(id);
                             if (!stored(status))
                                 qCWarning(lcSettingsStore) << "Could not store" << settingSpec(setting).key
                                                            << "in the secret store; kept for this run only";
                             noteSecretStoreState();
                             if (m_secretWritesQueued.remove(id))
                                 startSecretWrite(setting);
                         });
}

void WidgetSettingsStore::noteSecretStoreState()
{
    const platform::SecretStore::Problem problem = m_secrets.problem();
    const bool available = problem == platform::SecretStore::Problem::None;
    if (m_secretStorageAvailable == available && m_secretStorageProblem == problem)
        return;
    m_secretStorageAvailable = available;
    m_secretStorageProblem = problem;
    emit secretStorageAvailableChanged();
}

QString WidgetSettingsStore::secretStorageNotice(const QString& what) const
{
    return platform::secretStoreProblemText(m_secretStorageProblem, what);
}

void WidgetSettingsStore::setSecretStorageAvailable(bool available)
{
    if (!available && m_secrets.problem() == platform::SecretStore::Problem::None) {
        // The store could not be reached although it reports nothing specific.
        if (m_secretStorageAvailable == available)
            return;
        m_secretStorageAvailable = false;
        m_secretStorageProblem = platform::SecretStore::Problem::NoService;
        emit secretStorageAvailableChanged();
        return;
    }
    noteSecretStoreState();
}

bool WidgetSettingsStore::afterSetServices(Setting /*setting*/, bool /*changed*/)
{
    // The credentials left here are written like any text setting, through the secret store.
    return false;
}

} // namespace tessarine::settings
