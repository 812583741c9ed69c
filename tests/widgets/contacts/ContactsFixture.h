#pragma once

#include "platform/contacts/AddressBook.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TempHome.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace tessarine::widgets::contacts {

inline QString contactsData(const QString& name)
{
    return QStringLiteral(TESSARINE_TEST_DATA_DIR "/contacts/") + name;
}

inline QByteArray pngBytes(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Records the links the panels and strip items open, and answers whether a handler exists: at once,
// or, with `answerLater`, only when the test releases the held answers.
struct RecordingOpener {
    QList<QUrl> opened;
    bool handlerPresent = true;
    // Whether the handler starts when asked to open.
    bool handlerStarts = true;
    bool answerLater = false;
    QList<std::function<void()>> heldAnswers;
    LinkOpener opener{[this](const QUrl& url) {
                          opened.append(url);
                          return handlerStarts;
                      },
                      [this](const QString&, QObject*, std::function<void(bool)> answer) {
                          if (!answerLater) {
                              answer(handlerPresent);
                              return;
                          }
                          heldAnswers.append([this, answer] { answer(handlerPresent); });
                      }};
    void releaseAnswers()
    {
        const auto answers = std::exchange(heldAnswers, {});
        for (const auto& answer : answers)
            answer();
    }
};

// Isolated contact widgets: a temporary HOME, in-memory preferences and both favourites stores on one
// avatar store.
class ContactsTest : public ::testing::Test {
protected:
    ContactsTest() : defaults(platform::UserDefaults::inMemory()) { reload(); }

    // New stores on the same preferences, as after a restart.
    void reload()
    {
        faceTime.reset();
        quickText.reset();
        avatars = std::make_unique<SharedContactAvatarStore>(*defaults);
        faceTime = std::make_unique<FaceTimeFavoritesManager>(*defaults, *avatars);
        quickText = std::make_unique<QuickTextFavoritesManager>(*defaults, *avatars);
    }

    static ContactFavorite favorite(const QString& contact, const QString& phone,
                                    const QString& name = QStringLiteral("Ann Lee"))
    {
        ContactFavorite f;
        f.id = QUuid::createUuid();
        f.contactIdentifier = contact;
        f.phoneNumber = phone;
        f.localizedPhoneLabel = QStringLiteral("mobile");
        f.displayName = name;
        return f;
    }

    QJsonArray stored(const QString& key) const
    {
        return QJsonDocument::fromJson(defaults->data(key).value_or(QByteArray())).array();
    }

    // A file under HOME with these bytes.
    QString file(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = home.file(relative);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }

    // A source that is there but cannot be read as cards: a file without read permission, or, for a
    // user who can read everything (root), a socket.
    QString unreadableSource()
    {
        const QString path = home.file(QStringLiteral("locked/contacts.vcf"));
        if (::geteuid() != 0) {
            file(QStringLiteral("locked/contacts.vcf"), "BEGIN:VCARD\nEND:VCARD\n");
            QFile::setPermissions(path, QFileDevice::Permissions());
        } else {
            m_socket = std::make_unique<QLocalServer>();
            m_socket->listen(path);
        }
        return path;
    }

    testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<SharedContactAvatarStore> avatars;
    std::unique_ptr<FaceTimeFavoritesManager> faceTime;
    std::unique_ptr<QuickTextFavoritesManager> quickText;

private:
    std::unique_ptr<QLocalServer> m_socket;
};

} // namespace tessarine::widgets::contacts
