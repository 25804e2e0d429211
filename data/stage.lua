-- Lumen Drift: the start script. The engine calls UI_Loop and gcstep every pass,
-- render while the frame tree draws, and UI_Key for every key event.
local platform, program = ...

state = state or { time = 0, reloads = 0 }

-- The drifter: moved by the arrow keys or WASD in the 640 by 480 play field; Escape quits.
local drifter = { x = 320, y = 240, speed = 0.25 }  -- speed in units per millisecond
local pointer = { x = -1, y = -1, shown_at = -1000 }

local function held(...)
  for _, name in ipairs({...}) do
    if IsKeyDownFrame(name) then return true end
  end
  return false
end

local function drift(dt)
  local dx = (held("arrow_right", "d") and 1 or 0) - (held("arrow_left", "a") and 1 or 0)
  local dy = (held("arrow_down", "s") and 1 or 0) - (held("arrow_up", "w") and 1 or 0)
  drifter.x = math.max(0, math.min(640, drifter.x + dx * drifter.speed * dt))
  drifter.y = math.max(0, math.min(480, drifter.y + dy * drifter.speed * dt))
end

-- What the screen shows besides the field: the title, a line about the pointer, the keys,
-- and a fader that brings the scene in from black. The frames live while their script
-- objects do, so the scene table keeps them.
local title = Text_Make("Lumen Drift")
title:Move(320, 40)
local status = Text_Make("")
status:Move(320, 450)
local help = Text_Make("arrows or WASD drift  \1C80c0ffff\1P\1Cffffffff\1 timing bar  Esc quits")
help:Move(320, 420)
local fader = Fader_Make()
fader:SetLayer(10)
local fade_in_ms = 1500
scene = { title = title, status = status, help = help, fader = fader }
local timing_bar = false

local function fade_in()
  fader:SetOpacity(math.max(0, 1 - state.time / fade_in_ms))
end

-- Shows where the mouse is, at most twice a second; an unchanged line is not measured again.
local function show_pointer()
  local x, y = GetMouseX(), GetMouseY()
  if (x ~= pointer.x or y ~= pointer.y) and state.time - pointer.shown_at >= 500 then
    pointer.x, pointer.y, pointer.shown_at = x, y, state.time
  end
  status:SetText(string.format("mouse at %d, %d", pointer.x, pointer.y))
end

-- Draws the drifter as a square and the mouse as a cross, in play-field units.
local function draw_field()
  local d, s = drifter, 6
  local mx, my = GetMouseX() * 640 / GetScreenX(), GetMouseY() * 480 / GetScreenY()
  gl.MatrixMode("PROJECTION") gl.PushMatrix() gl.LoadIdentity() gl.Ortho(0, 640, 480, 0, -1, 1)
  gl.MatrixMode("MODELVIEW") gl.PushMatrix() gl.LoadIdentity()
  gl.EnableClientState("VERTEX_ARRAY")
  gl.EnableClientState("COLOR_ARRAY")
  gl.VertexPointer({{d.x - s, d.y - s}, {d.x + s, d.y - s}, {d.x + s, d.y + s}, {d.x - s, d.y + s},
                    {mx - s, my}, {mx + s, my}, {mx, my - s}, {mx, my + s}})
  gl.ColorPointer({{0.3, 0.8, 1, 1}, {0.3, 0.8, 1, 1}, {0.1, 0.4, 1, 1}, {0.1, 0.4, 1, 1},
                   {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}})
  gl.DrawArrays("QUADS", 0, 4)
  gl.DrawArrays("LINES", 4, 4)
  gl.DisableClientState("COLOR_ARRAY")
  gl.DisableClientState("VERTEX_ARRAY")
  gl.PopMatrix() gl.MatrixMode("PROJECTION") gl.PopMatrix() gl.MatrixMode("MODELVIEW")
end

local function handle_key(name, char, kind)
  if name == "escape" and kind == "press" then TriggerExit() end
  if name == "p" and kind == "press" then
    timing_bar = not timing_bar
    Perfbar_Set(timing_bar)
  end
end

function UI_Loop(dt)
  state.time = state.time + dt
  drift(dt)
  show_pointer()
  fade_in()
end

function gcstep()
  collectgarbage("step")
end

function render()
  draw_field()
end

function UI_Key(name, char, kind)
  handle_key(name, char, kind)
end

-- The state string kept across a reload (F12): the count of reloads and whether the timing
-- bar is on. The engine keeps showing the bar across a reload, so the new state must know it
-- is on, or the next P would only switch on what is already shown.
function fuckshit()
  return string.format("%d %s", state.reloads, timing_bar and "bar" or "nobar")
end

function de_fuckshit(kept)
  local reloads, bar = kept:match("^(%d*) ?(%a*)$")
  state.reloads = (tonumber(reloads) or 0) + 1
  timing_bar = bar == "bar"
  Perfbar_Set(timing_bar)
  print("reloaded " .. state.reloads .. " times")
end

print("Lumen Drift started on " .. tostring(platform))
