// The FaceTime and Quick Text panels and strip items, offscreen. Screenshots of both strip items, both
// popover panels and both pages are saved under the build folder (screenshots/contacts-*.png).
#include "ContactsFixture.h"
#include "widgets/contacts/BusyIndicator.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include "platform/messages/MessageSender.h"
#include "settings/WidgetSettingsStore.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/contacts/ContactFunctions.h"
#include "widgets/contacts/ContactMenuBarView.h"
#include "widgets/contacts/FaceTimeWidgetView.h"
#include "widgets/contacts/ContactFavoritesSettingsPage.h"
#include "widgets/contacts/FavoriteChip.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/QuickTextWidgetView.h"

#include <QClipboard>
#include <QTextDocument>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::contacts;

namespace {

// A sender the test answers by hand.
class ManualSender : public platform::MessageSender {
public:
    // One send as the view asked for it, with its callback still unanswered.
    struct Request {
        QString phone;
        QString text;
        Done done;
    };
    QList<Request> requests;
    // Keeps the callback and returns without calling it, so the view stays in its sending state
    // until the test calls done. Requests are kept in order, so requests[1] is the second send.
    void send(const QString& phone, const QString& text, Done done) override
    {
        requests.append({phone, text, std::move(done)});
    }
};

void saveShot(QWidget* widget, const QString& name)
{
    tessarine::testing::saveScreenshot(*widget, QStringLiteral("contacts-") + name);
}

// Adds to the contacts fixture what the views need: settings, a link opener that records and a
// sender that waits to be answered, so that no real call or message leaves the test.
class ContactViewsTest : public ContactsTest {
protected:
    ContactViewsTest() : store(*defaults, center, secrets) {}

    // Joins the fixture's shared objects with the list passed in, so the same helper serves the
    // FaceTime and the Quick Text strip item.
    ContactMenuBarView::Services services(ContactFavoritesManager& favorites)
    {
        return {favorites, store, *defaults, links.opener, sender};
    }
    // A favourite that shows in the strip, with or without a picture.
    ContactFavorite shown(ContactFavoritesManager& manager, const QString& contact, const QString& phone,
                          const QString& name, bool picture)
    {
        ContactFavorite f = favorite(contact, phone, name);
        if (picture)
            f.thumbnailData = pngBytes({60, 40}, QColor(40, 120, 220));
        // Adding comes first: a new favourite starts hidden, so it has to be in the list before it
        // can be turned on for the strip.
        manager.addFavorite(f);
        manager.setShowInWidget(true, f.id);
        return f;
    }

    // Members are built in the order they are declared, so center and secrets must stay above
    // store, whose constructor takes them.
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store;
    // Its switches decide whether a handler is found, whether it starts and whether the answer is
    // held back, while opened lists the links it was given.
    RecordingOpener links;
    ManualSender sender;
};

TEST_F(ContactViewsTest, FaceTimePanelCallsThroughTheDesktopHandler)
{
    defaults->setString(kFaceTimeLastPhoneKey, " +1 555 ");
    FaceTimeWidgetView view(ContactPanelMode::panel, *faceTime, *defaults, links.opener);
    view.resize(320, 240);
    view.show();
    EXPECT_EQ(view.phoneField()->text(), " +1 555 ") << "the last number, as stored";
    // In panel mode the favourites section is not built, so this is null. In popover mode it
    // exists and is merely hidden when the list is empty.
    EXPECT_EQ(view.favoritesSection(), nullptr);

    // The buttons follow the same rule as the call address: a digit is needed, so "+" and "call"
    // leave them off while "1+2" turns them on.
    const struct {
        QString text;
        bool enabled;
    } fields[] = {{"", false},     {"   ", false}, {"+", false},
                  {"call", false}, {"1+2", true},  {"+1 (555) 010-2000", true}};
    for (const auto& f : fields) {
        view.phoneField()->setText(f.text);
        EXPECT_EQ(view.videoButton()->isEnabled(), f.enabled) << f.text.toStdString();
        EXPECT_EQ(view.audioButton()->isEnabled(), f.enabled) << f.text.toStdString();
    }
    view.phoneField()->setText("  +1 (555) 010-2000 ");
    // One press uses the number in two forms: normalised for the link, and merely trimmed for the
    // remembered number, which goes back into the field later.
    QTest::mouseClick(view.audioButton(), Qt::LeftButton);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first().toString(), "tel:+15550102000");
    EXPECT_EQ(defaults->string(kFaceTimeLastPhoneKey, ""), "+1 (555) 010-2000") << "trimmed, not normalised";
    EXPECT_EQ(view.caption()->text(), FaceTimeWidgetView::helpText());

