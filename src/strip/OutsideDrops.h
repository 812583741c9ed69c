#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QDropEvent;
class QMimeData;

namespace tessarine::strip {

// Every drag from another program, over any widget of the program, passes through here. The toolkit
// hands a widget such a drag as a stand-in that fetches the dragging program's data at each read, on
// the main thread and with no bound: a drag of thousands of files held the program for good as it
// passed over a drop target. So the widgets never see that stand-in:
// - while the drag is over them they get the offered types alone, with no bytes behind them, and
//   decide from the types;
// - a drop is read once, on a worker, within the clipboard's bounds, and the widget gets what was
//   read, at hand. The drop is answered only then, since the dragging program gives up what it
//   offered once told the drop is done; meanwhile the program's events go on.
// A drag made inside the program is its own data, at hand, and passes untouched. One object for the
// whole program, installed on the application once at start; drop targets need nothing of their own.
class OutsideDrops : public QObject {
    Q_OBJECT
public:
    // What was read (null when nothing came), and the judge's answer on it.
    using DataDone = std::function<void(const QMimeData*, bool judged)>;
    using Judge = std::function<bool(const QMimeData&)>;
    struct Sources {
        // Reads what the current drag brings on a worker, asks `judge` there of what was read, and
        // hands both to `done` on the main thread while `context` lives.
        std::function<void(QObject* context, Judge judge, DataDone done)> read;
        // Whether a drag's data is fetched from another program at each read.
        std::function<bool(const QMimeData*)> fetchesOutside;
    };
    // The desktop's drags: the toolkit's stand-in, read through the clipboard's bounded reader.
    static Sources systemSources();

    // Installs itself on the application.
    explicit OutsideDrops(Sources sources = systemSources(), QObject* parent = nullptr);
    ~OutsideDrops() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answerFromTypes(QObject* target, QDropEvent* event);
    void takeDrop(QObject* target, QDropEvent* event);

    Sources m_sources;
    // The types the drag under way offers, read as it entered a window.
    std::unique_ptr<QMimeData> m_offered;
    // The drop being handed on, as read, and whether it named only a few folders (decided on the
    // reader's worker: a chooser's places take nothing else).
    const QMimeData* m_handing = nullptr;
    bool m_handingFolders = false;
};

// The types `data` offers, each with no bytes: what a drop target may look at before the drop.
std::unique_ptr<QMimeData> offeredTypesOf(const QMimeData& data);

} // namespace tessarine::strip
