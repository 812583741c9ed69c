// The favourites stores and the shared picture store: their rules, their stored JSON, and what
// survives a reload.
#include "ContactsFixture.h"
#include "platform/work/WorkerPool.h"
#include "support/WaitUntil.h"

#include <QJsonObject>

using namespace tessarine;
using namespace tessarine::widgets::contacts;

namespace {

// Reduces a list to its numbers in list order, so that one comparison covers content and order
// together.
QStringList phones(const QList<ContactFavorite>& list)
{
    QStringList result;
    for (const auto& f : list)
        result << f.phoneNumber;
    return result;
}

TEST_F(ContactsTest, AddingReplacesTheSameNumberStartsHiddenAndStopsAtTwenty)
{
    // A favourite is replaced when both contact and number match. The next two share one of the
    // two each, the contact "ann" or the number "+1555", and so stay as separate entries.
    const ContactFavorite first = favorite("ann", "+1555");
    faceTime->addFavorite(first);
    faceTime->addFavorite(favorite("ann", "+1666"));
    faceTime->addFavorite(favorite("bob", "+1555"));
    // Same contact and number as the first but another id, which lets the checks tell a
    // replacement from an ignored add.
    const ContactFavorite again = favorite("ann", "+1555");
    faceTime->addFavorite(again);
    EXPECT_EQ(phones(faceTime->favorites()), QStringList({"+1666", "+1555", "+1555"}));
    EXPECT_EQ(faceTime->favorites().last().id, again.id) << "moved to the end with the new id";
    // Three favourites remain and all three are hidden. A leftover id of the replaced one would
    // make this 4.
    EXPECT_EQ(faceTime->hiddenFromWidgetIds().size(), 3) << "the replaced id is pruned";
    EXPECT_FALSE(faceTime->hiddenFromWidgetIds().contains(first.id));
    EXPECT_TRUE(faceTime->widgetFavorites().isEmpty()) << "new favourites start hidden";

    faceTime->setShowInWidget(true, again.id);
    EXPECT_EQ(faceTime->widgetFavorites().size(), 1);
    EXPECT_TRUE(quickText->favorites().isEmpty()) << "the two widgets keep their own lists";

    // Three favourites exist, so i from 3 to 19 adds 17 and reaches 20. They share the number "1",
    // but their contacts differ, so none replaces another.
    for (int i = 3; i < 20; ++i)
        faceTime->addFavorite(favorite(QString("c%1").arg(i), "1"));
    ASSERT_EQ(faceTime->favorites().size(), 20);
    EXPECT_TRUE(faceTime->isFull());
    // The add over the limit is dropped without an error. The unchanged last entry shows that no
    // older favourite was pushed out to make room.
    faceTime->addFavorite(favorite("twenty-first", "1"));
    EXPECT_EQ(faceTime->favorites().size(), 20);
    EXPECT_EQ(faceTime->favorites().last().contactIdentifier, "c19");
    // The old "c5" leaves as the new one joins, so the count stays at 20 and the limit is not
    // broken.
    faceTime->addFavorite(favorite("c5", "1"));
    EXPECT_EQ(faceTime->favorites().last().contactIdentifier, "c5") << "a full list still takes a replacement";

    faceTime->removeFavorite(again.id);
    EXPECT_EQ(faceTime->favorites().size(), 19);
    EXPECT_FALSE(faceTime->hiddenFromWidgetIds().contains(again.id));
}

TEST_F(ContactsTest, StoredJsonKeepsItsKeysAndReadsEitherCase)
{
    ContactFavorite f = favorite("ann", "+15550102000");
    f.thumbnailData = QByteArray("pic");
    faceTime->addFavorite(f);
    const QJsonObject object = stored(FaceTimeFavoritesManager::kKey).first().toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // written order. Comparing the whole list makes an extra key fail as well as a missing one.
    EXPECT_EQ(object.keys(), QStringList({"contactIdentifier", "displayName", "id", "localizedPhoneLabel",
                                          "phoneNumber", "thumbnailData"}));
    // QUuid writes lower case, so the stored form needs the explicit toUpper.
    EXPECT_EQ(object["id"].toString(), f.id.toString(QUuid::WithoutBraces).toUpper());
    // "cGlj" is the Base64 text of the three bytes "pic"; JSON cannot hold raw bytes.
    EXPECT_EQ(object["thumbnailData"].toString(), "cGlj");
    // The new favourite starts hidden, so its id is already in the hidden set, spelled exactly as
    // in the list.
    EXPECT_EQ(stored(FaceTimeFavoritesManager::kWidgetVisibilityKey), QJsonArray({object["id"]}));
    EXPECT_FALSE(defaults->data(FaceTimeFavoritesManager::kKey)->contains('\n')) << "compact";

    // Lower-case ids load and are written back in upper case at once; unknown keys are ignored.
    QJsonObject lower = object;
    lower["id"] = object["id"].toString().toLower();
    lower["extra"] = 1;
    // The FaceTime record is planted under Quick Text's key, so this also shows that both lists
    // share one format. toJson() indents by default, so the loader has to accept more than the
    // compact form.
    defaults->setData(QuickTextFavoritesManager::kKey, QJsonDocument(QJsonArray{lower}).toJson());
    reload();
    ASSERT_EQ(quickText->favorites().size(), 1);
    EXPECT_EQ(stored(QuickTextFavoritesManager::kKey).first().toObject()["id"], object["id"]);
    EXPECT_EQ(stored(QuickTextFavoritesManager::kWidgetVisibilityKey), QJsonArray())
        << "absent hidden set is written empty";
}

TEST_F(ContactsTest, UnreadableStoredValuesAreKeptAside)
{
    // Elements without "displayName": the list loads empty and the stored bytes stay until a write,
    // which first copies them aside.
    const QByteArray broken =
        R"([{"id":"6F1C0D4E-1111-4222-8333-944455556666","contactIdentifier":"a","phoneNumber":"1","localizedPhoneLabel":"phone"}])";
    // One element without a required key makes the whole list unreadable; the loader does not keep
    // a partial list.
    defaults->setData(FaceTimeFavoritesManager::kKey, broken);
    defaults->setData(FaceTimeFavoritesManager::kWidgetVisibilityKey, "[\"AAAA\"]");
    // Pictures are stored as Base64 strings, so the number 12 makes this map undecodable.
    defaults->setData(SharedContactAvatarStore::defaultsKey, "{\"ann\": 12}");
    reload();
    EXPECT_TRUE(faceTime->favorites().isEmpty());
    EXPECT_TRUE(avatars->entries().isEmpty());
    // Loading must not write here: saving the empty list at this point would destroy the bytes
    // before they were copied aside.
    EXPECT_EQ(defaults->data(FaceTimeFavoritesManager::kKey), broken);
    EXPECT_EQ(defaults->data(FaceTimeFavoritesManager::kWidgetVisibilityKey), "[\"AAAA\"]")
        << "not read while the list is unreadable";

    faceTime->addFavorite(favorite("ann", "1"));
    EXPECT_EQ(defaults->data(FaceTimeFavoritesManager::kKey + ".unreadable"), broken);
    // The new list starts from empty, so it holds just the added favourite; the broken entry lives
    // on under the ".unreadable" key.
    EXPECT_EQ(stored(FaceTimeFavoritesManager::kKey).size(), 1);
    // The picture store follows the same rule, with save() as the write that first copies the old
    // bytes aside.
    avatars->setEntries({{"ann", "x"}});
    avatars->save();
    EXPECT_EQ(defaults->data(SharedContactAvatarStore::defaultsKey + ".unreadable"), "{\"ann\": 12}");

    // A hidden set that does not decode is replaced by "[]" at load, its bytes copied aside first.
    defaults->setData(QuickTextFavoritesManager::kKey, defaults->data(FaceTimeFavoritesManager::kKey).value());
    // The list planted with it is valid, so the hidden set is the one broken value. Unlike a
    // broken list, it is replaced during the load and does not wait for a later write.
    defaults->setData(QuickTextFavoritesManager::kWidgetVisibilityKey, "not json");
    reload();
    EXPECT_EQ(quickText->favorites().size(), 1);
    EXPECT_EQ(defaults->data(QuickTextFavoritesManager::kWidgetVisibilityKey), "[]");
    EXPECT_EQ(defaults->data(QuickTextFavoritesManager::kWidgetVisibilityKey + ".unreadable"), "not json");
}

TEST_F(ContactsTest, HiddenIdsOfGoneFavoritesArePrunedOnLoad)
{
    const ContactFavorite kept = favorite("ann", "1");
    faceTime->addFavorite(kept);
    // The set already holds the id of the kept favourite, because new favourites start hidden. The
    // random id appended here belongs to no favourite.
    QJsonArray hidden = stored(FaceTimeFavoritesManager::kWidgetVisibilityKey);
    hidden.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    defaults->setData(FaceTimeFavoritesManager::kWidgetVisibilityKey, QJsonDocument(hidden).toJson());
    reload();
    // The first check looks at the set in memory and the next at the stored one, so pruning on
    // load has to be written back too.
    EXPECT_EQ(faceTime->hiddenFromWidgetIds(), QSet<QUuid>({kept.id}));
    EXPECT_EQ(stored(FaceTimeFavoritesManager::kWidgetVisibilityKey).size(), 1);
}

TEST_F(ContactsTest, PicturesAreSharedByContactAcrossBothWidgetsAndReloads)
{
    // An older favourite carrying its own picture gives it to the shared store on load, unless the
    // store already has one for that contact.
    ContactFavorite old = favorite("ann", "1");
    old.customAvatarData = QByteArray("own");
    ContactFavorite other = favorite("bob", "2");
    other.customAvatarData = QByteArray("bob-own");
    defaults->setData(FaceTimeFavoritesManager::kKey, QJsonDocument(QJsonArray{old.toJson(), other.toJson()}).toJson());
    // The text decodes to "store". Bob's favourite carries "bob-own", so the different bytes show
    // which of the two won.
    defaults->setData(SharedContactAvatarStore::defaultsKey, R"({"bob":"c3RvcmU="})");
    reload();
    EXPECT_EQ(avatars->avatarData("ann"), QByteArray("own"));
    EXPECT_EQ(avatars->avatarData("bob"), QByteArray("store"));
    // The favourite's own copy has to go once it has moved. If it stayed, the next load after a
    // clear would put the old picture back into the shared store.
    for (const auto& value : stored(FaceTimeFavoritesManager::kKey))
        EXPECT_FALSE(value.toObject().contains("customAvatarData"));

    // A picture chosen on one page shows for the same contact in the other widget, after a restart too.
    const ContactFavorite ftAnn2 = favorite("ann", "3");
    // Another number makes this a separate favourite of the same contact; the picture belongs to
    // the contact, so both show it.
    faceTime->addFavorite(ftAnn2);
    const ContactFavorite qtAnn = favorite("ann", "1");
    quickText->addFavorite(qtAnn);
    const QString picture = file("pictures/wide.png", pngBytes({1024, 512}, Qt::blue));
    quickText->setCustomAvatar(picture, qtAnn.id);
    // Read and encoded on a worker.
    // The contact had a picture already ("own"): the new one replaces it.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return avatars->avatarData("ann").value_or("own") != QByteArray("own"); }));
    // The reload proves that the picture was saved and not just held in memory.
    reload();
    const std::optional<QByteArray> jpeg = avatars->avatarData("ann");
    ASSERT_TRUE(jpeg.has_value());
    // The longer side shrinks to 256: 1024x512 is divided by 4 and becomes 256x128, stored as
    // JPEG.
    EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), QSize(256, 128));
    EXPECT_EQ(favoritePicture(faceTime->favorites().first(), avatars->avatarData("ann")), jpeg);

    // Clearing it for any favourite of the contact clears it everywhere; removing leaves it.
    faceTime->removeFavorite(ftAnn2.id);
    // Removing one favourite must leave the picture, since the contact's other favourites in both
    // widgets still use it.
    EXPECT_TRUE(avatars->avatarData("ann").has_value());
    faceTime->clearCustomAvatar(faceTime->favorites().first().id);
    EXPECT_FALSE(avatars->avatarData("ann").has_value());
    reload();
    EXPECT_FALSE(avatars->avatarData("ann").has_value());

    // A file that is not an image stores nothing.
    quickText->setCustomAvatar(file("pictures/not.png", "text"), qtAnn.id);
    // A good image with an id that belongs to no favourite stores nothing either, as there is no
    // contact to file it under.
    quickText->setCustomAvatar(picture, QUuid::createUuid());
    // A check that nothing happened needs the work to be over. The pool is drained first, then the
    // events carrying results back to this thread are run; without both steps the check could pass
    // too early.
    ASSERT_TRUE(platform::workerPool().waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(avatars->avatarData("ann").has_value());
}

