/*
 * Carries the preview flag through a widget tree as a dynamic property and forwards view making
 * through a type-erased box. A maker given only a parent looks the flag up from that parent, while
 * the snapshot maker passes it as true and then stores it on the finished view. The closures in a
 * box share ownership of the boxed kind, so it lives as long as some copy of them does.
 */
#include "settings/TessarineWidget.h"

#include <QVariant>
#include <QWidget>

namespace tessarine::settings {

StripViewContext StripViewContext::inheritedFrom(const QWidget* parent)
{
    return StripViewContext{settings::configureMenuBarPreview(parent)};
}

bool configureMenuBarPreview(const QWidget* view)
{
    for (const QWidget* w = view; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(TessarineConfigureMenuBarPreviewKey);
        // A stored false is valid too and ends the walk, so a view can turn the flag off beneath
        // an ancestor that has it on.
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

void setConfigureMenuBarPreview(QWidget* view, bool preview)
{
    if (view != nullptr)
        view->setProperty(TessarineConfigureMenuBarPreviewKey, preview);
}

QWidget* TessarineWidget::makeMenuBarSnapshotView(QWidget* parent) const
{
    QWidget* view = makeMenuBarView(StripViewContext{true}, parent);
    // The property can only be set once the maker has returned, so while building, the maker has
    // to go by the context.
    setConfigureMenuBarPreview(view, true);
    return view;
}

QWidget* TessarineWidget::makeMenuBarView(QWidget* parent) const
{
    return makeMenuBarView(StripViewContext::inheritedFrom(parent), parent);
}

AnyTessarineWidget::AnyTessarineWidget(std::shared_ptr<const TessarineWidget> boxed)
    : m_id(boxed->id())
    , m_name(boxed->name())
    , m_icon(boxed->icon())
    , m_description(boxed->description())
    , m_makeView([boxed](QWidget* parent) { return boxed->makeView(parent); })
    , m_makeMenuBarView(
          [boxed](const StripViewContext& context, QWidget* parent) { return boxed->makeMenuBarView(context, parent); })
    , m_makeMenuBarSnapshotView([boxed](QWidget* parent) { return boxed->makeMenuBarSnapshotView(parent); })
{
}

QWidget* AnyTessarineWidget::makeView(QWidget* parent) const
{
    return m_makeView(parent);
}

QWidget* AnyTessarineWidget::makeMenuBarView(const StripViewContext& context, QWidget* parent) const
{
    return m_makeMenuBarView(context, parent);
}

QWidget* AnyTessarineWidget::makeMenuBarSnapshotView(QWidget* parent) const
{
    return m_makeMenuBarSnapshotView(parent);
}

} // namespace tessarine::settings
