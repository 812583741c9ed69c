/*
 * Checks how an Exec value is split into program arguments, or refused with a particular error.
 * Most of it is a table: each row holds a line and its one expected outcome, and a single
 * parameterised test runs every row through parseExecLine with the same field values. The rows
 * cover quoting, escapes, field codes and shell characters. The case that needs different field
 * values, a missing icon, has a test of its own at the end.
 */
#include "platform/workspace/ExecLine.h"

#include <gtest/gtest.h>

using tessarine::platform::ExecFields;
using tessarine::platform::ExecLineError;
using tessarine::platform::parseExecLine;

namespace {

// A row describes one outcome: with error left empty the line must give exactly the expected list,
// and with error set the list is not looked at.
struct ExecCase {
    // Also becomes part of the generated test's name, so it has to stay distinct after the
    // clean-up done where the suite is instantiated.
    const char* name;
    const char* exec;
    QStringList expected;               // the argument list when accepted
    std::optional<ExecLineError> error; // set when the line must be refused
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const ExecCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first three values are what %i, %c and %k expand to in the table. The name contains a space
// on purpose: "app --class %c" must still give three arguments, the last being "Example Editor".
const ExecFields kFields{QStringLiteral("org.example.Icon"), QStringLiteral("Example Editor"),
                         QStringLiteral("/usr/share/applications/org.example.Editor.desktop"), QStringList()};

class ExecLineTable : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLineTable, SplitsIntoArgumentsOrRefuses)
{
    const ExecCase& c = GetParam();
    const auto result = parseExecLine(QString::fromUtf8(c.exec), kFields);
    if (c.error) {
        // The message is built only when the assertion fails, and then a value exists, so the
        // dereference is valid. The "|" between arguments shows where the line was split.
        ASSERT_FALSE(result.has_value()) << "accepted as " << result->join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(result.error(), *c.error);
    } else {
        // Likewise, error() is read only once has_value() has turned out false.
        ASSERT_TRUE(result.has_value()) << "refused: "
                                        << tessarine::platform::execLineErrorText(result.error()).toStdString();
        // Comparing whole lists also checks the argument count: a quoted empty string must yield a
        // second, empty argument, and a vanished field code must leave none behind.
        EXPECT_EQ(*result, c.expected);
    }
}

// Exec values as they stand after the file's string escapes are undone.
const ExecCase kCases[] = {
    {"plain words", "gedit --new-window", {"gedit", "--new-window"}, {}},
    {"runs of spaces", "gedit   --new-window  ", {"gedit", "--new-window"}, {}},
    {"quoted argument keeps its spaces", R"x(prog "two words" x)x", {"prog", "two words", "x"}, {}},
    {"quotes glued to text", R"x(prog --title="My App")x", {"prog", "--title=My App"}, {}},
    {"empty quotes give an empty argument", R"x(prog "")x", {"prog", ""}, {}},
    {"escapes inside quotes", R"x(prog "a \"b\" \`c\` \$d \\e")x", {"prog", R"x(a "b" `c` $d \e)x"}, {}},
    {"shell text inside quotes stays literal",
     R"x(prog "; rm -rf ~ | cat > x & \$(id)")x",
     {"prog", "; rm -rf ~ | cat > x & $(id)"},
     {}},
    {"quoted program path", R"x("/opt/My Apps/bin/tool" --flag)x", {"/opt/My Apps/bin/tool", "--flag"}, {}},
    {"%f vanishes", "viewer %f", {"viewer"}, {}},
    {"%U vanishes", "browser --new %U", {"browser", "--new"}, {}},
    {"%F and %u vanish", "tool %F %u end", {"tool", "end"}, {}},
    {"%% is a percent sign", "printf 100%%", {"printf", "100%"}, {}},
    {"%% inside quotes", R"x(printf "50%% off")x", {"printf", "50% off"}, {}},
    {"%i gives --icon and the icon", "app %i", {"app", "--icon", "org.example.Icon"}, {}},
    {"%c gives the name", "app --class %c", {"app", "--class", "Example Editor"}, {}},
    {"%c inside quotes", R"x(app "Title: %c")x", {"app", "Title: Example Editor"}, {}},
    {"%k gives the entry file", "app %k", {"app", "/usr/share/applications/org.example.Editor.desktop"}, {}},
    {"deprecated codes vanish", "app %d %D %n %N %v %m", {"app"}, {}},
    {"no program", "   ", {}, ExecLineError::empty},
    {"only a field code", "%U", {}, ExecLineError::empty},
    {"unterminated quote", R"x(prog "open)x", {}, ExecLineError::unterminatedQuote},
    {"backslash at the end of a quote", "prog \"abc\\", {}, ExecLineError::unterminatedQuote},
    {"semicolon outside quotes", "prog; rm -rf ~", {}, ExecLineError::reservedCharacter},
    {"pipe outside quotes", "prog | tee log", {}, ExecLineError::reservedCharacter},
    {"redirect outside quotes", "prog > /tmp/x", {}, ExecLineError::reservedCharacter},
    {"command substitution outside quotes", "prog $(id)", {}, ExecLineError::reservedCharacter},
    {"backtick outside quotes", "prog `id`", {}, ExecLineError::reservedCharacter},
    {"single quotes are not quoting", "prog 'a b'", {}, ExecLineError::reservedCharacter},
    {"unescaped dollar inside quotes", R"x(prog "$HOME")x", {}, ExecLineError::reservedCharacter},
    {"unescaped backtick inside quotes", R"x(prog "`id`")x", {}, ExecLineError::reservedCharacter},
    {"other escape inside quotes", R"x(prog "a\nb")x", {}, ExecLineError::invalidEscape},
    {"unknown field code", "prog %z", {}, ExecLineError::unknownFieldCode},
    {"lone percent at the end", "prog 50%", {}, ExecLineError::unknownFieldCode},
};

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ExecLineTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExecCase>& info) {
                             // Each other character becomes one underscore: "%f vanishes" gives
                             // "_f_vanishes". Two rows that differ only in punctuation would
                             // therefore collide.
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold for bytes outside ASCII.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ExecLine, IconCodeWithoutAnIconVanishes)
{
    // Default fields carry no icon, so %i must drop the --icon flag along with its value. A flag
    // left behind would take "--x" as the icon's name.
    const auto result = parseExecLine(QStringLiteral("app %i --x"), ExecFields{});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QStringList({"app", "--x"}));
}

} // namespace
