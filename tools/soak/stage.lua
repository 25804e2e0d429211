-- A game that works the engine the way a long play session does: a text each second (the
-- newest KEEP_TEXTS stay on screen, older ones go to the collector), a texture load every
-- 5 s (kept: textures live as long as the process), a sound every 2 s and a looping one
-- started or stopped with it, a screenshot each minute. The runner (run.py beside this file)
-- sends keys, mouse moves and F12 from outside; this script counts what it did and prints
-- one "soak" line every REPORT_MS of game time. Its first argument speeds every rate up; a
-- second, "trim", makes it hand the allocator's free memory back to the system (glibc's
-- malloc_trim) before each report, to tell memory in use from memory the allocator holds.
local platform, program, speed, option = ...
speed = tonumber(speed) or 1
local trim
if option == "trim" then
  local ffi = require("ffi")
  ffi.cdef("int malloc_trim(size_t pad);")
  trim = function() ffi.C.malloc_trim(0) end
end

local KEEP_TEXTS = 50
local REPORT_MS = 5000

-- The counters survive F12 through the state string; the frames and the loop's handle do not
-- (a reload closes the Lua state, which collects them, and that is part of what is exercised).
local counters = { "ms", "texts", "textures", "sounds", "loops", "shots", "keys", "reloads", "frames" }
local count = {}
for _, name in ipairs(counters) do count[name] = 0 end

-- Due at each multiple of the period on the kept clock, so a reload does not put it off.
local function every(period_ms)
  local period = period_ms / speed
  local next_at = (math.floor(count.ms / period) + 1) * period
  return function()
    if count.ms < next_at then return false end
    next_at = (math.floor(count.ms / period) + 1) * period
    return true
  end
end

local text_due, texture_due, sound_due = every(1000), every(5000), every(2000)
local shot_due, report_due = every(60000), every(REPORT_MS)
local texts, newest_texture, looping = {}, nil, nil
local frame_ms, frames_since = 0, 0

local function add_text()
  count.texts = count.texts + 1
  local text = Text_Make("text " .. count.texts .. " of the soak")
  text:Move(math.random(40, 600), math.random(40, 440))
  texts[#texts + 1] = text
  if #texts > KEEP_TEXTS then table.remove(texts, 1) end
end

local function load_texture()
  newest_texture = Texture("soak_texture")
  assert(newest_texture, "data/soak_texture.png is missing")
  count.textures = count.textures + 1
end

local function play_sounds()
  PlaySound_Core("soak_beep", 0.5)
  count.sounds = count.sounds + 1
  if looping then
    looping:Stop()
    looping = nil
  else
    looping = ControlSound_Core("soak_loop", 0.25, true)
    count.loops = count.loops + 1
  end
end

local function report()
  local mean = frames_since > 0 and frame_ms / frames_since or 0
  print(string.format("soak ms=%d texts=%d textures=%d sounds=%d loops=%d shots=%d keys=%d reloads=%d frame_ms=%.2f",
                      count.ms, count.texts, count.textures, count.sounds, count.loops, count.shots, count.keys,
                      count.reloads, mean))
  -- The runner reads these lines through a pipe, which stdio fills a block at a time:
  -- without this they would reach it a few minutes late.
  io.stdout:flush()
  frame_ms, frames_since = 0, 0
end

function UI_Loop(dt)
  count.ms = count.ms + dt
  count.frames = count.frames + 1
  frame_ms, frames_since = frame_ms + dt, frames_since + 1
  if text_due() then add_text() end
  if texture_due() then load_texture() end
  if sound_due() then play_sounds() end
  if shot_due() then
    assert(ScreenshotTo("soak-shot.png"), "the screenshot was not written")
    count.shots = count.shots + 1
  end
  if report_due() then
    if trim then trim() end
    report()
  end
end

function gcstep()
  collectgarbage("step")
end

-- The newest texture on a quad, so each one is bound and drawn at least once.
function render()
  if not newest_texture then return end
  newest_texture:SetTexture()
  gl.Begin("QUADS")
  gl.TexCoord(0, 0) gl.Vertex(-0.9, -0.9)
  gl.TexCoord(1, 0) gl.Vertex(-0.7, -0.9)
  gl.TexCoord(1, 1) gl.Vertex(-0.7, -0.7)
  gl.TexCoord(0, 1) gl.Vertex(-0.9, -0.7)
  gl.End()
  SetNoTexture()
end

function UI_Key(name, char, kind)
  if kind == "press" then count.keys = count.keys + 1 end
end

-- Asked before every reload and at the end: the looping sound is stopped here, since its
-- handle goes with this state and nothing else would stop it.
function fuckshit()
  if looping then
    looping:Stop()
    looping = nil
  end
  local values = {}
  for i, name in ipairs(counters) do values[i] = string.format("%d", count[name]) end
  return table.concat(values, " ")
end

function de_fuckshit(kept)
  local i = 1
  for value in kept:gmatch("%S+") do
    count[counters[i]] = tonumber(value)
    i = i + 1
  end
  count.reloads = count.reloads + 1
  -- The schedule goes on from the kept time, not from the start.
  text_due, texture_due, sound_due = every(1000), every(5000), every(2000)
  shot_due, report_due = every(60000), every(REPORT_MS)
end

print(string.format("soak started on %s, rates x%g", tostring(platform), speed))