    // No call handler on this desktop: one line, orange, gone when its time is up.
    links.handlerPresent = false;
    // A short delay lets the test see the status disappear without a long wait.
    view.setStatusClearDelay(30);
    // Return in the number field starts a call just as the buttons do. The count of opened links
    // stays at 1 because no handler is found.
    QTest::keyClick(view.phoneField(), Qt::Key_Return);
    EXPECT_EQ(links.opened.size(), 1);
    EXPECT_EQ(view.callStatus(), kNoCallHandlerMessage);
    EXPECT_EQ(view.caption()->text(), kNoCallHandlerMessage);
    // The caption label serves the help text and the errors alike; this property marks the text as
    // a warning.
    EXPECT_TRUE(view.caption()->property("warning").toBool());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.caption()->text() == FaceTimeWidgetView::helpText(); }))
        << view.caption()->text().toStdString();
}

// While the calling app is looked up the pressed button turns and both wait; a calling app that cannot
// start is said, as a missing one is.
TEST_F(ContactViewsTest, TheCallButtonShowsTheLookUpAndSaysWhenTheCallingAppCannotStart)
{
    FaceTimeWidgetView view(ContactPanelMode::panel, *faceTime, *defaults, links.opener);
    view.resize(320, 200);
    view.show();
    view.phoneField()->setText("+1 555 010 2000");
    // The opener normally answers inside the click. Holding the answer back keeps the view between
    // the press and the result, so that state can be checked.
    links.answerLater = true;
    QTest::mouseClick(view.audioButton(), Qt::LeftButton);
    EXPECT_TRUE(view.isLookingUpCallApp());
    EXPECT_FALSE(view.audioButton()->isEnabled());
    EXPECT_FALSE(view.videoButton()->isEnabled()) << "a second press waits";
    auto* busy = view.audioButton()->findChild<BusyIndicator*>();
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    // The click lands on a disabled button, so one held answer is still the total.
    QTest::mouseClick(view.videoButton(), Qt::LeftButton);
    EXPECT_EQ(links.heldAnswers.size(), 1) << "no second look-up meanwhile";

    // The handler is found but fails to start, which has its own message, separate from a missing
    // handler.
    links.handlerStarts = false;
    links.releaseAnswers();
    EXPECT_FALSE(view.isLookingUpCallApp());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(view.audioButton()->isEnabled());
    EXPECT_EQ(view.callStatus(), kCallHandlerDidNotStartMessage);
    // The attempt is recorded although the start failed, so one link stands beside the error
    // status.
    EXPECT_EQ(links.opened.size(), 1);
}

TEST_F(ContactViewsTest, CallsAndDraftsReachTheDesktopsUrlHandlers)
{
    // The desktop's handler, as xdg-open: each link it is given, one line each.
    const QString bin = home.path() + QStringLiteral("/bin-opener");
    const QString record = home.path() + QStringLiteral("/opened");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.toUtf8() + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    tessarine::testing::EnvGuard path("PATH", bin.toUtf8() + ":/usr/bin:/bin");
    LinkOpener desktop = LinkOpener::desktop(std::chrono::seconds(5));
    // The look-up is replaced by an instant yes, which limits this test to the opening step; the
    // xdg-mime check has its own test below.
    desktop.findHandler = [](const QString&, QObject*, std::function<void(bool)> answer) { answer(true); };

    FaceTimeWidgetView call(ContactPanelMode::panel, *faceTime, *defaults, desktop);
    call.phoneField()->setText("+1 (555) 010-2000");
    call.videoButton()->click();
    // The file does not exist before the first link arrives, so a failed open means an empty list
    // and not an error. Skipping empty parts drops the piece after the last line break.
    const auto opened = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    // One link at a time, so they are recorded in the order they were opened.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return opened().size() == 1; }));
    // The message mixes quotes, a backslash and an ampersand, characters that could break a shell
    // command or split the query if they were not escaped.
    QuickTextWidgetView text(ContactPanelMode::panel, *quickText, *defaults, sender, desktop);
    text.phoneField()->setText("+44 20 7946 0000");
    text.messageField()->setPlainText("Say \"hi\" \\ & bye");
    text.openButton()->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return opened().size() == 2; }));

    const QStringList urls = opened();
    EXPECT_EQ(urls[0], "tel:+15550102000");
    EXPECT_EQ(urls[1], "sms:+442079460000?body=Say%20%22hi%22%20%5C%20%26%20bye");
    // Decoding the body as a receiver would gives back the typed text whole, so the escaped
    // ampersand did not cut the message short.
    EXPECT_EQ(QUrlQuery(QUrl(urls[1])).queryItemValue("body", QUrl::FullyDecoded), "Say \"hi\" \\ & bye");
}

