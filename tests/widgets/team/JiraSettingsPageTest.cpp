/*
 * Types and clicks on the Jira settings page and checks where each edit lands, using the in-memory
 * stores and the fake server of JiraManagerTest. An edit travels from a control through the
 * settings store to the preferences or, for the token, to the secret store; a setting changed
 * elsewhere travels back to its control. Other tests put the page in a window, change the window's
 * palette and check text colours and drawn pixels. The last one builds the page through the
 * registrar. Controls are mostly found by object name, so a rename in the page has to be followed
 * here.
 */
#include "JiraTestSupport.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "support/WaitUntil.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraSettingsPage.h"
#include "widgets/team/TeamWidgets.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <QTest>

namespace tessarine::widgets::team::testing {
namespace {

// Finds a control by type and object name. A miss is reported with the name and gives null,
// because a function that returns a value cannot use the ASSERT macros to stop the test.
template <typename T>
T* control(const QWidget& page, const char* name)
{
    T* found = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(JiraManagerTest, SettingsPageWritesEachJiraSettingAsTheUserEdits)
{
    JiraSettingsPage page(store, &manager, JiraConnection().gateway);
    page.show();

    // No Return follows in this field or the email field, yet their text is expected in the
    // preferences below; the token needs its Return.
    QTest::keyClicks(control<QLineEdit>(page, "jiraSiteURL"), QStringLiteral("acme.atlassian.net"));
    QTest::keyClicks(control<QLineEdit>(page, "jiraEmail"), QStringLiteral("ada@example.com"));
    auto* token = control<QLineEdit>(page, "jiraApiToken");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    QTest::keyClicks(token, QStringLiteral("tok-123"));
    // Each keyring write can be slow: nothing is written per keystroke, the token once when editing ends.
    EXPECT_EQ(secrets.read(QStringLiteral("jira.apiToken")), std::nullopt);
    QTest::keyClick(token, Qt::Key_Return);
    control<QCheckBox>(page, "jiraUseScopedApiToken")->click();
    control<QCheckBox>(page, "jiraIncludeDoneAssigned")->click();
    QTest::keyClicks(control<QPlainTextEdit>(page, "jiraJql"), QStringLiteral("project = ABC"));
    auto* stepper = control<QSpinBox>(page, "jiraMaxIssues");
    // One step up from the default of 25, hence the 26 expected below.
    stepper->stepUp();

    EXPECT_EQ(defaults->string(QStringLiteral("jira.siteURL")), QStringLiteral("acme.atlassian.net"));
    EXPECT_EQ(defaults->string(QStringLiteral("jira.email")), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(defaults->boolValue(QStringLiteral("jira.useScopedApiToken")));
    EXPECT_TRUE(defaults->boolValue(QStringLiteral("jira.includeDoneAssigned")));
    EXPECT_EQ(defaults->string(QStringLiteral("jira.jql")), QStringLiteral("project = ABC"));
    EXPECT_EQ(defaults->integer(QStringLiteral("jira.maxIssues")), 26);
    EXPECT_EQ(control<QLabel>(page, "jiraMaxIssues.value")->text(), QStringLiteral("26"));
    // The token goes to the secret store, never to the preferences.
    EXPECT_EQ(store.jiraApiToken(), QStringLiteral("tok-123"));
    // Read from the secret store itself, to show that the token went through the settings store
    // and did not stay in it.
    EXPECT_EQ(secrets.read(QStringLiteral("jira.apiToken")), QStringLiteral("tok-123"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("jira.apiToken")));
    EXPECT_FALSE(control<QLabel>(page, "jiraTokenNotice")->isVisibleTo(&page));

    // The stepper stays within 5...50.
    stepper->setValue(50);
    // The box is at its maximum already, so the step must leave 50 both in the box and in the
    // store.
    stepper->stepUp();
    EXPECT_EQ(jiraSettings::maxIssues.get(store), 50);
    stepper->setValue(5);
    stepper->stepDown();
    EXPECT_EQ(jiraSettings::maxIssues.get(store), 5);
    EXPECT_EQ(control<QLabel>(page, "jiraMaxIssues.value")->text(), QStringLiteral("5"));

    // A change made elsewhere shows at once; showing a value writes nothing back.
    jiraSettings::email.set(store, QStringLiteral("grace@example.com"));
    EXPECT_EQ(control<QLineEdit>(page, "jiraEmail")->text(), QStringLiteral("grace@example.com"));

    // "Refresh issues now" runs the custom query even with include-done on.
    control<QCheckBox>(page, "jiraUseScopedApiToken")->click();
    // The second click has turned the scoped token off again, so the refresh below goes to the
    // site server, the one that gets its routes here.
    EXPECT_FALSE(defaults->boolValue(QStringLiteral("jira.useScopedApiToken")));
    serveMyself();
    serveSearch({});
    control<QPushButton>(page, "jiraRefreshNow")->click();
    // Two requests make up the refresh: the identity request and the search.
    ASSERT_TRUE(site.waitForRequests(2));
    // The requests having arrived does not mean that the manager has finished with the answers, so
    // its loading state is awaited too.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));
    EXPECT_EQ(QJsonDocument::fromJson(site.requestsTo("/rest/api/3/search/jql").last().body)
                  .object()
                  .value(QStringLiteral("jql")),
              QStringLiteral("project = ABC"));
}

TEST_F(JiraManagerTest, SettingsPageSaysSoWhenTheTokenCannotBeKept)
{
    // Comes before the second settings store is built, so that store starts out without a place
    // for secrets.
    secrets.setAvailable(false);
    // A separate store over the same preferences and notification center. The fixture's own store
    // was built while the secret store was still available.
    settings::WidgetSettingsStore unkept(*defaults, center, secrets,
                                         [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
    JiraSettingsPage page(unkept, nullptr, JiraConnection().gateway);
    page.show();
    QLabel* notice = control<QLabel>(page, "jiraTokenNotice");
    EXPECT_TRUE(notice->isVisibleTo(&page));
    EXPECT_EQ(notice->text(),
              QStringLiteral("No secret service is running: the API token is kept only until Tessarine quits."));
    QTest::keyClicks(control<QLineEdit>(page, "jiraApiToken"), QStringLiteral("tok-9"));
    QTest::keyClick(control<QLineEdit>(page, "jiraApiToken"), Qt::Key_Return);
    EXPECT_EQ(unkept.jiraApiToken(), QStringLiteral("tok-9")) << "kept for this run";
    // Losing the secret store must not make the token fall back to the preferences.
    EXPECT_FALSE(defaults->contains(QStringLiteral("jira.apiToken")));
}

TEST_F(JiraManagerTest, SettingsPageTextFollowsALightOrDarkWindow)
{
    QWidget window;
    // The window is the parent and owns the page, so the window's palette reaches the page and the
    // page is deleted with it.
    auto* page = new JiraSettingsPage(store, nullptr, JiraConnection().gateway, &window);
    window.resize(640, 620);
    // The window has no layout, so the page is given the window's size by hand.
    page->resize(640, 620);
    window.show();
    QLabel* help = page->findChild<QLabel*>(QStringLiteral("jiraHelpScoped"));
    ASSERT_NE(help, nullptr);
    // No palette has been set yet, so this expects the default look to be a light one: a text
    // lightness under 0.5 means dark text.
    EXPECT_LT(help->palette().color(QPalette::WindowText).lightnessF(), 0.5);
    // Saving a picture does not create directories. The results of both calls are ignored, so a
    // picture that cannot be written does not fail the test.
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots"));
    window.grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/jira-settings-light.png"));

    // Starts from the current palette, so roles not named below keep their colours.
    QPalette dark = window.palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(40, 40, 42));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(235, 235, 235));
    window.setPalette(dark);
    // The label has to take its colour from the palette just set. Text at 235 of 255 has a
    // lightness of about 0.92, and the dimmer help text must still stay above the middle.
    EXPECT_GT(help->palette().color(QPalette::WindowText).lightnessF(), 0.5) << "secondary text stays readable";
    window.grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/jira-settings-dark.png"));
}

// The "Max issues" box shows its number in the window's text colour in either look, whether it has
// the focus or not, and what the user types into it.
TEST_F(JiraManagerTest, TheMaxIssuesBoxShowsItsNumberInBothLooksFocusedOrNot)
{
    QWidget window;
    window.setFocusPolicy(Qt::StrongFocus);
    auto* page = new JiraSettingsPage(store, nullptr, JiraConnection().gateway, &window);
    window.resize(640, 620);
    page->resize(640, 620);
    window.show();
    // Qt gives the keyboard focus to a widget only in the active window, and the focus checks
    // below depend on that.
    window.activateWindow();
    QSpinBox* stepper = page->findChild<QSpinBox*>();
    ASSERT_NE(stepper, nullptr);
    // A spin box draws its number in an inner line edit; that child is what gets measured.
    QLineEdit* edit = stepper->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Pixels of the edit box that stand out from its background toward the text colour.
    auto inkPixels = [&](const QColor& text) {
        const QImage image = edit->grab().toImage();
        // The background is read at each call, because the palette changes between the looks.
        const QColor base = edit->palette().color(QPalette::Base);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel counts when its lightness is more than 0.4 away from the background. In
                // the light look the background is 1.0, so a digit pixel near 0.08 counts and a
                // faint edge at 0.7 does not.
                const double towardText = std::abs(pixel.lightnessF() - base.lightnessF());
                // Leaves out pixels that differ in the wrong direction. In the dark look the
                // background is near 0.12 and the text near 0.92, so a pixel must be lighter than
                // the background to count.
                const bool sameSide =
                    (text.lightnessF() < base.lightnessF()) == (pixel.lightnessF() < base.lightnessF());
                count += towardText > 0.4 && sameSide ? 1 : 0;
            }
        }
        return count;
    };
    struct Look {
        const char* name;
        QColor window, base, text;
    };
    const QList<Look> looks = {
        {"light", QColor(236, 236, 236), QColor(Qt::white), QColor(20, 20, 20)},
        {"dark", QColor(40, 40, 42), QColor(30, 30, 32), QColor(235, 235, 235)},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::Base, look.base);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, look.text);
        window.setPalette(palette);
        // The first measurement is taken without the focus, and so without a cursor or focus frame
        // in the picture.
        stepper->clearFocus();
        // Lets the palette and focus changes be handled before the box is drawn into an image.
        QCoreApplication::processEvents();
        const int idle = inkPixels(look.text);
        // The default in the first look; in the second it is the value put back at the end of the
        // loop.
        EXPECT_EQ(edit->text(), QStringLiteral("25"));

