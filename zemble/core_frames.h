// The engine's frames in the root tableau `world`.
#pragma once

#include "vorn/frame.h"
#include "zemble/core.h"

// A framework frame of class T that lives in `world` from construction to destruction.
template <class T>
class Destroyable : public T {
 public:
  template <class... Args>
  explicit Destroyable(Args&&... args) : T(std::forward<Args>(args)...) {
    tableau_id = world->AddChild(this, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  }
  ~Destroyable() override { world->RemoveChildNoDelete(tableau_id); }

  void SetLayer(int depth) { world->MoveChild(tableau_id, depth); }

 protected:
  TableauFrame::ListId tableau_id = 0;
};

// The UI layer: its Render calls the script function `render`.
class Layer : public Destroyable<VornFrame> {
 public:
  void Render() const override;
};
