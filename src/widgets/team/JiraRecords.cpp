/*
 * Turns Jira REST reply bodies into value records and builds the JSON request bodies. Each decoder
 * parses the body to a root object and then reads fields through small helpers that give either a
 * value or a JiraDecodingError. The first error tested is handed up unchanged and ends the decode,
 * so a caller gets a complete record or none. The optional helpers nest two answers: the outer
 * expected says whether the field was well formed, the inner optional whether it was there. The
 * error-body reader differs, turning any decoding error into an empty result.
 */
#include "widgets/team/JiraRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tessarine::widgets::team {

namespace {

using Fail = std::unexpected<JiraDecodingError>;

// Gives a bare std::unexpected rather than a JiraDecoded, so the same call can end functions of
// different result types: it converts to std::expected<T, JiraDecodingError> for whatever T the
// caller returns.
Fail fail(const QString& detail)
{
    return Fail(JiraDecodingError{detail});
}

JiraDecoded<QJsonObject> objectBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The syntax check comes before the shape check so that the two failures get different
    // details: an empty body stops here, while "[1]" parses and is refused below for not being an
    // object.
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    return document.object();
}

// An optional field: absent or null gives none; present, it must be of the expected kind.
JiraDecoded<std::optional<QString>> optionalText(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    // QJsonObject::value gives Undefined for an absent name and Null for an explicit null; both
    // have to be tested to treat them alike.
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return fail(QStringLiteral("\"%1\" is not a string").arg(name));
    return std::optional<QString>(value.toString());
}

JiraDecoded<QString> requiredText(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    // One test covers a missing name, null and every other kind, since isString is false for all
    // of them. An empty string passes.
    if (!value.isString())
        return fail(QStringLiteral("\"%1\" is missing or not a string").arg(name));
    return value.toString();
}

JiraDecoded<std::optional<QJsonObject>> optionalObject(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::optional<QJsonObject>();
    if (!value.isObject())
        return fail(QStringLiteral("\"%1\" is not an object").arg(name));
    return std::optional<QJsonObject>(value.toObject());
}

JiraDecoded<std::optional<QJsonArray>> optionalArray(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::optional<QJsonArray>();
    if (!value.isArray())
        return fail(QStringLiteral("\"%1\" is not an array").arg(name));
    return std::optional<QJsonArray>(value.toArray());
}

// A whole number: JSON has one number kind, so 5 and 5.0 count and 5.5 does not.
JiraDecoded<std::optional<qint64>> optionalInteger(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64>();
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return fail(QStringLiteral("\"%1\" is not an integer").arg(name));
    return std::optional<qint64>(static_cast<qint64>(number));
}

// The "key" of an optional status-category object.
JiraDecoded<std::optional<QString>> categoryKey(const QJsonObject& owner)
{
    const auto category = optionalObject(owner, QStringLiteral("statusCategory"));
    if (!category)
        return std::unexpected(category.error());
    if (!*category)
        return std::optional<QString>();
    // The first star opens the expected, the second the optional; both were tested above. A
    // category object without a "key" ends up the same as no category at all.
    return optionalText(**category, QStringLiteral("key"));
}

JiraDecoded<JiraIssueItem> decodeIssue(const QJsonValue& value)
{
    if (!value.isObject())
        return fail(QStringLiteral("an issue is not an object"));
    const QJsonObject issue = value.toObject();
    const auto key = requiredText(issue, QStringLiteral("key"));
    if (!key)
        return std::unexpected(key.error());
    // "fields" is mandatory, so it is tested directly: optionalObject would let an absent or null
    // one through as a valid empty answer.
    if (!issue.value(QStringLiteral("fields")).isObject())
        return fail(QStringLiteral("\"fields\" is missing or not an object"));
    const QJsonObject fields = issue.value(QStringLiteral("fields")).toObject();

    const auto summary = optionalText(fields, QStringLiteral("summary"));
    const auto status = optionalObject(fields, QStringLiteral("status"));
    const auto type = optionalObject(fields, QStringLiteral("issuetype"));
    // The three reads don't depend on each other and are tested afterwards in this order, so with
    // both a bad summary and a bad status the summary's error is the one reported.
    if (!summary)
        return std::unexpected(summary.error());
    if (!status)
        return std::unexpected(status.error());
    if (!type)
        return std::unexpected(type.error());

    JiraIssueItem item;
    item.key = *key;
    // Trimmed before the emptiness test, so a summary of spaces also gets the placeholder.
    item.summary = summary->value_or(QString()).trimmed();
    if (item.summary.isEmpty())
        item.summary = QStringLiteral("(no summary)");
    // Stands only when the status is absent or null. A status object that is there must carry a
    // text name, or the issue, and with it the reply, is refused.
    item.statusName = QStringLiteral("Unknown");
    if (*status) {
        const auto name = requiredText(**status, QStringLiteral("name"));
        if (!name)
            return std::unexpected(name.error());
        const auto category = categoryKey(**status);
        if (!category)
            return std::unexpected(category.error());
        item.statusName = *name;
        item.statusCategoryKey = *category;
    }
    // Unlike the status, a type object may lack its name; issueTypeName then stays empty, just as
    // it does without a type.
    if (*type) {
        const auto typeName = optionalText(**type, QStringLiteral("name"));
        if (!typeName)
            return std::unexpected(typeName.error());
        item.issueTypeName = *typeName;
    }
    return item;
}

