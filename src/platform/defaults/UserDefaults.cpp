#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/instance/ProcessLifetime.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

// Reading a value as another kind, the way the original platform's preferences did:
//
//   read as    | stored bool | stored integer / double         | stored string                       | other kind
//   -----------+-------------+----------------------------------+-------------------------------------+-----------
//   bool       | itself      | non-zero is true                 | true when, after spaces, a sign and  | default
//              |             |                                  | leading zeros, it starts with Y, y,  |
//              |             |                                  | T, t or a digit 1-9                  |
//   integer    | 0 / 1       | the number; a double truncated   | the leading integer ("12abc" = 12,   | default
//              |             | (NaN = 0, clamped to 64 bits)    | "abc" = 0), clamped to 64 bits       |
//   double     | 0 / 1       | the number                       | the leading decimal number, else 0   | default
//   string     | "1" / "0"   | decimal text (12, 1.5)           | itself                               | none
//
// Data, dates, arrays and dictionaries are read only as their own kind. `object` returns the stored
// value unconverted, for callers that check the kind themselves.
//
// Main thread only, like every model of the program.

namespace tessarine::platform {

namespace {

bool isSpace(QChar c)
{
    return c.isSpace();
}

// The position after leading white space and, when present, one sign.
qsizetype skipSpaceAndSign(const QString& text, bool* negative = nullptr)
{
    qsizetype i = 0;
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    if (negative)
        *negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        if (negative)
            *negative = text.at(i) == u'-';
        ++i;
    }
    return i;
}

bool boolFromText(const QString& text)
{
    qsizetype i = skipSpaceAndSign(text);
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ASCII copy of the text from `from` on; non-ASCII characters end every number anyway.
std::string asciiTail(const QString& text, qsizetype from)
{
    std::string out;
    for (qsizetype i = from; i < text.size() && text.at(i).unicode() < 128; ++i)
        out.push_back(char(text.at(i).unicode()));
    return out;
}

qint64 integerFromText(const QString& text)
{
    bool negative = false;
    const std::string digits = asciiTail(text, skipSpaceAndSign(text, &negative));
    // Parsing the sign with the digits keeps INT64_MIN reachable.
    const std::string signedDigits = (negative ? "-" : "") + digits;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (error != std::errc())
        return 0;
    return value;
}

double doubleFromText(const QString& text)
{
    bool negative = false;
    const std::string tail = asciiTail(text, skipSpaceAndSign(text, &negative));
    // Only digits and a point start a number: "inf" and "nan" stay text.
    if (tail.empty() || !(std::isdigit(static_cast<unsigned char>(tail[0])) || tail[0] == '.'))
        return 0;
    double value = 0;
    const auto [end, error] =
        std::from_chars(tail.data(), tail.data() + tail.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of range is either too large (infinite) or too small (zero); the exponent's sign says which.
        const auto exponent = tail.find_first_of("eE");
        const bool tiny = exponent != std::string::npos && exponent + 1 < tail.size() && tail[exponent + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

qint64 integerFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

QString textFromDouble(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Turns any supported value into one of the stored kinds: bool, qint64, double, QString, QByteArray,
// valid QDateTime, QVariantList, QVariantMap.
std::optional<QVariant> normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return QVariant(value.toString());
    case QMetaType::QByteArray:
        return QVariant(value.toByteArray());
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return std::nullopt;
        return QVariant(value.toDateTime());
    case QMetaType::QStringList: {
        QVariantList items;
        for (const QString& item : value.toStringList())
            items.append(item);
        return QVariant(items);
    }
    case QMetaType::QVariantList: {
        QVariantList items;
        for (const QVariant& item : value.toList()) {
            auto converted = normalised(item);
            if (!converted)
                return std::nullopt;
            items.append(*converted);
        }
        return QVariant(items);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap members;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            auto converted = normalised(it.value());
            if (!converted)
                return std::nullopt;
            members.insert(it.key(), *converted);
        }
        return QVariant(members);
    }
    default:
        return std::nullopt;
    }
}

// Equal in kind as well as value: QVariant alone calls 1 and 1.0 equal.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!sameValue(la.at(i), lb.at(i)))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.cbegin(), jt = mb.cbegin(); it != ma.cend(); ++it, ++jt)
            if (it.key() != jt.key() || !sameValue(it.value(), jt.value()))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y ? std::signbit(x) == std::signbit(y) : (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

} // namespace

UserDefaults::UserDefaults(std::unique_ptr<PreferencesStorage> storage, QObject* parent)
    : QObject(parent), m_storage(std::move(storage))
{
    if (m_storage) {
        m_values = m_storage->load();
        m_writer = std::make_unique<QThreadPool>();
        m_writer->setMaxThreadCount(1);
        m_writer->setObjectName(QStringLiteral("preferences writer"));
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] { startWrite(true); });
    }
    hookQuit();
}

void UserDefaults::hookQuit()
{
    // A store made before the application object (start-up migration) hooks in at its first write.
    auto* app = QCoreApplication::instance();
    if (m_quitHooked || !app)
        return;
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    m_quitHooked = true;
}

UserDefaults::~UserDefaults()
{
    flush();
}

UserDefaults& UserDefaults::shared()
{
    // The category is made first so it is destroyed last: the final flush at exit may still log.
    lcPreferences();
    static UserDefaults instance(std::make_unique<FilePreferencesStorage>(AppPaths::preferencesFile()));
    return instance;
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(QObject* parent)
{
    return std::make_unique<UserDefaults>(nullptr, parent);
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QStringList UserDefaults::allKeys() const
{
    return m_values.keys();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    return m_values;
}

QVariant UserDefaults::object(const QString& key) const
{
    return m_values.value(key);
}

bool UserDefaults::boolValue(const QString& key, bool defaultValue) const
{
    const QVariant value = m_values.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return boolFromText(value.toString());
    default:
        return defaultValue;
    }
}

qint64 UserDefaults::integer(const QString& key, qint64 defaultValue) const
{
    const QVariant value = m_values.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return integerFromDouble(value.toDouble());
    case QMetaType::QString:
        return integerFromText(value.toString());
    default:
        return defaultValue;
    }
}

double UserDefaults::doubleValue(const QString& key, double defaultValue) const
{
    const QVariant value = m_values.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return doubleFromText(value.toString());
    default:
        return defaultValue;
    }
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = m_values.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return textFromDouble(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    default:
        return std::nullopt;
    }
}

