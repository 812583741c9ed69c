/*
 * Declares a QObject for sending and changing chat notes, where several operations take a
 * completion callback. The sending flag is a property, so isSendingChanged has to be emitted on a
 * change for bindings to follow it.
 */
#pragma once

class ChatStore;

class ChatManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)

public:
    struct Reply {
        bool ok = false;
        void postpone(std::function<void()> done);
    };

    bool isSending() const { return m_sending; }
    /* The default is an empty std::function, which throws if invoked, so it must be tested before
       the call. */
    void refresh(std::function<void()> done = {});
    void sendNote(const QString& text, std::function<void(bool sent)> done = {});
    void postReaction(const QString& id);
    void deleteNote(const QString& id);
    void completeTask(const QString& id, std::function<void()> done);
    void archive(const QString& id, Done done = {}) { m_archived.insert(id); }
    void uploadLater(const QString& path) const;

signals:
    void isSendingChanged();
    void pushed(std::function<void()> done);

private:
    void sendQueued(std::function<void()> done);
    bool m_sending = false;
};
