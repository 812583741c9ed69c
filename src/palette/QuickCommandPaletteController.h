#pragma once

#include "platform/x11/WindowSystem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QParallelAnimationGroup;
class QWidget;
class QWindow;

namespace tessarine::platform {
class ClickCatcher;
class GlobalHotKey;
} // namespace tessarine::platform

namespace tessarine::palette {

class QuickCommandsPaletteView;

// What the palette window needs from the program: its content, and where the strip is.
struct PaletteWindowHooks {
    // Builds the palette's content; `onDismiss` closes the palette at once.
    std::function<QuickCommandsPaletteView*(std::function<void()> onDismiss)> makeView;
    // The strip window's frame in global coordinates, whether it shows or not; none without a strip.
    std::function<std::optional<QRect>()> stripFrame;
    std::function<bool()> stripAtTop;
    // The strip's window, which keeps its own clicks while the palette is open.
    std::function<QWindow*()> stripWindow;
    platform::WindowSystem* windows = nullptr;
};

// Puts the command palette on screen and takes it away: a 520 × 360 panel beside the strip, above
// other windows and on every desktop, over an invisible click catcher that closes it when the user
// clicks elsewhere on its screen. Control-Space and the commands item toggle it. The window the user
// worked in is remembered when the palette opens and gets the focus back when it closes.
class QuickCommandPaletteController : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;
    // How long work waiting for the user's window may wait for it to have the focus again.
    static constexpr int kFocusReturnTimeoutMs = 1000;

    explicit QuickCommandPaletteController(QObject* parent = nullptr);
    ~QuickCommandPaletteController() override;
    static QuickCommandPaletteController& shared();

    // How long after a closing the next opening's panel is made, once the fade has ended.
    static constexpr int kPrepareAfterClosingMs = 1000;
    // How long the opening's fade and growth last. Work an opening starts that maps libraries on a
    // worker waits for it: the dynamic loader's lock, held by a worker mapping one, stalls the GUI
    // thread at its next thread-local, symbol or library question, in the frames the user watches.
    static constexpr int kOpeningMs = 160;

    void setHooks(PaletteWindowHooks hooks) { m_hooks = std::move(hooks); }

    // Makes the next opening's panel now: its window and content, hidden, so that an opening only
    // places and maps it. The opening makes one itself when there is none. The program asks for it in
    // an idle moment after its start, and the controller after each closing.
    void prepare();
    // The same, `delayMs` from now unless the palette is open then, one step per turn of the event
    // loop: made whole it held the GUI thread for tens of milliseconds (the view with its fonts, the
    // window, the first drawing with its symbols), and the program answers nothing meanwhile.
    void prepareWhenIdle(int delayMs);
    bool isPrepared() const { return m_prepared != nullptr; }
    QWidget* preparedPanel() const { return m_prepared; }

    // Opens the palette, or closes it with the fade when it shows. `keyTime` is the X time of the
    // key press that asked, for taking the focus (0: none).
    void toggle(quint32 keyTime = 0);
    // Closes the palette if it is open; without the animation, at once. Ignored while a fade runs.
    void dismiss(bool animated);

    bool isOpen() const;
    bool isClosingAnimated() const { return m_closingAnimated; }
    QWidget* panel() const { return m_panel; }
    QuickCommandsPaletteView* view() const;
    platform::ClickCatcher* clickCatcher() const { return m_catcher.get(); }
    platform::WindowId previousActiveWindow() const { return m_previousWindow; }

    // Runs `work` once the palette has gone and the window it was opened over has the focus again,
    // so that keys it sends reach that window rather than the palette. While the palette is closed,
    // on the next turn of the event loop. Dropped, with a log line, when the focus does not come back
    // within kFocusReturnTimeoutMs: keys sent anywhere else could do harm there.
    void runAfterClosing(std::function<void()> work);

    // Control-Space. False (logged) when the grab fails: --toggle-palette then stays the way in.
    bool registerHotKey();
    void unregisterHotKey();
    bool isHotKeyRegistered() const;

    // Where the panel goes: centred under (or over) the strip, 10 points from it, held 12 points inside
    // the screen. Global coordinates, y down.
    static QRect paletteFrame(const std::optional<QRect>& stripFrame, const QRect& screen, bool stripAtTop);

signals:
    void openChanged();

private:
    void tearDown();
    QWidget* makePanel(bool composited);
    void discardPrepared();
    // The next step of the panel being made ahead in idle turns; true once it is made.
    bool advancePreparing();
    // Draws the next part still to be drawn, then the next band of the whole panel; true while more
    // are left.
    bool drawNextPiece();
    void stepPreparing();
    void focusSearchField();
    void handOverHeldKeysWhenFocused();
    QWindow* stripWindow() const { return m_hooks.stripWindow ? m_hooks.stripWindow() : nullptr; }
    void runWhenFocusReturns(std::vector<std::function<void()>> work);

    PaletteWindowHooks m_hooks;
    QPointer<QWidget> m_panel;
    // The next opening's panel, hidden, and whether it was made for a compositing desktop.
    QPointer<QWidget> m_prepared;
    bool m_preparedComposited = false;
    // The panel being made in idle turns, the step it has reached, and the desktop it is made for.
    QPointer<QWidget> m_preparing;
    int m_preparingStep = 0;
    bool m_preparingComposited = false;
    // Its parts still to be drawn once on their own, in the step that draws them, and then the bands
    // of the whole panel drawn so far.
    QList<QPointer<QWidget>> m_preparingParts;
    int m_preparingBands = 0;
    // An opening took the panel being made: what is left to draw ahead is not drawn.
    bool m_skipDrawingAhead = false;
    static constexpr int kDrawPartsStep = 3;
    std::unique_ptr<platform::ClickCatcher> m_catcher;
    std::unique_ptr<platform::GlobalHotKey> m_hotKey;
    QPointer<QParallelAnimationGroup> m_animation;
    bool m_closingAnimated = false;
    platform::WindowId m_previousWindow = 0;
    std::vector<std::function<void()>> m_afterClosing;
};

} // namespace tessarine::palette