TEST_F(ContactViewsTest, FaceTimePopoverListsEveryFavoriteAndATapCalls)
{
    // Built before there are favourites, this view has a section but does not show it.
    FaceTimeWidgetView empty(ContactPanelMode::menuBarPopover, *faceTime, *defaults, links.opener);
    empty.show();
    EXPECT_FALSE(empty.favoritesSection()->isVisible());

    const ContactFavorite ann = shown(*faceTime, "ann", "+15550102000", "Ann Lee", true);
    faceTime->addFavorite(favorite("bob", "5550100", "Front Desk Team")); // hidden from the strip, listed here
    // A new view is built after both favourites were added. Bob was never turned on for the strip,
    // but the popover lists him too.
    FaceTimeWidgetView view(ContactPanelMode::menuBarPopover, *faceTime, *defaults, links.opener);
    view.resize(320, 360);
    view.show();
    ASSERT_TRUE(view.favoritesSection()->isVisible());
    const QList<FavoriteChip*> chips = view.favoritesSection()->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->toolTip(), "Ann Lee — FaceTime +15550102000");
    // "other" has no digit and could not be called, so the link opened below must come from the
    // tapped favourite and not from the field.
    view.phoneField()->setText("other");
    QTest::mouseClick(chips[0], Qt::LeftButton);
    // A tap also fills the field and remembers the number, as if it had been typed and called.
    EXPECT_EQ(view.phoneField()->text(), ann.phoneNumber);
    EXPECT_EQ(defaults->string(kFaceTimeLastPhoneKey, ""), ann.phoneNumber);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.last().toString(), "tel:+15550102000");
    saveShot(&view, "facetime-popover");
}

