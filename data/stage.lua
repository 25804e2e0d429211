-- Lumen Drift: the start script. The engine calls UI_Loop and gcstep every pass,
-- render while the frame tree draws, and UI_Key for every key event.
local platform, program = ...

state = state or { time = 0, reloads = 0 }

function UI_Loop(dt)
  state.time = state.time + dt
end

function gcstep()
  collectgarbage("step")
end

function render()
end

function UI_Key(name, char, kind)
end

-- The state string kept across a reload (F12).
function fuckshit()
  return tostring(state.reloads)
end

function de_fuckshit(kept)
  state.reloads = (tonumber(kept) or 0) + 1
  print("reloaded " .. state.reloads .. " times")
end

print("Lumen Drift started on " .. tostring(platform))