QString UserDefaults::string(const QString& key, const QString& defaultValue) const
{
    return string(key).value_or(defaultValue);
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value.toList();
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const auto items = array(key);
    if (!items)
        return std::nullopt;
    QStringList strings;
    strings.reserve(items->size());
    for (const QVariant& item : *items) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

void UserDefaults::setBool(const QString& key, bool value)
{
    store(key, QVariant(value));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    store(key, QVariant(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    store(key, QVariant(value));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, QVariant(value));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    store(key, QVariant(value));
}

void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    // An invalid date has no stored form; like a nil date it removes the key.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    store(key, QVariant(value));
}

void UserDefaults::setArray(const QString& key, const QVariantList& value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setStringArray(const QString& key, const QStringList& value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setDictionary(const QString& key, const QVariantMap& value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    auto converted = normalised(value);
    if (!converted) {
        qCWarning(lcPreferences) << "Preference" << key << "not stored: a value of kind" << value.metaType().name()
                                 << "cannot be kept";
        return;
    }
    store(key, std::move(*converted));
}

void UserDefaults::remove(const QString& key)
{
    if (m_values.remove(key) == 0)
        return;
    scheduleWrite();
    emit valueChanged(key);
}

void UserDefaults::store(const QString& key, QVariant value)
{
    auto existing = m_values.constFind(key);
    const bool changed = existing == m_values.cend() || !sameValue(*existing, value);
    if (changed) {
        m_values.insert(key, std::move(value));
        scheduleWrite();
    }
    emit valueChanged(key);
}

void UserDefaults::scheduleWrite()
{
    if (!m_storage)
        return;
    hookQuit();
    ++m_changeSerial;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    // Many sets in one turn of the event loop (a slider drag, a clamp that writes twice) become one
    // write of the file.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_writeScheduled = false;
            startWrite();
        },
        Qt::QueuedConnection);
}

bool UserDefaults::hasPendingWrite() const
{
    return m_storage && m_savedSerial.load() != m_changeSerial;
}

void UserDefaults::startWrite(bool retrying)
{
    if (m_writing || !hasPendingWrite())
        return;
    // While writes fail (a full disk), each change does not try again at once: the retry does.
    if (!retrying && m_retry->isActive())
        return;
    m_writing = true;
    const quint64 serial = m_changeSerial;
    // The map and its values are shared, not copied: a set made while the write runs detaches its own.
    m_writer->start([this, serial, values = m_values] {
        QString error;
        const bool saved = saveSnapshot(values, serial, &error);
        QMetaObject::invokeMethod(
            this,
            [this, saved, error] {
                m_writing = false;
                noteWrite(saved, error);
                if (saved)
                    startWrite();
            },
            Qt::QueuedConnection);
    });
}

bool UserDefaults::saveSnapshot(const QVariantMap& values, quint64 serial, QString* error)
{
    // A quit that comes while the file is written lets the write end, however large the file.
    const QuitWatchdogHold hold;
    const std::lock_guard lock(m_saving);
    if (m_savedSerial.load() >= serial)
        return true;
    if (!m_storage->save(values)) {
        *error = m_storage->lastSaveError();
        if (error->isEmpty())
            *error = QStringLiteral("the preferences file could not be written");
        return false;
    }
    m_savedSerial.store(serial);
    return true;
}

void UserDefaults::noteWrite(bool saved, const QString& error)
{
    if (saved || !hasPendingWrite()) {
        if (m_saveError.isEmpty())
            return;
        m_saveError.clear();
        m_retry->stop();
        qCInfo(lcPreferences) << "The preferences are saved again";
        emit saveRecovered();
        return;
    }
    // A store made before the application object has no event loop to retry in; its next change or
    // flush tries again.
    if (QCoreApplication::instance())
        m_retry->start(m_retryMs);
    const bool first = m_saveError.isEmpty();
    m_saveError = error;
    if (first) {
        qCWarning(lcPreferences).noquote()
            << "The preferences could not be saved:" << error << "; they are kept in memory and written again";
        emit saveFailed(error);
    }
}

bool UserDefaults::flush()
{
    if (!m_storage)
        return true;
    // Held from before the write under way ends until the last change is written, so a quit cannot
    // end the process between the two.
    const QuitWatchdogHold hold;
    // A write under way ends first; it may already hold everything.
    m_writer->waitForDone();
    if (!hasPendingWrite())
        return true;
    QString error;
    const bool saved = saveSnapshot(m_values, m_changeSerial, &error);
    noteWrite(saved, error);
    return saved;
}

} // namespace tessarine::platform

#include "moc_UserDefaults.cpp"