TEST_F(ContactViewsTest, QuickTextPanelButtonsDraftsAndTheMessageLimit)
{
    QuickTextWidgetView view(ContactPanelMode::panel, *quickText, *defaults, sender, links.opener);
    view.resize(320, 300);
    view.show();
    // Send needs a message that is not blank and a number that is not empty after normalising;
    // Open needs a digit but no message. That is why "+" with "hello" enables Send alone, while
    // "call", which normalises to nothing, enables neither.
    const struct {
        QString phone;
        QString message;
        bool send;
        bool open;
    } cases[] = {
        {"", "hi", false, false},    {"+1 555", "", false, true},     {"+1 555", " hi ", true, true},
        {"+", "hello", true, false}, {"call", "hello", false, false},
    };
    for (const auto& c : cases) {
        view.phoneField()->setText(c.phone);
        view.messageField()->setPlainText(c.message);
        EXPECT_EQ(view.sendButton()->isEnabled(), c.send) << c.phone.toStdString() << "/" << c.message.toStdString();
        EXPECT_EQ(view.openButton()->isEnabled(), c.open) << c.phone.toStdString() << "/" << c.message.toStdString();
    }
    view.phoneField()->setText(" +1 555 010 2000 ");
    view.messageField()->setPlainText("Hi & bye = 1+1");
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    ASSERT_EQ(links.opened.size(), 1);
    // The plus of the number stays plain while the one inside the message becomes %2B, so the two
    // cannot be confused.
    EXPECT_EQ(links.opened.first().toString(QUrl::FullyEncoded), "sms:+15550102000?body=Hi%20%26%20bye%20%3D%201%2B1");
    EXPECT_EQ(defaults->string(kQuickTextLastPhoneKey, ""), "+1 555 010 2000");
    // Opening a draft successfully says nothing; a status appears just below, when no handler is
    // found.
    EXPECT_FALSE(view.sendStatus().has_value());
    links.handlerPresent = false;
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    EXPECT_EQ(view.sendStatus(), kNoDraftHandlerMessage);

    // Typed or pasted past 2,000 characters, the message keeps its first 2,000.
    view.messageField()->setPlainText(QString("é").repeated(2005));
    EXPECT_EQ(view.messageField()->toPlainText(), QString("é").repeated(2000));
    // A paste of megabytes is cut before the field takes it in, never laid out whole.
    view.messageField()->clear();
    // Records the longest text the document has held after a change. characterCount also counts
    // the closing paragraph separator, hence the -1.
    qsizetype peak = 0;
    QObject::connect(view.messageField()->document(), &QTextDocument::contentsChanged,
                     [&] { peak = std::max<qsizetype>(peak, view.messageField()->document()->characterCount() - 1); });
    // Seven characters repeated 600,000 times make 4.2 million. The final length alone could not
    // show whether the field took them all in before cutting; the peak does.
    QGuiApplication::clipboard()->setText(QString("pasted ").repeated(600'000));
    view.messageField()->paste();
    EXPECT_EQ(view.messageField()->toPlainText(), QString("pasted ").repeated(600'000).left(2000));
    EXPECT_LE(peak, 2000);
    // The clipboard is shared by the whole process, so the large text is not left behind for other
    // tests.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ContactViewsTest, QuickTextSendShowsProgressThenTheOutcome)
{
    QuickTextWidgetView view(ContactPanelMode::panel, *quickText, *defaults, sender, links.opener);
    // A short clearing time, so that the wait further down can safely outlast it.
    view.setNoticeClearDelay(40);
    view.show();
    view.phoneField()->setText(" +44 20 7946 0000 ");
    view.messageField()->setPlainText("  Say \"hi\" \\ there  ");
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    ASSERT_EQ(sender.requests.size(), 1);
    // The sender gets the normalised number and the trimmed message, while the field and the
    // remembered number keep the spaces inside.
    EXPECT_EQ(sender.requests[0].phone, "+442079460000");
    EXPECT_EQ(sender.requests[0].text, "Say \"hi\" \\ there");
    EXPECT_TRUE(view.isSending());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sender.requests.size(), 1) << "no second send while one runs";

    // Answering by hand ends the sending state at once, so the checks that follow need no wait.
    sender.requests[0].done({platform::MessageSendOutcome::Kind::sent, {}});
    EXPECT_FALSE(view.isSending());
    EXPECT_EQ(view.sendStatus(), kHandedOffMessage);
    EXPECT_FALSE(view.statusLabel()->property("warning").toBool());
    EXPECT_EQ(defaults->string(kQuickTextLastPhoneKey, ""), "+44 20 7946 0000");
    EXPECT_EQ(view.messageField()->toPlainText(), "  Say \"hi\" \\ there  ") << "the message stays";

    // A failure from a later send is not removed by the earlier notice's clearing.
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    // A failure text of nothing but white space would show as an empty line, so the standard
    // sentence takes its place.
    sender.requests[1].done({platform::MessageSendOutcome::Kind::failed, "  \n"});
    EXPECT_EQ(view.sendStatus(), kSendFallbackMessage);
    // 80 ms is twice the clearing time, so a timer left over from the first send's notice would
    // have gone off by now and wiped the failure.
    QTest::qWait(80);
    EXPECT_EQ(view.sendStatus(), kSendFallbackMessage);
    EXPECT_TRUE(view.statusLabel()->property("warning").toBool());

    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    sender.requests[2].done({platform::MessageSendOutcome::Kind::noDevice, {}});
    EXPECT_EQ(view.sendStatus(), kNoMessageDeviceMessage);

    // A lone "+" enables Send and is handed over as it is; the phone's answer is shown.
    view.phoneField()->setText("+");
    // This is the fourth press that went through; the one made during the first send added no
    // request.
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    ASSERT_EQ(sender.requests.size(), 4);
    EXPECT_EQ(sender.requests[3].phone, "+");
    sender.requests[3].done({platform::MessageSendOutcome::Kind::failed, " Invalid number "});
    // The phone's own wording is preferred to the standard sentence and is trimmed first.
    EXPECT_EQ(view.sendStatus(), "Invalid number");

    // An empty message never reaches the sender.
    bool answered = false;
    // Called directly because the Send button is disabled for a blank message. The function
    // therefore checks again for itself.
    sendViaMessages("+1 555", " \n ", sender, [&](SendOutcome outcome) {
        answered = true;
        EXPECT_EQ(outcome.message, "Enter a message to send.");
    });
    // The refusal is delivered through the event loop and not inside the call, so a caller can
    // rely on the same order of steps whether the message is refused or sent.
    EXPECT_FALSE(answered) << "answered later, as the sender would";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return answered; }));
    EXPECT_EQ(sender.requests.size(), 4);
}

TEST_F(ContactViewsTest, QuickTextTakesTheStripsNumberAndMovesFocus)
{
    // Both a remembered number and one handed over by the strip are present, so the checks show
    // that the handed-over number wins.
    defaults->setString(kQuickTextLastPhoneKey, "555 0000");
    defaults->setString(kQuickTextStripPendingPhoneKey, "  +1 555 7777 ");
    QuickTextWidgetView view(ContactPanelMode::menuBarPopover, *quickText, *defaults, sender, links.opener);
    view.show();
    view.activateWindow();
    // Keyboard focus is settled once the window is active; without this wait the focus checks
    // could run too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, tessarine::testing::kEventBoundMs));
    EXPECT_EQ(view.phoneField()->text(), "+1 555 7777");
    EXPECT_EQ(defaults->string(kQuickTextLastPhoneKey, ""), "+1 555 7777");
    // The hand-off is used up by being set to empty. The fallback "x" would appear if the key had
    // been removed instead.
    EXPECT_EQ(defaults->string(kQuickTextStripPendingPhoneKey, "x"), "");
    // The number is already filled in, so focus goes straight to the message.
    EXPECT_EQ(view.focusedField(), QuickTextWidgetView::Field::body);

    // While open: a new number replaces the field; blank hand-offs are neither used nor consumed.
    defaults->setString(kQuickTextStripPendingPhoneKey, "555 8888");
    EXPECT_EQ(view.phoneField()->text(), "555 8888");
    defaults->setString(kQuickTextStripPendingPhoneKey, "   ");
    EXPECT_EQ(view.phoneField()->text(), "555 8888");
    // Just a number that was used is cleared; the blank value stays exactly as it was written.
    EXPECT_EQ(defaults->string(kQuickTextStripPendingPhoneKey, ""), "   ");

    // Return in the number field moves to the message; Return in the message sends.
    view.phoneField()->setFocus();
    QTest::keyClick(view.phoneField(), Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), QuickTextWidgetView::Field::body);
    QTest::keyClicks(view.messageField(), "hello");
    // In the message field Return acts as a command and adds no line, so the text handed over is
    // "hello" without a line break.
    QTest::keyClick(view.messageField(), Qt::Key_Return);
    ASSERT_EQ(sender.requests.size(), 1);
    EXPECT_EQ(sender.requests[0].text, "hello");

    // Without a hand-off the number field takes focus, filled with the last number.
    defaults->setString(kQuickTextStripPendingPhoneKey, "");
    QuickTextWidgetView fresh(ContactPanelMode::menuBarPopover, *quickText, *defaults, sender, links.opener);
    fresh.show();
    fresh.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh, tessarine::testing::kEventBoundMs));
    // "555 8888" reached the open view as a hand-off and was remembered as the last number, which
    // a new view then starts with.
    EXPECT_EQ(fresh.phoneField()->text(), "555 8888");
    EXPECT_EQ(fresh.focusedField(), QuickTextWidgetView::Field::phone);
}

