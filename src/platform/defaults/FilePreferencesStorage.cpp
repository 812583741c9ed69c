#include "platform/defaults/FilePreferencesStorage.h"

#include "platform/files/BoundedFile.h"
#include "platform/log/LogCategories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

// The preferences file.
//
// JSON alone cannot tell 3 from 3.0, bytes from text or a date from text, and cannot hold NaN or the
// infinities, so every value is an object with exactly one member whose name is the value's kind:
//
//   {"bool": true}                     a bool
//   {"int": "-42"}                     a 64-bit integer, as decimal text: JSON readers keep numbers as
//                                      doubles and would lose digits past 2^53
//   {"double": 1.5}                    a double; "nan", "inf", "-inf" and "-0" as text, because JSON
//                                      has no form for the first three and readers drop the sign of -0
//   {"string": "text"}                 text
//   {"data": "3q2+7w=="}               bytes, as padded standard Base64
//   {"date": "2026-01-31T08:00:00.250Z"}  an instant, ISO 8601 in UTC with milliseconds
//   {"array": [ <value>, ... ]}        a list of tagged values
//   {"dict": { "key": <value>, ... }}  a map of tagged values
//
// The file itself:
//
//   {"format": "vantorel.Tessarine.preferences", "version": 1, "values": { "<key>": <value>, ... }}
//
// A file that is not JSON, or not of this shape, is unreadable and moved aside. Members beside these
// three, which a newer version may add, are written back as they were, and a newer version's marker
// stays: a save never makes the file claim an older form than the one it holds. A single entry that
// does not decode (a kind from a newer build, a hand edit gone wrong) is skipped on load but written
// back unchanged on save. When the program stores a new value under that key, the entry as it stood
// moves to "<key>.unreadable" (a free numbered name when that one is taken), so the write never
// destroys what this build could not read.

