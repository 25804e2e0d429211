// The engine's frames in the root tableau `world`: texts and faders that scripts make,
// and the UI layer in which they draw.
#pragma once

#include <string>
#include <utility>

#include "vorn/frame.h"
#include "vorn/text.h"
#include "zemble/core.h"

// A framework frame of class T that lives in `world` from construction to destruction,
// centred at depth 0 to begin with.
template <class T>
class Destroyable : public T {
 public:
  template <class... Args>
  explicit Destroyable(Args&&... args) : T(std::forward<Args>(args)...) {
    tableau_id = world->AddChild(this, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  }
  // Leaves `world`; whoever deletes the frame releases it.
  ~Destroyable() override { world->RemoveChildNoDelete(tableau_id); }

  // A larger depth draws on top.
  void SetLayer(int depth) { world->MoveChild(tableau_id, depth); }

 protected:
  TableauFrame::ListId tableau_id = 0;
};

// White text placed in a virtual space of 640 by 480.
class Text : public Destroyable<FancyTextFrame> {
 public:
  explicit Text(std::string const& text);
  ~Text() override;
  // Sets the text, white unless its own colour tags say otherwise.
  void WrappedText(std::string const& s);
  // Centres the text at (x, y) of the virtual space; values beyond it are not clamped.
  void ScaledMove(float x, float y);
  void Render() const override;
};

// A black box over the whole of `world`, of a chosen opacity; transparent at first.
class Fader : public Destroyable<SolidBoxFrame> {
 public:
  Fader();
  void SetOpacity(float a);
};

// The UI layer: its Render calls the script function `render`.
class Layer : public Destroyable<VornFrame> {
 public:
  void Render() const override;
};