TEST_F(ContactViewsTest, StripItemsShowTheShownFavoritesAtTheStripScale)
{
    // The scale is set before the items are built. The base size of 26 then becomes 52 in the
    // strip.
    store.setTessarineMenuBarScale(2.0);
    const ContactFavorite ann = shown(*faceTime, "ann", "+15550102000", "Ann Lee", true);
    shown(*faceTime, "bob", "5550100", "Bob Stone", false);
    faceTime->addFavorite(favorite("hidden", "1", "Not Shown"));

    ContactMenuBarView strip(ContactMenuBarView::Kind::faceTime, services(*faceTime), {});
    // The context flag marks the second item as a preview, which ignores the strip's scale; both
    // are built from the same services.
    ContactMenuBarView preview(ContactMenuBarView::Kind::faceTime, services(*faceTime), {true});
    // Three favourites exist, but the third was never turned on, so two pictures appear.
    ASSERT_EQ(strip.pictures().size(), 2);
    EXPECT_EQ(strip.pictures()[0]->toolTip(), "FaceTime Ann Lee");
    EXPECT_TRUE(strip.pictures()[0]->hasPicture());
    EXPECT_FALSE(strip.pictures()[1]->hasPicture());
    EXPECT_EQ(strip.symbolButton()->size(), QSize(52, 52));
    EXPECT_EQ(strip.pictures()[0]->size(), QSize(52, 52));
    // Symbol 52, gap 8, two pictures of 52 and one gap of 8 between them: 172 wide. At scale 1 the
    // same sum gives 86.
    EXPECT_EQ(strip.sizeHint(), QSize(52 + 8 + 52 * 2 + 8, 52));
    EXPECT_EQ(preview.symbolButton()->size(), QSize(26, 26)) << "the configure preview draws at scale 1";
    EXPECT_EQ(preview.sizeHint(), QSize(26 + 4 + 26 * 2 + 4, 26));
    // Neither item sits in a layout, so both are given their preferred size by hand.
    strip.resize(strip.sizeHint());
    preview.resize(preview.sizeHint());
    saveShot(&strip, "facetime-strip");

    // A click on a picture calls at once; the popover stays shut.
    strip.show();
    QTest::mouseClick(strip.pictures()[0], Qt::LeftButton);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened[0].toString(), "tel:+15550102000");
    EXPECT_EQ(defaults->string(kFaceTimeLastPhoneKey, ""), ann.phoneNumber);
    EXPECT_FALSE(strip.showPopover());

    // A favourite turned on while the item is on screen appears at its place in the list.
    const ContactFavorite added = favorite("cy", "5550199", "Cy Twombly");
    faceTime->addFavorite(added);
    // Adding alone changes nothing on the strip, since a new favourite starts hidden; the picture
    // comes with setShowInWidget.
    EXPECT_EQ(strip.pictures().size(), 2);
    faceTime->setShowInWidget(true, added.id);
    ASSERT_EQ(strip.pictures().size(), 3);
    // Qt keeps a child created after its parent was shown hidden until it is shown itself, so a
    // picture added late could take up room without being seen.
    for (StripFavoritePicture* picture : strip.pictures())
        EXPECT_TRUE(picture->isVisible()) << picture->toolTip().toStdString();
    EXPECT_EQ(strip.pictures().last()->toolTip(), "FaceTime Cy Twombly");
    // A third picture adds its own 52 and one more gap: 52 + 8 + 156 + 16 = 232.
    EXPECT_EQ(strip.sizeHint(), QSize(52 + 8 + 52 * 3 + 8 * 2, 52));

    // Hiding every favourite leaves the symbol alone.
    for (const ContactFavorite& f : faceTime->favorites())
        faceTime->setShowInWidget(false, f.id);
    EXPECT_TRUE(strip.pictures().isEmpty());
    // The whole row is hidden and not just emptied; otherwise the gap of 8 beside the symbol would
    // still count in the width.
    EXPECT_TRUE(strip.pictureStrip()->isHidden());
    EXPECT_EQ(strip.sizeHint(), QSize(52, 52));
}

