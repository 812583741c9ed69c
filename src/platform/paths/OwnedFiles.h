#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace tessarine::platform {

// Files the program keeps in a folder of its own (custom icons, mood pictures): replaced without a
// moment in which the old one is gone and the new one not yet there, and deleted only when they are
// its own.

// The extension a copied custom picture keeps: the source's, in lower case, when it is png, jpg, jpeg
// or icns; otherwise "png" (the bytes are copied unchanged either way).
QString customPictureExtension(const QString& sourcePath);

// Copies a file the user picked into a folder of the program's own on the program's workers, so a
// camera's photo on a slow or network disk never holds up the GUI thread. A copy goes byte for byte
// into a temporary file in that folder and is then renamed over its destination; it reads only a
// regular file of at most its `maxBytes` (a FIFO or a device picked by mistake is refused at once,
// never read). Copies under one key (the record the picture belongs to) run one after another in the
// order asked, and one asked while another of its key waits replaces it: the last pick wins.
class OwnedFileCopies : public QObject {
    Q_OBJECT
public:
    // True once the copy is in place; false with nothing changed when the source was refused or a
    // step failed.
    using Done = std::function<void(bool copied)>;

    explicit OwnedFileCopies(QObject* parent = nullptr);

    // `done` comes on this object's thread, and never for a copy replaced while it waited or once
    // this object is gone.
    void replaceWithCopy(const QString& key, const QString& source, const QString& destination, const QString& folder,
                         qint64 maxBytes, Done done);
    // The picture was taken away or another kind of icon chosen: a copy of `key` still waiting never
    // starts, and one running has its copy removed when it lands, with no `done`.
    void cancel(const QString& key);
    // A copy is running or waiting.
    bool isBusy() const { return !m_running.isEmpty(); }

private:
    struct Copy {
        QString source;
        QString destination;
        QString folder;
        qint64 maxBytes = 0;
        Done done;
    };
    void start(const QString& key, Copy copy);

    QSet<QString> m_running;
    QSet<QString> m_cancelled;
    QHash<QString, Copy> m_waiting;
};

// Removes `path` only when it is a regular file (a link is never followed or removed) directly
// inside `folder`, after resolving both. False when nothing was removed.
bool removeFileInsideFolder(const QString& path, const QString& folder);

} // namespace tessarine::platform