TEST(SharedContactAvatarStoreTest, DownscalesWithinTheLimitAndNeverToNothing)
{
    // The longer side is brought down to 256 and the other is rounded down, but not below 1. For
    // 300x100 that is 100 * 256 / 300 = 85.3, so 85; for 3000x2 it is 0.17, so 1. An image already
    // within the limit keeps its size.
    const struct {
        QSize in;
        QSize out;
    } cases[] = {
        {{1024, 512}, {256, 128}}, {{300, 100}, {256, 85}}, {{257, 256}, {256, 255}},
        {{200, 100}, {200, 100}},  {{3000, 2}, {256, 1}},   {{1, 5000}, {1, 256}},
    };
    for (const auto& c : cases) {
        QImage image(c.in, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before it is scaled and encoded.
        image.fill(Qt::red);
        EXPECT_EQ(SharedContactAvatarStore::downscaledImage(image, 256).size(), c.out)
            << c.in.width() << "x" << c.in.height();
        const std::optional<QByteArray> jpeg = SharedContactAvatarStore::avatarJPEGData(image);
        ASSERT_TRUE(jpeg.has_value());
        // These two bytes open a JPEG stream; the check runs on the one-pixel-thin shapes as well.
        EXPECT_TRUE(jpeg->startsWith("\xff\xd8")) << "JPEG";
    }
    // A null image has nothing to encode, so the result is no value and not an empty array.
    EXPECT_FALSE(SharedContactAvatarStore::avatarJPEGData(QImage()).has_value());
}

} // namespace