TEST_F(ContactViewsTest, QuickTextPicturesOpenThePopoverWithTheirNumber)
{
    shown(*quickText, "ann", "+15550102000", "Ann Lee", true);
    shown(*quickText, "bob", "5550100", "Bob Stone", false);
    ContactMenuBarView strip(ContactMenuBarView::Kind::quickText, services(*quickText), {});
    strip.resize(strip.sizeHint());
    strip.show();
    saveShot(&strip, "quicktext-strip");
    EXPECT_EQ(strip.pictures()[1]->toolTip(), "Quick Text Bob Stone");

    // Unlike a FaceTime picture, which calls at once, a Quick Text picture opens the popover so
    // that a message can be written.
    QTest::mouseClick(strip.pictures()[0], Qt::LeftButton);
    ASSERT_TRUE(strip.showPopover());
    ASSERT_NE(strip.popover(), nullptr);
    // Without the cast there is no way to the phone field; a null result stops the test before it
    // is used.
    auto* panel = qobject_cast<QuickTextWidgetView*>(strip.popover()->content());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return panel->phoneField()->text() == "+15550102000"; }))
        << panel->phoneField()->text().toStdString();
    // The number travels through the pending setting. Its being empty shows that the panel has
    // taken it, so the next popover will not see it again.
    EXPECT_EQ(defaults->string(kQuickTextStripPendingPhoneKey, "x"), "");
    EXPECT_EQ(strip.popover()->contentSize(), QSize(320, 380));
    saveShot(panel, "quicktext-popover");

    // Another picture while open keeps the same popover and hands over its number.
    strip::StripPopover* open = strip.popover();
    // Comparing the pointers shows that the open popover was kept, so text already typed there is
    // not lost; the number reaches it through the same setting.
    QTest::mouseClick(strip.pictures()[1], Qt::LeftButton);
    EXPECT_EQ(strip.popover(), open);
    EXPECT_EQ(panel->phoneField()->text(), "5550100");

    // The symbol closes it; a click opens a fresh one.
    strip.symbolButton()->click();
    // The symbol works as a switch: the first click closes the popover the picture opened, the
    // second opens one again.
    EXPECT_FALSE(strip.showPopover());
    strip.symbolButton()->click();
    EXPECT_TRUE(strip.showPopover());
    strip.setShowPopover(false);
}

TEST_F(ContactViewsTest, PanelsTakeTheLookOfTheirPopover)
{
    shown(*quickText, "ann", "1", "Ann Lee", false);
    // Stands in for a dark popover: its palette has light text on a dark ground, and a child
    // without colours of its own takes it over.
    QWidget dark;
    QPalette palette = dark.palette();
    palette.setColor(QPalette::Window, QColor(38, 38, 40));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    dark.setPalette(palette);
    // Built first and then put into the popover, as the anchor does.
    auto* view = new QuickTextWidgetView(ContactPanelMode::menuBarPopover, *quickText, *defaults, sender, links.opener);
    view->phoneField()->setText("555");
    view->openInMessages();
    links.handlerPresent = false;
    // The second try finds no handler and sets the warning before the view moves, so the check
    // below also shows that the status outlives the change of parent.
    view->openInMessages();
    // The holder now owns the view and will delete it, and its palette reaches the view's
    // children. Colours fixed while the view was being built would stay dark here.
    view->setParent(&dark);
    const auto lightness = [](const QWidget* widget) {
        return widget->palette().color(QPalette::WindowText).lightnessF();
    };
    EXPECT_GT(lightness(view->favoritesSection()->findChild<QLabel*>()), 0.5) << "the Favorites title";
    EXPECT_TRUE(view->statusLabel()->property("warning").toBool());
    // The symbol is drawn on a worker and handed to the button when ready.
    const auto lightPixels = [view] {
        const QImage icon = view->openButton()->icon().pixmap(16, 16).toImage();
        int count = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                count += icon.pixelColor(x, y).alpha() > 128 && icon.pixelColor(x, y).lightnessF() > 0.5;
        return count;
    };
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return lightPixels() > 0; }))
        << "the button's symbol is drawn light on the dark ground";
}

TEST_F(ContactViewsTest, AvatarsDrawPicturesOrInitials)
{
    QWidget holder;
    holder.setStyleSheet("background: white; color: black;");
    QuickTextAvatarView initials(std::nullopt, "ann lee", 40, &holder);
    // Bytes that do not decode leave the initials in place, just as having no picture does.
    QuickTextAvatarView broken(QByteArray("not an image"), "Madonna", 40, &holder);
    // Twice as wide as high, so filling the circle means cutting off the sides. Fitted whole, it
    // would be 40x20 and leave the top quarter of the circle empty.
    QuickTextAvatarView wide(pngBytes({80, 40}, Qt::red), "Wide", 40, &holder);
    EXPECT_EQ(initials.size(), QSize(40, 40));
    EXPECT_EQ(initials.initials(), "AL");
    EXPECT_EQ(broken.initials(), "MA");
    // The picture is decoded on a worker; the initials stand in until it comes.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return wide.grab().toImage().pixelColor(20, 2).red() == 255; }));
    const QImage picture = wide.grab().toImage();
    // Filled to the edge of the circle at the middle of each side, transparent in the corners.
    EXPECT_EQ(picture.pixelColor(20, 2).red(), 255);
    EXPECT_EQ(picture.pixelColor(2, 20).red(), 255);
    // The corner lies about 27 from the centre and the radius is 20, so nothing may be drawn
    // there.
    EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0);
}