        stepper->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return stepper->hasFocus(); }));
        // The empty field with its cursor and focus frame, then the same with the digits typed.
        edit->selectAll();
        // The whole text is selected, so one Backspace empties the box. The key goes to the spin
        // box, which hands it on to its line edit.
        QTest::keyClick(stepper, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        // The baseline for the ink checks. It includes whatever the cursor and frame add, so if
        // they make 15 pixels, the digits must bring the count above 35.
        const int empty = inkPixels(look.text);
        QTest::keyClicks(stepper, QStringLiteral("30"));
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->text(), QStringLiteral("30"));
        EXPECT_GT(inkPixels(look.text), empty + 20) << "typed digits are invisible";
        stepper->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/jira-max-issues-typing-%1.png")
                                 .arg(QString::fromLatin1(look.name)));
        // Return commits the typed number, and the store is expected to hold it right after.
        QTest::keyClick(stepper, Qt::Key_Return);
        EXPECT_EQ(jiraSettings::maxIssues.get(store), 30);
        stepper->clearFocus();
        QCoreApplication::processEvents();
        // The count was taken before the empty box had been measured, so it can be compared only
        // now.
        EXPECT_GT(idle, empty + 20) << "the stored number is invisible while the box has no focus";
        EXPECT_GT(inkPixels(look.text), empty + 20) << "the digits went away once typing ended";
        // Puts 25 back so that the next look starts from the same number.
        jiraSettings::maxIssues.set(store, 25);
    }
}