JiraDecoded<JiraTransitionDTO> decodeTransition(const QJsonValue& value)
{
    if (!value.isObject())
        return fail(QStringLiteral("a transition is not an object"));
    const QJsonObject object = value.toObject();
    // The id is the one mandatory field, and it must be text: "31" is accepted, the number 31 is
    // not. makeJiraTransitionItem carries it on unchanged.
    const auto id = requiredText(object, QStringLiteral("id"));
    const auto name = optionalText(object, QStringLiteral("name"));
    const auto to = optionalObject(object, QStringLiteral("to"));
    if (!id)
        return std::unexpected(id.error());
    if (!name)
        return std::unexpected(name.error());
    if (!to)
        return std::unexpected(to.error());
    // Starts without a target. A "to" object with none of its fields still yields a Target holding
    // three empty optionals, which differs from having no target.
    JiraTransitionDTO transition{*id, *name, std::nullopt};
    if (*to) {
        const auto targetName = optionalText(**to, QStringLiteral("name"));
        const auto targetId = optionalText(**to, QStringLiteral("id"));
        const auto category = categoryKey(**to);
        if (!targetName)
            return std::unexpected(targetName.error());
        if (!targetId)
            return std::unexpected(targetId.error());
        if (!category)
            return std::unexpected(category.error());
        transition.to = JiraTransitionDTO::Target{*targetName, *targetId, *category};
    }
    return transition;
}

} // namespace

// Hashes the same fields that the defaulted operator== compares, so equal items get equal hashes.
// Each optional goes in as its text plus has_value, because equality tells an absent text from an
// empty one and value_or alone would merge the two. A field hashed here but left out of the
// comparison would break hashed containers.
size_t qHash(const JiraIssueItem& item, size_t seed)
{
    return qHashMulti(seed, item.key, item.summary, item.statusName, item.statusCategoryKey.value_or(QString()),
                      item.statusCategoryKey.has_value(), item.issueTypeName.value_or(QString()),
                      item.issueTypeName.has_value());
}

// Follows the same scheme as the issue hash: the fields of operator==, with the optional category
// split into its text and its presence.
size_t qHash(const JiraTransitionItem& item, size_t seed)
{
    return qHashMulti(seed, item.transitionId, item.transitionName, item.targetStatusName,
                      item.targetStatusCategoryKey.value_or(QString()), item.targetStatusCategoryKey.has_value());
}

JiraDecoded<JiraSearchResult> decodeJiraSearchReply(const QByteArray& body)
{
    const auto object = objectBody(body);
    if (!object)
        return std::unexpected(object.error());
    const auto total = optionalInteger(*object, QStringLiteral("total"));
    const auto issues = optionalArray(*object, QStringLiteral("issues"));
    // Read for its kind only: a number here fails the reply, while a text is accepted and not
    // carried into the result.
    const auto nextPageToken = optionalText(*object, QStringLiteral("nextPageToken"));
    if (!total)
        return std::unexpected(total.error());
    if (!issues)
        return std::unexpected(issues.error());
    if (!nextPageToken)
        return std::unexpected(nextPageToken.error());

    JiraSearchResult result;
    // A missing or null "issues" counts as an empty list. One issue that can't be decoded drops
    // the ones already collected, since the error is returned in place of the result.
    for (const QJsonValue& value : issues->value_or(QJsonArray())) {
        const auto issue = decodeIssue(value);
        if (!issue)
            return std::unexpected(issue.error());
        result.issues.append(*issue);
    }
    // Without a "total" the number of decoded issues stands in, so 25 issues give 25. A total that
    // was sent is kept as it is, even when it differs from the length of the list.
    result.total = total->value_or(result.issues.size());
    return result;
}