TEST_F(ContactViewsTest, PagesScreenshots)
{
    ContactFavorite withPicture = favorite("ann", "+15550102000", "Ann Lee");
    withPicture.thumbnailData = pngBytes({60, 60}, QColor(200, 90, 40));
    faceTime->addFavorite(withPicture);
    faceTime->setShowInWidget(true, withPicture.id);
    faceTime->addFavorite(favorite("bob", "5550100", "Bob Stone"));
    quickText->addFavorite(favorite("cy", "+442079460000", "Cy Twombly"));
    // The page is given a function that makes an empty address book, so no real contacts can end
    // up in the screenshots.
    ContactFavoritesSettingsPage faceTimePage(ContactFavoritesSettingsPage::Kind::faceTime, *faceTime, *defaults,
                                              [] { return platform::AddressBook({}); });
    ContactFavoritesSettingsPage quickTextPage(ContactFavoritesSettingsPage::Kind::quickText, *quickText, *defaults,
                                               [] { return platform::AddressBook({}); });
    for (ContactFavoritesSettingsPage* page : {&faceTimePage, &quickTextPage}) {
        page->resize(560, 460);
        page->show();
        // Lets pending layout and paint events run before the pages are saved.
        QCoreApplication::processEvents();
    }
    saveShot(&faceTimePage, "facetime-page");
    saveShot(&quickTextPage, "quicktext-page");
    // The page counts both favourites although Bob is hidden from the strip; hidden ones have to
    // stay listed so that they can be turned on.
    EXPECT_EQ(faceTimePage.rows().size(), 2);
    EXPECT_EQ(quickTextPage.rows().size(), 1);
}

// The desktop's handler is asked for without the panel waiting: a call whose answer has not come yet
// leaves the panel free, and a missing handler is said once the answer comes, in the panel or, for a
// tap on the strip, on the strip.
TEST_F(ContactViewsTest, CallsWaitForTheHandlerAnswerWithoutHoldingThePanel)
{
    // With the answers held, a click returns before it is known whether there is a handler, which
    // is how the real check behaves.
    links.answerLater = true;
    links.handlerPresent = false;
    FaceTimeWidgetView view(ContactPanelMode::panel, *faceTime, *defaults, links.opener);
    view.resize(320, 240);
    view.show();
    view.phoneField()->setText("+1 555 010 2000");
    view.videoButton()->click();
    EXPECT_TRUE(links.opened.isEmpty());
    EXPECT_FALSE(view.callStatus().has_value()) << "nothing is said before the desktop has answered";
    links.releaseAnswers();
    // The link is opened after the answer is yes; a no leaves the list empty and sets the status
    // instead.
    EXPECT_TRUE(links.opened.isEmpty());
    EXPECT_EQ(view.callStatus(), kNoCallHandlerMessage);

    // The same view is used again, so the earlier failure must not block the next call.
    links.handlerPresent = true;
    view.audioButton()->click();
    links.releaseAnswers();
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first().toString(), "tel:+15550102000");

    // A picture tapped on the strip with no handler: the strip flashes the line.
    const ContactFavorite ann = shown(*faceTime, "ann", "+1 555 010 2000", "Ann Lee", false);
    QStringList notices;
    ContactMenuBarView::Services strip = services(*faceTime);
    // The strip item reports through this callback, which here collects the messages for
    // comparison.
    strip.showNotice = [&notices](const QString& message) { notices.append(message); };
    ContactMenuBarView item(ContactMenuBarView::Kind::faceTime, strip, settings::StripViewContext{});
    item.show();
    links.handlerPresent = false;
    ASSERT_FALSE(item.pictures().isEmpty());
    QTest::mouseClick(item.pictures()[0], Qt::LeftButton);
    EXPECT_TRUE(notices.isEmpty());
    links.releaseAnswers();
    EXPECT_EQ(notices, QStringList{kNoCallHandlerMessage});
    // The one link is from the panel's audio call above; the tap on the strip opened none.
    EXPECT_EQ(links.opened.size(), 1);
}

