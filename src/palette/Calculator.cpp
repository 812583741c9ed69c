/*
 * Evaluates typed arithmetic and converts lengths, temperatures and masses into texts ready for
 * display. Arithmetic is checked for length and characters and then goes to a recursive descent
 * parser, which has to use up the whole text. Conversions match a form such as "5 km to mi" or "5
 * km", look the words up in one table per kind and calculate through a base unit or kelvin. Input
 * that doesn't fit gives an empty optional or an empty list, not an error.
 */
#include "palette/Calculator.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace tessarine::palette {

namespace {

// Recursive descent over one shared position. Unary minus applies to a whole power (-2^2 is -4), "^"
// is right-associative and no exponent may follow a closing parenthesis.
class ArithmeticParser {
public:
    // Only a reference is kept, so the text must outlive the parser. Spaces have to be gone
    // already, as no rule skips them.
    explicit ArithmeticParser(const QString& text) : m_text(text) {}

    std::optional<double> parseAll()
    {
        const auto value = parseExpression();
        // A rule stops quietly at the first character it can't use. "1.2.3" reads as 1.2 and stops
        // at the second dot, and this test turns the rest into a failure.
        if (!value || m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    // Past the end this gives a null character, which equals no operator, so the loops end there
    // without a bounds check of their own.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    std::optional<double> parseExpression()
    {
        auto value = parseTerm();
        if (!value)
            return std::nullopt;
        // Folding from the left makes 8-3-2 equal to 3. A missing right side, as in "2+", fails
        // the whole expression.
        while (peek() == u'+' || peek() == u'-') {
            const QChar op = m_text.at(m_pos++);
            const auto rhs = parseTerm();
            if (!rhs)
                return std::nullopt;
            *value = op == u'+' ? *value + *rhs : *value - *rhs;
        }
        return value;
    }

    std::optional<double> parseTerm()
    {
        auto value = parseFactor();
        if (!value)
            return std::nullopt;
        // Division by zero is not stopped here: 1/0 gives infinity, which evaluateArithmetic()
        // then refuses.
        while (peek() == u'*' || peek() == u'/') {
            const QChar op = m_text.at(m_pos++);
            const auto rhs = parseFactor();
            if (!rhs)
                return std::nullopt;
            *value = op == u'*' ? *value * *rhs : *value / *rhs;
        }
        return value;
    }

    std::optional<double> parseFactor()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        if (peek() == u'-') {
            ++m_pos;
            // Calling itself lets signs repeat and follow an operator: "--2" is 2 and "2*-3" is
            // -6.
            const auto inner = parseFactor();
            if (!inner)
                return std::nullopt;
            return -*inner;
        }
        if (peek() == u'(') {
            ++m_pos;
            const auto inner = parseExpression();
            if (!inner || peek() != u')')
                return std::nullopt;
            ++m_pos;
            // Returns without looking for "^", so "(2)^3" leaves it unread and parseAll() fails.
            return inner;
        }
        const qsizetype start = m_pos;
        bool seenDot = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == u'.') {
                if (seenDot)
                    break;
                seenDot = true;
            } else if (!(c >= u'0' && c <= u'9')) {
                break;
            }
            ++m_pos;
        }
        const QString digits = m_text.mid(start, m_pos - start);
        // Also catches a missing number, such as an operator or the end where a value should
        // stand.
        if (digits.isEmpty() || digits == u".")
            return std::nullopt;
        bool ok = false;
        const double number = digits.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        if (peek() == u'^') {
            ++m_pos;
            // Reading the exponent as a factor takes in a following power first: 2^3^2 is 2^9, or
            // 512. Each exponent in such a chain is held to 0 to 100, so 2^-1 gives no result.
            const auto exponent = parseFactor();
            if (!exponent || *exponent < 0.0 || *exponent > 100.0)
                return std::nullopt;
            return std::pow(number, *exponent);
        }
        return number;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

// The format must take exactly one double. The short formats used here fit easily in the buffer,
// and snprintf() would cut a longer text.
QString cFormat(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// Callers pass only whole values below 1e15 in size, so the cast loses nothing.
QString wholeNumberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // minus zero too
    return QString::number(static_cast<qint64>(value));
}

// The values are used as positions in unitTables(), so both must keep the same order.
enum class UnitKind { length, temperature, mass };

struct UnitTable {
    UnitKind kind;
    // word -> unit key; for lengths and masses the key's factor to the base unit.
    QHash<QString, QString> words;
    // Unit keys, in the order in which singleUnitConversions() lists its results.
    QStringList targets;
};

// Factors to metres and kilograms; temperatures go through kelvin.
const QHash<QString, double>& baseFactors()
{
    // Lengths and masses can share one table because no key occurs in both.
    static const QHash<QString, double> factors{
        {QStringLiteral("km"), 1000.0},     {QStringLiteral("m"), 1.0},
        {QStringLiteral("cm"), 0.01},       {QStringLiteral("mm"), 0.001},
        {QStringLiteral("mi"), 1609.344},   {QStringLiteral("yd"), 0.9144},
        {QStringLiteral("ft"), 0.3048},     {QStringLiteral("in"), 0.0254},
        {QStringLiteral("nmi"), 1852.0},    {QStringLiteral("kg"), 1.0},
        {QStringLiteral("g"), 0.001},       {QStringLiteral("mg"), 0.000001},
        {QStringLiteral("lb"), 0.45359237}, {QStringLiteral("oz"), 0.028349523125},
        {QStringLiteral("st"), 6.35029318}, {QStringLiteral("t"), 1000.0},
    };
    return factors;
}

// Turns rows of a key and its spellings into a lookup by spelling. A spelling given twice would
// keep the later key.
QHash<QString, QString> wordsOf(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows)
{
    QHash<QString, QString> table;
    for (const auto& [unit, words] : rows) {
        for (const char* word : words)
            table.insert(QString::fromLatin1(word), QString::fromLatin1(unit));
    }
    return table;
}

// Every key is also one of its own words, because singleUnitConversions() sends target keys
// through the same word lookup. A new length or mass needs a factor in baseFactors() as well.
const QList<UnitTable>& unitTables()
{
    static const QList<UnitTable> tables{
        {UnitKind::length,
         wordsOf({{"km", {"km", "kilometers", "kilometer"}},
                  {"m", {"m", "meters", "meter"}},
                  {"cm", {"cm", "centimeters", "centimeter"}},
                  {"mm", {"mm", "millimeters", "millimeter"}},
                  {"mi", {"mi", "miles", "mile"}},
                  {"yd", {"yd", "yards", "yard"}},
                  {"ft", {"ft", "feet", "foot"}},
                  {"in", {"in", "inches", "inch"}},
                  {"nmi", {"nmi", "nauticalmiles", "nautical"}}}),
         {QStringLiteral("km"), QStringLiteral("mi"), QStringLiteral("m"), QStringLiteral("yd"), QStringLiteral("ft"),
          QStringLiteral("in"), QStringLiteral("cm"), QStringLiteral("mm"), QStringLiteral("nmi")}},
        {UnitKind::temperature,
         wordsOf({{"c", {"c", "celsius"}}, {"f", {"f", "fahrenheit"}}, {"k", {"k", "kelvin"}}}),
         {QStringLiteral("c"), QStringLiteral("f"), QStringLiteral("k")}},
        {UnitKind::mass,
         wordsOf({{"kg", {"kg", "kilograms", "kilogram"}},
                  {"g", {"g", "grams", "gram"}},
                  {"mg", {"mg", "milligrams", "milligram"}},
                  {"lb", {"lb", "lbs", "pounds", "pound"}},
                  {"oz", {"oz", "ounces", "ounce"}},
                  {"st", {"st", "stones", "stone"}},
                  {"t", {"t", "ton", "tonne", "tonnes", "metrictons"}}}),
         {QStringLiteral("kg"), QStringLiteral("lb"), QStringLiteral("st"), QStringLiteral("oz"), QStringLiteral("g"),
          QStringLiteral("mg"), QStringLiteral("t")}},
    };
    return tables;
}

const UnitTable& tableOf(UnitKind kind)
{
    return unitTables().at(static_cast<int>(kind));
}

// 212 "f" becomes 180 * 5 / 9 + 273.15, or 373.15. Any key other than "c" and "f" is taken as
// kelvin already.
double toKelvin(double value, const QString& unit)
{
    if (unit == u"c")
        return value + 273.15;
    if (unit == u"f")
        return (value - 32.0) * 5.0 / 9.0 + 273.15;
    return value;
}

double fromKelvin(double kelvin, const QString& unit)
{
    if (unit == u"c")
        return kelvin - 273.15;
    if (unit == u"f")
        return (kelvin - 273.15) * 9.0 / 5.0 + 32.0;
    return kelvin;
}

std::optional<double> convertIn(UnitKind kind, double amount, const QString& from, const QString& to)
{
    const UnitTable& table = tableOf(kind);
    const auto fromUnit = table.words.constFind(from);
    const auto toUnit = table.words.constFind(to);
    // Both words have to belong to this kind, so "km" to "kg" finds no result in any table.
    if (fromUnit == table.words.cend() || toUnit == table.words.cend())
        return std::nullopt;
    if (kind == UnitKind::temperature)
        return fromKelvin(toKelvin(amount, *fromUnit), *toUnit);
    // To the base unit and from there to the target: 5 km is 5 * 1000 / 1609.344, about 3.10686
    // mi.
    return amount * baseFactors().value(*fromUnit) / baseFactors().value(*toUnit);
}

std::optional<QString> convertFormatted(UnitKind kind, double amount, const QString& from, const QString& to)
{
    const auto value = convertIn(kind, amount, from, to);
    if (!value)
        return std::nullopt;
    return formatUnitValue(*value);
}

double readAmount(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// Uses the words as given, not their keys: "5.0 km = 3.107 mi".
QString pairTitle(double amount, const QString& from, const QString& value, const QString& to)
{
    return formatDoubleDescription(amount) + u' ' + from + QStringLiteral(" = ") + value + u' ' + to;
}

} // namespace

std::optional<QString> evaluateArithmetic(const QString& input)
{
    QString text = input.trimmed();
    // Spaces go before the length is tested, so they don't count towards the 60. That limit also
    // bounds how deep the parser can recurse.
    text.remove(u' ');
    if (text.isEmpty() || text.size() > 60)
        return std::nullopt;
    static const QString allowed = QStringLiteral("0123456789+-*/.^()");
    bool hasDigit = false;
    for (const QChar c : text) {
        if (!allowed.contains(c))
            return std::nullopt;
        hasDigit = hasDigit || (c >= u'0' && c <= u'9');
    }
    // Turns away texts of operators alone before parsing.
    if (!hasDigit)
        return std::nullopt;
    const auto value = ArithmeticParser(text).parseAll();
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Whole results below 1e15 are written in full; others keep six significant digits, so 1/3
    // gives 0.333333 and 10^15 gives 1e+15.
    if (std::trunc(*value) == *value && std::fabs(*value) < 1e15)
        return wholeNumberText(*value);
    return cFormat("%.6g", *value);
}

QString formatUnitValue(double value)
{
    // Four significant digits for anything not whole: 3.10686 becomes 3.107 and 12345.6 becomes
    // 1.235e+04. Whole values are written in full only below 1e10.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e10)
        return wholeNumberText(value);
    return cFormat("%.4g", value);
}

QString formatDoubleDescription(double value)
{
    // The shortest text that reads back as the same number. A plain whole number gets ".0", so 5
    // becomes "5.0", while exponent forms, infinity and NaN stay as they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

// The tables hold lower-case words only, and nothing on this path lowers the case, so callers have
// to.
std::optional<QString> convertLength(double amount, const QString& from, const QString& to)
{
    return convertFormatted(UnitKind::length, amount, from, to);
}

std::optional<QString> convertTemperature(double amount, const QString& from, const QString& to)
{
    return convertFormatted(UnitKind::temperature, amount, from, to);
}

std::optional<QString> convertMass(double amount, const QString& from, const QString& to)
{
    return convertFormatted(UnitKind::mass, amount, from, to);
}

QList<ConversionPair> singleUnitConversions(const QString& unitWord, double amount)
{
    // The first table that knows the word decides the kind, and no later one is tried.
    for (const UnitTable& table : unitTables()) {
        const auto unit = table.words.constFind(unitWord);
        if (unit == table.words.cend())
            continue;
        QList<ConversionPair> pairs;
        for (const QString& target : table.targets) {
            // Comparing keys as well as words leaves out the unit itself under any spelling:
            // "miles" skips "mi" and lists the other eight lengths.
            if (target == unitWord || table.words.value(target) == *unit)
                continue;
            if (const auto value = convertFormatted(table.kind, amount, unitWord, target))
                pairs.append({pairTitle(amount, unitWord, *value, target), *value});
        }
        return pairs;
    }
    return {};
}

QList<ConversionPair> unitConversions(const QString& input)
{
    // Digits are ASCII only, so a digit of another script cannot turn into an amount of 0; the sign is
    // part of the amount, so "-40 c to f" converts minus forty.
    static const QRegularExpression pairForm(QStringLiteral(R"((-?[0-9]+(?:\.[0-9]+)?)\s*(\w+)\s+(?:to|in)\s+(\w+))"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // Anchored at both ends, so the amount and one word must be the whole text. The pair form is
    // not, and finds "5 km to mi" inside a longer sentence.
    static const QRegularExpression singleForm(QStringLiteral(R"(^(-?[0-9]+(?:\.[0-9]+)?)\s*(\w+)\s*$)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Lowering the case here is what lets "5 KM" match the tables.
    const QString text = input.trimmed().toLower();
    if (const auto match = pairForm.match(text); match.hasMatch()) {
        const double amount = readAmount(match.captured(1));
        const QString from = match.captured(2);
        const QString to = match.captured(3);
        // No word belongs to two kinds, so at most one of them converts. If none does, the single
        // form can't match the longer text either, and the result is an empty list.
        for (const auto kind : {UnitKind::length, UnitKind::temperature, UnitKind::mass}) {
            if (const auto value = convertFormatted(kind, amount, from, to))
                return {{pairTitle(amount, from, *value, to), *value}};
        }
    }
    if (const auto match = singleForm.match(text); match.hasMatch())
        return singleUnitConversions(match.captured(2), readAmount(match.captured(1)));
    return {};
}

} // namespace tessarine::palette