TEST_F(JiraManagerTest, RegistrationPutsTheBoardTheStripItemAndThePageInPlace)
{
    // The folder is registered on isolated instances, and its page is built on the configure window's.
    platform::FakeClock pageClock;
    settings::WidgetSettingsManager widgetSettings(*defaults, center);
    settings::FocusGroupManager focusGroups(*defaults, center);
    const settings::WidgetServices services{*defaults, center, pageClock, http, store, widgetSettings, focusGroups};
    settings::WidgetRegistrar registrar;
    registerTeamWidgets(registrar, services);
    ASSERT_TRUE(registrar.views().contains(QStringLiteral("jira")));
    const settings::WidgetViewMakers makers = registrar.views().value(QStringLiteral("jira"));
    // Checks that both makers are set, without calling either.
    EXPECT_TRUE(makers.makeView);
    EXPECT_TRUE(makers.makeMenuBarView);
    ASSERT_TRUE(registrar.settingsPages().contains(QStringLiteral("jira")));

    // Built without a parent, so the test owns the page. It is declared after the services and
    // therefore destroyed before them.
    std::unique_ptr<QWidget> page(registrar.settingsPages().value(QStringLiteral("jira"))(services, nullptr));
    ASSERT_NE(qobject_cast<JiraSettingsPage*>(page.get()), nullptr);
    page->show();
    QTest::keyClicks(control<QLineEdit>(*page, "jiraEmail"), QStringLiteral("page@example.com"));
    // The page was built from the services alone, so text arriving in the fixture's store shows
    // that the page maker passed that store on.
    EXPECT_EQ(jiraSettings::email.get(store), QStringLiteral("page@example.com"));
}

} // namespace
} // namespace tessarine::widgets::team::testing
