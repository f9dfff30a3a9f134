// What the layout system asks of components. A component takes part by implementing these interfaces;
// the rebuild (layout_rebuilder.h) finds them on the objects of a layout tree.
//
//   ILayoutElement      reports sizes: minimum, preferred and flexible, per axis, and a priority. A value
//                       below 0 means "no opinion": LayoutUtility then takes the next element's answer.
//                       CalculateLayoutInput* runs before the sizes are read, children before parents.
//   ILayoutController   drives rect transforms: SetLayoutHorizontal, then (after the vertical input has
//                       been calculated) SetLayoutVertical, parents before children.
//   ILayoutGroup        a controller that drives its children; it makes its object part of the parent
//                       tree (a rebuild of a child starts at the topmost group above it).
//   ILayoutSelfController   a controller that drives its own rect; it runs before the other controllers.
//   ILayoutIgnorer      a child whose IgnoreLayout() is true is left out of its parent group.
// A component that is a Behaviour counts only while it is active and enabled.
#pragma once

namespace kavo::platform::layout {

class ILayoutElement {
  public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float MinWidth() const { return -1; }
    virtual float PreferredWidth() const { return -1; }
    virtual float FlexibleWidth() const { return -1; }
    virtual float MinHeight() const { return -1; }
    virtual float PreferredHeight() const { return -1; }
    virtual float FlexibleHeight() const { return -1; }
    // Of two elements on one object the one of higher priority wins (where it answers at all).
    virtual int LayoutPriority() const { return 0; }
};

class ILayoutController {
  public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

class ILayoutGroup : public ILayoutController {};

class ILayoutSelfController : public ILayoutController {};

class ILayoutIgnorer {
  public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool IgnoreLayout() const = 0;
};

}  // namespace kavo::platform::layout