namespace tessarine::platform {

namespace {

constexpr auto kFormat = "vantorel.Tessarine.preferences";
constexpr int kVersion = 1;

QString isoMilliseconds(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

QJsonValue encodeDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0");
    return value;
}

std::optional<double> decodeDouble(const QJsonValue& json)
{
    if (json.isDouble())
        return json.toDouble();
    const QString text = json.toString();
    if (text == QLatin1String("nan"))
        return std::nan("");
    if (text == QLatin1String("inf"))
        return HUGE_VAL;
    if (text == QLatin1String("-inf"))
        return -HUGE_VAL;
    if (text == QLatin1String("-0"))
        return -0.0;
    return std::nullopt;
}

bool syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

FilePreferencesStorage::FilePreferencesStorage(QString filePath) : m_filePath(std::move(filePath))
{
}

QJsonValue FilePreferencesStorage::encodeValue(const QVariant& value)
{
    QJsonObject tagged;
    switch (value.typeId()) {
    case QMetaType::Bool:
        tagged.insert(QStringLiteral("bool"), value.toBool());
        break;
    case QMetaType::LongLong:
        tagged.insert(QStringLiteral("int"), QString::number(value.toLongLong()));
        break;
    case QMetaType::Double:
        tagged.insert(QStringLiteral("double"), encodeDouble(value.toDouble()));
        break;
    case QMetaType::QString:
        tagged.insert(QStringLiteral("string"), value.toString());
        break;
    case QMetaType::QByteArray:
        tagged.insert(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    case QMetaType::QDateTime:
        tagged.insert(QStringLiteral("date"), isoMilliseconds(value.toDateTime()));
        break;
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant& item : value.toList())
            items.append(encodeValue(item));
        tagged.insert(QStringLiteral("array"), items);
        break;
    }
    case QMetaType::QVariantMap: {
        QJsonObject members;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members.insert(it.key(), encodeValue(it.value()));
        tagged.insert(QStringLiteral("dict"), members);
        break;
    }
    default:
        // UserDefaults only stores the kinds above; anything else is a programming error upstream.
        return QJsonValue::Null;
    }
    return tagged;
}

QVariant FilePreferencesStorage::decodeValue(const QJsonValue& json)
{
    const QJsonObject tagged = json.toObject();
    if (tagged.size() != 1)
        return {};
    const QString kind = tagged.constBegin().key();
    const QJsonValue inner = tagged.constBegin().value();

    if (kind == QLatin1String("bool") && inner.isBool())
        return inner.toBool();
    if (kind == QLatin1String("int") && inner.isString()) {
        bool ok = false;
        const qint64 number = inner.toString().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (kind == QLatin1String("double")) {
        const auto number = decodeDouble(inner);
        return number ? QVariant(*number) : QVariant();
    }
    if (kind == QLatin1String("string") && inner.isString())
        return inner.toString();
    if (kind == QLatin1String("data") && inner.isString()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(inner.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QVariant(*decoded) : QVariant();
    }
    if (kind == QLatin1String("date") && inner.isString()) {
        const QDateTime date = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (kind == QLatin1String("array") && inner.isArray()) {
        QVariantList items;
        for (const QJsonValue& element : inner.toArray()) {
            QVariant item = decodeValue(element);
            if (!item.isValid())
                return {};
            items.append(std::move(item));
        }
        return items;
    }
    if (kind == QLatin1String("dict") && inner.isObject()) {
        QVariantMap members;
        const QJsonObject object = inner.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            QVariant member = decodeValue(it.value());
            if (!member.isValid())
                return {};
            members.insert(it.key(), std::move(member));
        }
        return members;
    }
    return {};
}

void FilePreferencesStorage::keepUndecodableAside(const QVariantMap& values)
{
    const QStringList keys = m_undecodable.keys();
    for (const QString& key : keys) {
        if (!values.contains(key))
            continue;
        QString asideKey = key + QStringLiteral(".unreadable");
        for (int n = 2; values.contains(asideKey) || m_undecodable.contains(asideKey); ++n)
            asideKey = key + QStringLiteral(".unreadable.") + QString::number(n);
        m_undecodable.insert(asideKey, m_undecodable.take(key));
        qCWarning(lcPreferences) << "Preference" << key
                                 << "could not be read and is replaced; its stored entry is kept under" << asideKey;
    }
}

QVariantMap FilePreferencesStorage::load()
{
    m_undecodable = {};
    m_unknownMembers = {};
    m_newerVersion = QJsonValue::Undefined;
    m_movedAsidePath.clear();
    m_movedAsideReason.clear();
    m_keepOffFile = false;

    // Opening a FIFO put here would wait for a writer for ever, and a link to /dev/zero would never end:
    // the start would hang before the strip shows. Such a file is kept aside like any unreadable one.
    QJsonParseError parseError{};
    QJsonDocument document;
    {
        const auto bytes = readRegularFile(m_filePath, kMaxFileBytes);
        if (!bytes && bytes.error() == FileReadError::Missing)
            return {};
        if (!bytes) {
            moveAside(QStringLiteral("cannot be read (") + describeFileReadError(bytes.error()) + u')',
                      bytes.error() == FileReadError::NotRegularFile);
            return {};
        }
        // The file's bytes go before the values are decoded, so the two never take memory together.
        document = QJsonDocument::fromJson(*bytes, &parseError);
    }
    if (parseError.error != QJsonParseError::NoError) {
        moveAside(QStringLiteral("is not JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset));
        return {};
    }
    const QJsonObject root = document.object();
    const QJsonValue values = root.value(QStringLiteral("values"));
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)
        || !values.isObject()) {
        moveAside(QStringLiteral("is not a preferences file"));
        return {};
    }

    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (it.key() != QLatin1String("format") && it.key() != QLatin1String("version")
            && it.key() != QLatin1String("values"))
            m_unknownMembers.insert(it.key(), it.value());
    }
    // A marker above this build's, or one it cannot compare (text, say), is not this build's to lower.
    const QJsonValue version = root.value(QStringLiteral("version"));
    if ((version.isDouble() && version.toDouble() > kVersion) || version.isString() || version.isObject()
        || version.isArray()) {
        m_newerVersion = version;
        qCWarning(lcPreferences).noquote()
            << "The preferences file" << m_filePath << "was written by another version of Tessarine (version"
            << QJsonDocument(QJsonArray{version}).toJson(QJsonDocument::Compact).mid(1).chopped(1)
            << "); what this one does not know is kept in it as it is";
    }

    QVariantMap result;
    const QJsonObject entries = values.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QVariant value = decodeValue(it.value());
        if (value.isValid()) {
            result.insert(it.key(), std::move(value));
        } else {
            qCWarning(lcPreferences) << "Preference" << it.key()
                                     << "could not be read; it is kept in the file, and under"
                                     << it.key() + QStringLiteral(".unreadable") << "once the key is written";
            m_undecodable.insert(it.key(), it.value());
        }
    }
    return result;
}

bool FilePreferencesStorage::save(const QVariantMap& values)
{
    m_lastSaveError.clear();
    const auto fail = [this](const QString& reason) {
        m_lastSaveError = reason;
        qCWarning(lcPreferences).noquote() << "Cannot save the preferences to" << m_filePath << ":" << reason;
        return false;
    };
    if (m_keepOffFile)
        return fail(QStringLiteral("the unreadable file there could not be kept aside"));
    keepUndecodableAside(values);
    QJsonObject entries = m_undecodable;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QJsonValue encoded = encodeValue(it.value());
        if (encoded.isNull()) {
            qCWarning(lcPreferences) << "Preference" << it.key() << "has a kind that cannot be stored";
            continue;
        }
        entries.insert(it.key(), encoded);
    }
    QJsonObject root = m_unknownMembers;
    root.insert(QStringLiteral("format"), QLatin1String(kFormat));
    root.insert(QStringLiteral("version"), m_newerVersion.isUndefined() ? QJsonValue(kVersion) : m_newerVersion);
    root.insert(QStringLiteral("values"), entries);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("they have grown to %1 MB, more than the %2 MB a preferences file may hold")
                        .arg(bytes.size() >> 20)
                        .arg(kMaxFileBytes >> 20));

    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            return fail(QStringLiteral("the folder %1 cannot be made").arg(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The temporary file is renamed over the old one only after its bytes are on disk, so a crash
    // at any point leaves a complete file. A link is followed to its target, which is replaced there.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QString reason;
    errno = 0;
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (file.write(bytes) != bytes.size() || !file.flush())
        reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    else if (::fsync(file.handle()) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (!reason.isEmpty()) {
        file.cancelWriting();
        file.commit();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    syncDirectory(QFileInfo(QFileInfo(m_filePath).isSymLink() ? QFileInfo(m_filePath).symLinkTarget() : m_filePath)
                      .absolutePath());
    return true;
}

QString FilePreferencesStorage::loadNotice() const
{
    if (m_keepOffFile)
        return QStringLiteral("Your preferences file %1 and could not be kept aside; Tessarine started with its "
                              "defaults and saves nothing until the file is moved away.")
            .arg(m_movedAsideReason);
    if (m_movedAsidePath.isEmpty())
        return {};
    return QStringLiteral("Your preferences file %1; it was kept as %2 and Tessarine started with its defaults.")
        .arg(m_movedAsideReason, m_movedAsidePath);
}

void FilePreferencesStorage::moveAside(const QString& reason, bool notRegularFile)
{
    m_movedAsideReason = reason;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_filePath + QStringLiteral(".unreadable-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (QFile::rename(m_filePath, target)) {
        m_movedAsidePath = target;
        qCWarning(lcPreferences).noquote() << "The preferences file" << m_filePath << reason << "; it was kept as"
                                           << target << "and the defaults are used";
    } else {
        // Not renamed: the next save would overwrite it, so a copy is made now, and without one the
        // file is never written over. A copy of a FIFO or a device would block or never end.
        if (!notRegularFile && QFile::copy(m_filePath, target))
            m_movedAsidePath = target;
        else
            m_keepOffFile = true;
        qCWarning(lcPreferences).noquote() << "The preferences file" << m_filePath << reason << "; a copy was kept as"
                                           << (m_movedAsidePath.isEmpty() ? QStringLiteral("(none)") : target);
    }
}

} // namespace tessarine::platform
