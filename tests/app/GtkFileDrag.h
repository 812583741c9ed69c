#pragma once

// A GTK 3 window that offers files as a drag (tests/app/GtkFileDragSource.py), run beside the program
// under test, and a drag from it held over the screen as a hand holds one.

#include "support/OutsidePrograms.h"
#include "support/ProgramProbe.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tessarine::testing {

// A GTK 3 helper program (a clipboard owner or a drag source) run beside the program under test.
class GtkHelper {
public:
    GtkHelper(const QString& script, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(TESSARINE_SOURCE_DIR "/../") + script} + arguments);
    }
    ~GtkHelper() { tessarine::testing::endProgram(m_process); }
    // The first line of its output that starts with `word`, once it came.
    QByteArray line(const QByteArray& word) const
    {
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(word))
                return line;
        }
        return {};
    }
    // Every line of its output that starts with `word`, so far.
    QList<QByteArray> lines(const QByteArray& word) const
    {
        QList<QByteArray> found;
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(word))
                found.append(line);
        }
        return found;
    }
    void tell(const QByteArray& line) { m_process.write(line + '\n'); }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A drag from the GTK window held over the screen, the button down, steered by the window itself.
class HeldDrag {
public:
    HeldDrag(X11Session& session, GtkHelper& source, const QPoint& from) : m_session(session), m_source(source)
    {
        const auto move = [&](const QPoint& p) {
            session.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        };
        // GTK now and then lets a press just after the last drag's end go by without a drag; the hand
        // tries again then, as a user does.
        for (int attempt = 0; attempt < 3 && !m_began; ++attempt) {
            const qsizetype began = source.lines("began").size();
            move(from);
            pause(500);
            session.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int i = 1; i <= 4; ++i) {
                pause(100);
                move(from + QPoint(6 * i, 0));
            }
            m_began = X11Session::waitUntil([&] { return source.lines("began").size() > began; }, 5000);
            if (!m_began)
                session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        }
    }
    // The GTK window started the drag.
    bool began() const { return m_began; }
    ~HeldDrag() { release(); }

    // Passes over `area` along its middle, `step` pixels apart; the places where the window under the
    // pointer took the drag, or none when the sweep did not end in time or a place went unanswered.
    std::optional<QList<QPoint>> sweep(const QRect& area, int step)
    {
        return passOver(QStringLiteral("sweep %1 %2 %3 %4 %5 %5")
                            .arg(area.x())
                            .arg(area.center().y() - step / 2)
                            .arg(area.width())
                            .arg(step)
                            .arg(step)
                            .toLatin1());
    }
    // Passes over `places` in their order; the ones where the window under the pointer took the drag,
    // or none when the pass did not end in time or a place went unanswered.
    std::optional<QList<QPoint>> visit(const QList<QPoint>& places)
    {
        QByteArray line = "visit";
        for (const QPoint& place : places)
            line += ' ' + QByteArray::number(place.x()) + ',' + QByteArray::number(place.y());
        return passOver(line);
    }
    // Goes to `to`; true when the window there took the drag. A window that gave no answer within the
    // GTK window's bound (a frozen program) did not take it.
    bool moveTo(const QPoint& to)
    {
        const qsizetype before = m_source.lines("status").size();
        m_source.tell(QStringLiteral("at %1 %2").arg(to.x()).arg(to.y()).toLatin1());
        if (!X11Session::waitUntil([&] { return m_source.lines("status").size() > before; }, kAnswersBoundMs))
            return false;
        return m_source.lines("status").last().split(' ').value(3).toInt() > 0;
    }
    // Lets go of the button where the pointer is: a drop there.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        const qsizetype ended = m_source.lines("ended").size();
        m_session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        X11Session::waitUntil([&] { return m_source.lines("ended").size() > ended; });
    }
    // Ends the drag with no drop: let go over the bare desktop, as a hand gives up a drag.
    void letGoOver(const QPoint& nowhere)
    {
        moveTo(nowhere);
        release();
    }

private:
    // How long a move or a pass waits for the GTK window to report: past the bound in which it gives up
    // waiting for one place's answer (ANSWER_BOUND_S), so a place unanswered is told as such.
    static constexpr int kAnswersBoundMs = 180000;

    std::optional<QList<QPoint>> passOver(const QByteArray& command)
    {
        const qsizetype before = m_source.lines("swept").size();
        const qsizetype acceptedBefore = m_source.lines("accepted").size();
        const qsizetype unansweredBefore = m_source.lines("unanswered").size();
        m_source.tell(command);
        // Each place waits for its answer, up to the GTK window's own bound.
        if (!X11Session::waitUntil([&] { return m_source.lines("swept").size() > before; }, kAnswersBoundMs)
            || m_source.lines("unanswered").size() > unansweredBefore)
            return std::nullopt;
        QList<QPoint> accepted;
        for (const QByteArray& line : m_source.lines("accepted").mid(acceptedBefore)) {
            const QList<QByteArray> words = line.split(' ');
            accepted.append({words.value(1).toInt(), words.value(2).toInt()});
        }
        return accepted;
    }
    static void pause(int ms)
    {
        X11Session::waitUntil([] { return false; }, ms);
    }

    X11Session& m_session;
    GtkHelper& m_source;
    bool m_released = false;
    bool m_began = false;
};

// What a drop set off (a file listed in an item, a count shown) may go on widening an item well after
// the drop was read, and so move the items beside it: a place found while the strip still moves is gone
// by the time a drag reaches it. True once the strip's window and its items have stood still for a while
// in which the program answered several times, so its loop went round with nothing left to move them.
// Work a drop started on a worker moves nothing until it ends: `atRest`, when given, says it has.
inline bool waitUntilStripIsStill(X11Session& session, xcb_window_t strip, const ProgramProbe& probe,
                                  const std::function<bool()>& atRest = {})
{
    using Layout = std::pair<QRect, QList<std::pair<int, int>>>;
    const auto read = [&] {
        const QRect frame = session.geometry(strip).value_or(QRect());
        return Layout(frame, stripItemSpans(frame));
    };
    Layout last = read();
    bool rested = false;
    QElapsedTimer still;
    still.start();
    int answeredBefore = probe.figures().answered;
    return X11Session::waitUntil([&] {
        Layout now = read();
        const bool resting = !atRest || atRest();
        const int answered = probe.figures().answered;
        // The work's end is a change too: what it lists is drawn a turn or two later.
        if (now != last || resting != rested) {
            last = std::move(now);
            rested = resting;
            still.restart();
            answeredBefore = answered;
            return false;
        }
        return resting && still.elapsed() >= 1000 && answered - answeredBefore >= 10;
    });
}

} // namespace tessarine::testing
