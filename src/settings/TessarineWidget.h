#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

class QWidget;

namespace tessarine::settings {

// What a view maker learns about where its view goes. The preview flag is true when the view is drawn
// inside the configure window's strip preview rather than on the strip.
struct StripViewContext {
    bool configureMenuBarPreview = false;

    // The context a view built under `parent` sees: the preview flag of the nearest ancestor that set
    // one, else false.
    static StripViewContext inheritedFrom(const QWidget* parent);
};

// The name under which the preview flag is kept on a view (a dynamic property).
inline constexpr const char* TessarineConfigureMenuBarPreviewKey = "configureMenuBarPreview";

// The preview flag behaves like an inherited environment value: set on a view, it holds for that view
// and every view inside it, unless one of them sets its own.
bool configureMenuBarPreview(const QWidget* view);
void setConfigureMenuBarPreview(QWidget* view, bool preview);

// Builds a new view, parented to `parent` (which may be null), and hands its ownership to the caller.
using WidgetViewMaker = std::function<QWidget*(const StripViewContext& context, QWidget* parent)>;

// The protocol every widget kind implements: four texts and three view makers, in this order.
class TessarineWidget {
public:
    virtual ~TessarineWidget() = default;

    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // A symbol name, "asset:" and an image name, or a single emoji character (see WidgetIconView).
    virtual QString icon() const = 0;
    virtual QString description() const = 0;

    // The kind's full view.
    virtual QWidget* makeView(QWidget* parent = nullptr) const = 0;
    // The kind's strip view, built for the given context.
    virtual QWidget* makeMenuBarView(const StripViewContext& context, QWidget* parent) const = 0;
    // The strip view as drawn in the configure window's strip preview. By default the kind's own strip
    // view, built with the preview flag on and the flag set on it for its whole subtree.
    virtual QWidget* makeMenuBarSnapshotView(QWidget* parent = nullptr) const;

    // The strip view as the strip builds it: it sees the preview flag inherited from `parent`.
    QWidget* makeMenuBarView(QWidget* parent = nullptr) const;
};

// The type-erased box every caller goes through: the four texts copied from the boxed kind and three
// stored closures that call the kind's makers. Copies share the closures and the boxed kind, which
// nothing changes after boxing.
class AnyTessarineWidget final : public TessarineWidget {
public:
    template <typename Kind>
    requires(
        std::is_base_of_v<TessarineWidget,
                          Kind> && !std::is_same_v<Kind, AnyTessarineWidget>) explicit AnyTessarineWidget(Kind widget)
        : AnyTessarineWidget(
            std::static_pointer_cast<const TessarineWidget>(std::make_shared<const Kind>(std::move(widget))))
    {
    }

    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    QString icon() const override { return m_icon; }
    QString description() const override { return m_description; }

    using TessarineWidget::makeMenuBarView;
    QWidget* makeView(QWidget* parent = nullptr) const override;
    QWidget* makeMenuBarView(const StripViewContext& context, QWidget* parent) const override;
    QWidget* makeMenuBarSnapshotView(QWidget* parent = nullptr) const override;

    // Boxes stand for their kind: equal ids, equal boxes.
    friend bool operator==(const AnyTessarineWidget& a, const AnyTessarineWidget& b) { return a.m_id == b.m_id; }

private:
    explicit AnyTessarineWidget(std::shared_ptr<const TessarineWidget> boxed);

    QString m_id;
    QString m_name;
    QString m_icon;
    QString m_description;
    std::function<QWidget*(QWidget*)> m_makeView;
    std::function<QWidget*(const StripViewContext&, QWidget*)> m_makeMenuBarView;
    std::function<QWidget*(QWidget*)> m_makeMenuBarSnapshotView;
};

} // namespace tessarine::settings