// The desktop's own check runs xdg-mime off the main thread. Stand-ins of the tool answer with a handler,
// with none, with an error, or not at all; the one that never answers counts as no handler once its
// time is up, and a desktop without the tool leaves the open itself to try.
TEST_F(ContactViewsTest, TheDesktopHandlerCheckAsksXdgMimeInTheBackground)
{
    // found is the answer expected from the look-up, which is not the same as a handler being
    // known: for "absent" it is true.
    struct Case {
        const char* name;
        const char* script; // nullptr: no xdg-mime on the path at all
        bool found;
    };
    // A clean exit without output counts as no handler, like an error code. "hung" calls sleep by
    // its full path, since the test's path has no system folders, and exec puts sleep in the
    // shell's place, so ending that one process ends the wait.
    const Case cases[] = {
        {"handler", "#!/bin/sh\necho org.gnome.Calls.desktop\n", true},
        {"none", "#!/bin/sh\nexit 0\n", false},
        {"error", "#!/bin/sh\necho 'xdg-mime: no method available' >&2\nexit 3\n", false},
        {"hung", "#!/bin/sh\nexec /bin/sleep 30\n", false},
        {"absent", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps one case's tool from being found by the next.
        const QString bin = home.path() + QStringLiteral("/bin-") + QLatin1String(c.name);
        ASSERT_TRUE(QDir().mkpath(bin));
        if (c.script) {
            QFile tool(bin + QStringLiteral("/xdg-mime"));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write(c.script);
            tool.close();
            tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The path holds this one folder, so an installed xdg-mime cannot answer; "absent" depends
        // on that.
        tessarine::testing::EnvGuard path("PATH", bin.toUtf8());
        // Half a second is the time limit that "hung" runs into, far below its 30 seconds of
        // sleep.
        LinkOpener desktop = LinkOpener::desktop(std::chrono::milliseconds(500));
        QObject context;
        // The optional keeps "no answer yet" apart from an answer of no, which a plain bool could
        // not.
        std::optional<bool> answer;
        desktop.findHandler(QStringLiteral("tel"), &context, [&answer](bool found) { answer = found; });
        EXPECT_FALSE(answer.has_value()) << "the answer comes later, never inside the call";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.found);
    }
}

// The calling app xdg-mime names is started with the link itself, so one whose program is missing is
// said rather than nothing happening; one that starts gets the "tel:" link as its argument.
TEST_F(ContactViewsTest, TheNamedCallingAppIsStartedWithTheLinkOrSaidToBeBroken)
{
    const QString bin = home.path() + QStringLiteral("/bin");
    // Desktop entries are looked up in the applications folder under the user's data folder, here
    // the one of the test's own home.
    const QString apps = home.dataHome() + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(apps));
    // ASSERT_TRUE needs a function that returns nothing, and on failure it leaves just this helper
    // and not the whole test.
    const auto write = [](const QString& path, const QByteArray& text, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // The two scripts must be executable to run; the desktop entry is merely read.
        if (executable)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QString record = home.path() + QStringLiteral("/called");
    write(bin + QStringLiteral("/xdg-mime"), "#!/bin/sh\necho org.example.Phone.desktop\n", true);
    // printf repeats its format for each argument, so the file has one argument per line and shows
    // where they were split.
    write(bin + QStringLiteral("/phone"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n", true);
    tessarine::testing::EnvGuard path("PATH", bin.toUtf8() + ":/usr/bin:/bin");
    struct Case {
        const char* name;
        QByteArray exec;
        std::optional<QString> status;
    };
    // "%u" in a desktop entry stands for one link. Both rows use the same entry name, so the
    // program behind it is the one thing that differs.
    const Case cases[] = {
        {"starts", "phone --dial %u", std::nullopt},
        {"missing program", "no-such-phone %u", kCallHandlerDidNotStartMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record left by an earlier case would satisfy the wait further down, so it goes first.
        QFile::remove(record);
        write(apps + QStringLiteral("/org.example.Phone.desktop"),
              "[Desktop Entry]\nType=Application\nName=Phone\nExec=" + c.exec + "\nMimeType=x-scheme-handler/tel;\n",
              false);
        LinkOpener desktop = LinkOpener::desktop(std::chrono::seconds(10));
        QObject context;
        // The outer optional says whether the call has finished and the inner one holds its
        // message, if there is one.
        std::optional<std::optional<QString>> status;
        bool lookingUp = false;
        placeFaceTimeCall(
            QStringLiteral("+1 555 010 2000"), true, kFaceTimeLastPhoneKey,
            [&](std::optional<QString> message) {
                // An empty message does not count as the result here; success is noted by the
                // look-up callback below.
                if (message)
                    status = message;
            },
            *defaults, desktop, &context,
            [&](bool looking) {
                lookingUp = looking;
                // The look-up ending with no message noted means success, stored as a set outer
                // value with an empty inner one. The check on status keeps a message that came
                // earlier from being overwritten.
                if (!looking && !status)
                    status = std::optional<QString>();
            });
        EXPECT_TRUE(lookingUp) << "looking up, told at once";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !lookingUp && status.has_value(); }));
        EXPECT_EQ(*status, c.status);
        if (!c.status) {
            // The app runs as its own process and may write after the status is known. The shell
            // creates the file before filling it, so the wait is for a size above zero and not for
            // the file to exist.
            ASSERT_TRUE(tessarine::testing::waitUntil([&] { return QFileInfo(record).size() > 0; }));
            QFile called(record);
            ASSERT_TRUE(called.open(QIODevice::ReadOnly));
            // The app gets two arguments: its own option unchanged, and the whole link in place of
            // "%u", as tel: although an audio call was asked for.
            EXPECT_EQ(called.readAll(), QByteArray("--dial\ntel:+15550102000\n"));
        }
    }
}

} // namespace