JiraDecoded<JiraMyselfDTO> decodeJiraMyself(const QByteArray& body)
{
    const auto object = objectBody(body);
    if (!object)
        return std::unexpected(object.error());
    const auto displayName = optionalText(*object, QStringLiteral("displayName"));
    const auto emailAddress = optionalText(*object, QStringLiteral("emailAddress"));
    if (!displayName)
        return std::unexpected(displayName.error());
    if (!emailAddress)
        return std::unexpected(emailAddress.error());
    // The body "{}" succeeds with both fields empty, so success means the reply was well formed,
    // not that it names a user.
    return JiraMyselfDTO{*displayName, *emailAddress};
}

JiraDecoded<QList<JiraTransitionDTO>> decodeJiraTransitions(const QByteArray& body)
{
    const auto object = objectBody(body);
    if (!object)
        return std::unexpected(object.error());
    // Mandatory, unlike "issues" in the search reply: "{}" is an error here, while an empty array
    // gives an empty list.
    const QJsonValue list = object->value(QStringLiteral("transitions"));
    if (!list.isArray())
        return fail(QStringLiteral("\"transitions\" is missing or not an array"));
    QList<JiraTransitionDTO> transitions;
    for (const QJsonValue& value : list.toArray()) {
        const auto transition = decodeTransition(value);
        if (!transition)
            return std::unexpected(transition.error());
        transitions.append(*transition);
    }
    return transitions;
}

JiraDecoded<QString> decodeJiraTenantInfo(const QByteArray& body)
{
    const auto object = objectBody(body);
    if (!object)
        return std::unexpected(object.error());
    return requiredText(*object, QStringLiteral("cloudId"));
}

std::optional<QString> jiraErrorBodyMessage(const QByteArray& body)
{
    const auto object = objectBody(body);
    if (!object)
        return std::nullopt;
    const auto messages = optionalArray(*object, QStringLiteral("errorMessages"));
    const auto errors = optionalObject(*object, QStringLiteral("errors"));
    if (!messages || !errors)
        return std::nullopt;
    // All entries are checked although only the first can be returned, so a first text followed by
    // a number still gives no message.
    for (const QJsonValue& value : messages->value_or(QJsonArray())) {
        if (!value.isString())
            return std::nullopt;
    }
    // Iterating a QJsonObject yields its values, not its names. They are checked for shape only;
    // their texts are not part of the message.
    for (const QJsonValue& value : errors->value_or(QJsonObject())) {
        if (!value.isArray())
            return std::nullopt;
        for (const QJsonValue& entry : value.toArray()) {
            if (!entry.isString())
                return std::nullopt;
        }
    }
    if (!*messages || (*messages)->isEmpty())
        return std::nullopt;
    // Only the first entry counts: when it is empty there is no message, even if a later entry has
    // text.
    const QString first = (*messages)->first().toString();
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

QByteArray encodeJiraSearchRequest(const QString& jql, qint64 maxResults)
{
    // The "fields" list matches what decodeIssue reads from an issue's "fields" object, so a field
    // newly read there has to be requested here too. Building the body through QJsonObject escapes
    // quotes in the query. maxResults is sent as given, without a range check.
    const QJsonObject body{
        {QStringLiteral("jql"), jql},
        {QStringLiteral("maxResults"), maxResults},
        {QStringLiteral("fields"),
         QJsonArray{QStringLiteral("summary"), QStringLiteral("status"), QStringLiteral("issuetype")}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray encodeJiraTransitionPost(const QString& transitionId)
{
    // The id goes in a nested object: "31" becomes {"transition":{"id":"31"}}.
    const QJsonObject body{{QStringLiteral("transition"), QJsonObject{{QStringLiteral("id"), transitionId}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

JiraTransitionItem makeJiraTransitionItem(const JiraTransitionDTO& transition)
{
    JiraTransitionItem item;
    item.transitionId = transition.id;
    // Set before the transition name, whose fallback below uses it. With a blank name, a target "
    // Done " gives "→ Done", and a blank or missing target gives "Move".
    item.targetStatusName = transition.to ? transition.to->name.value_or(QString()).trimmed() : QString();
    item.targetStatusCategoryKey = transition.to ? transition.to->statusCategoryKey : std::nullopt;
    item.transitionName = transition.name.value_or(QString()).trimmed();
    if (item.transitionName.isEmpty()) {
        item.transitionName =
            item.targetStatusName.isEmpty() ? QStringLiteral("Move") : QStringLiteral("→ ") + item.targetStatusName;
    }
    return item;
}

} // namespace tessarine::widgets::team
