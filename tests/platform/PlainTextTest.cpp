// Text from outside shown where the toolkit reads rich text: a tool tip shows the characters of the
// text, whatever they look like, and never loads what markup in it names; a label set through the
// helper is plain; a menu entry shows "&"; and whatever reaches a view is cut to a bound cheaply.

#include "platform/words/PlainText.h"
#include "platform/words/TextUnits.h"

#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using tessarine::platform::boundedOutsideText;
using tessarine::platform::kOutsideTextChars;
using tessarine::platform::plainMenuText;
using tessarine::platform::plainToolTip;

namespace {

// A document that counts what its markup asks it to load, as the tool tip's label would load it.
class CountingDocument : public QTextDocument {
public:
    int loads = 0;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        ++loads;
        return QTextDocument::loadResource(type, name);
    }
};

// The tool tip as the toolkit shows it: read as rich text when it looks like markup, laid out.
struct Shown {
    QString text;
    int loads = 0;
};

Shown shownToolTip(const QString& toolTip)
{
    CountingDocument document;
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    document.size(); // the layout, where pictures are loaded
    return {document.toPlainText(), document.loads};
}

TEST(PlainToolTip, ShowsOutsideTextAsItsCharactersAndLoadsNothing)
{
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"a to-do written by another program", QStringLiteral("Fix <table> layout in the report & footer")},
        {"a habit's name", QStringLiteral("Walk & stretch")},
        {"a mood's name with an entity", QStringLiteral("Tired &amp; happy")},
        {"a picture named in a title", QStringLiteral("<img src=\"/tmp/fifo.png\"> read this")},
        {"a picture alone", QStringLiteral("<img src=\"file:///dev/zero\">")},
        {"a document", QStringLiteral("<html><body><b>bold</b></body></html>")},
        {"ordinary text", QStringLiteral("Open Documents")},
        {"two lines of markup", QStringLiteral("<b>first</b>\nsecond & third")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown shown = shownToolTip(plainToolTip(c.text));
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.loads, 0);
    }
    EXPECT_EQ(plainToolTip(QString()), QString());
    EXPECT_EQ(plainToolTip(QStringLiteral("Open Documents")), QStringLiteral("Open Documents"));
}

TEST(PlainLabel, ShowsMarkupAsText)
{
    QLabel label;
    label.setText(QStringLiteral("<b>set before</b>"));
    tessarine::platform::setPlainLabelText(&label, QStringLiteral("Fix <table> layout & footer"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("Fix <table> layout & footer"));
}

TEST(PlainMenuText, AnAmpersandIsShownNotAShortcut)
{
    EXPECT_EQ(plainMenuText(QStringLiteral("Walk & stretch")), QStringLiteral("Walk && stretch"));
    EXPECT_EQ(plainMenuText(QStringLiteral("&&")), QStringLiteral("&&&&"));
    EXPECT_EQ(plainMenuText(QStringLiteral("Read")), QStringLiteral("Read"));
}

TEST(BoundedOutsideText, CutsLongTextBetweenCharactersAndKeepsShortTextWhole)
{
    EXPECT_EQ(boundedOutsideText(QStringLiteral("So What")), QStringLiteral("So What"));
    const QString exact(kOutsideTextChars, u'x');
    EXPECT_EQ(boundedOutsideText(exact), exact);

    // A player's 2 MB title, a family emoji that would be cut in two, combining accents.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString texts[] = {QStringLiteral("la ").repeated(700'000), family.repeated(2000),
                             QStringLiteral("e\u0301").repeated(5000)};
    for (const QString& text : texts) {
        const QString cut = boundedOutsideText(text);
        ASSERT_LE(cut.size(), kOutsideTextChars);
        ASSERT_TRUE(cut.endsWith(u'…'));
        const QString kept = cut.chopped(1);
        EXPECT_TRUE(text.startsWith(kept));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(kept.size());
        EXPECT_TRUE(finder.isAtBoundary()) << "a character was cut in two";
        EXPECT_GE(kept.size(), kOutsideTextChars - 9) << "far more was left out than the bound asks";
    }
    EXPECT_EQ(boundedOutsideText(QStringLiteral("abcdef"), 4), QStringLiteral("abc…"));
    EXPECT_EQ(boundedOutsideText(QStringLiteral("abcdef"), 1), QStringLiteral("…"));
    EXPECT_EQ(boundedOutsideText(QStringLiteral("abcdef"), 0), QString());
    // The tool tip helper bounds as well.
    EXPECT_LE(plainToolTip(QStringLiteral("<b>").repeated(100'000)).size(), kOutsideTextChars * 6);
}

} // namespace
