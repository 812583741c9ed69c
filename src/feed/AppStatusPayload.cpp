/*
 * Turns the status document's JSON into optional blocks and back. Reading goes from the root to a
 * block to its fields, and the first member of a wrong kind ends it with an error text, so no
 * partly filled payload is returned. Unknown members are ignored on reading and therefore missing
 * from what is written. The status manager caches the written form and reads it back at
 * construction, so both directions must keep the same member names.
 */
#include "feed/AppStatusPayload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace tessarine::feed {

namespace {

// Absent and null read as none; any other kind than a string is an error.
bool readString(const QJsonObject& object, const char* key, std::optional<QString>& out, QString& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        error = QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key));
        return false;
    }
    out = value.toString();
    return true;
}

// True with `out` still unset means the member is absent, so callers check the result first and
// `out` second.
bool readObject(const QJsonObject& object, const char* key, std::optional<QJsonObject>& out, QString& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject()) {
        error = QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key));
        return false;
    }
    out = value.toObject();
    return true;
}

void writeString(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    // An empty text is still written, which keeps it distinct from an absent one after a reload.
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

std::expected<AppStatusPayload, QString> AppStatusPayload::fromJson(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("the document is not valid JSON (%1)").arg(parseError.errorString()));
    // Valid JSON can still be an array, such as [], and has no members to read.
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the document is not a JSON object"));

    const QJsonObject root = document.object();
    AppStatusPayload payload;
    QString error;

    std::optional<QJsonObject> release;
    if (!readObject(root, "release", release, error))
        return std::unexpected(error);
    // An empty object still makes a block: {"release":{}} gives a release without a version, not a
    // missing release.
    if (release) {
        ReleaseBlock block;
        if (!readString(*release, "latestVersion", block.latestVersion, error))
            return std::unexpected(error);
        payload.release = block;
    }

    std::optional<QJsonObject> news;
    if (!readObject(root, "news", news, error))
        return std::unexpected(error);
    if (news) {
        NewsBlock block;
        // The || stops at the first failure, so with a number under both "title" and "url" the
        // error names "title".
        if (!readString(*news, "title", block.title, error) || !readString(*news, "message", block.message, error)
            || !readString(*news, "url", block.url, error))
            return std::unexpected(error);
        payload.news = block;
    }
    return payload;
}

QByteArray AppStatusPayload::toJson() const
{
    QJsonObject root;
    if (release) {
        QJsonObject block;
        writeString(block, "latestVersion", release->latestVersion);
        root.insert(QLatin1String("release"), block);
    }
    if (news) {
        QJsonObject block;
        writeString(block, "title", news->title);
        writeString(block, "message", news->message);
        writeString(block, "url", news->url);
        root.insert(QLatin1String("news"), block);
    }
    // With neither block set this gives {}, which fromJson accepts as an empty payload.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace tessarine::feed
