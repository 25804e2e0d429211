-- The game's side of the draw-cost benchmark: the engine started as the game is, drawing
-- through `gl`. The benchmark (draw_cost_bench.cpp) sends rounds on the descriptor given
-- as the first argument, one line each ("<work> <frames>", or "quit"); the game runs the
-- passes and answers on the second descriptor with the milliseconds per pass, of the
-- clock and of the processor time of all the game's threads. The plain
-- program (plain.cpp beside this file) draws the same quads with the same calls.
local platform, program, command_fd, result_fd = ...
command_fd, result_fd = tonumber(command_fd), tonumber(result_fd)

local ffi = require("ffi")
ffi.cdef [[
long read(int fd, void* buffer, size_t size);
long write(int fd, const void* buffer, size_t size);
struct draw_cost_timespec { long sec, nsec; };
int clock_gettime(int clock, struct draw_cost_timespec* now);
void* SDL_GL_GetCurrentWindow(void);
void SDL_RaiseWindow(void* window);
]]
local C = ffi.C
local CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID = 1, 2

local function ms(clock)
  local t = ffi.new("struct draw_cost_timespec")
  C.clock_gettime(clock, t)
  return tonumber(t.sec) * 1000 + tonumber(t.nsec) / 1e6
end

local function read_line()
  local byte, line = ffi.new("char[1]"), {}
  while C.read(command_fd, byte, 1) == 1 do
    if byte[0] == 10 then return table.concat(line) end
    line[#line + 1] = string.char(byte[0])
  end
  return "quit"
end

local function answer(text)
  C.write(result_fd, text, #text)
end

-- 1000 quads of 16 x 16 pixels in a grid of 40 columns, each with a colour of its own.
local QUADS = 1000
local function corner(i)
  return (i % 40) * 25 + 4, math.floor(i / 40) * 30 + 4
end
local function colour(i)
  return (i % 7) / 6, (i % 11) / 10, (i % 13) / 12
end

local vertices, colours = {}, {}
for i = 0, QUADS - 1 do
  local x, y = corner(i)
  local r, g, b = colour(i)
  for _, v in ipairs({ { x, y }, { x + 16, y }, { x + 16, y + 16 }, { x, y + 16 } }) do
    vertices[#vertices + 1] = v
    colours[#colours + 1] = { r, g, b }
  end
end
gl.VertexPointer(vertices)
gl.ColorPointer(colours)

local draws = {
  immediate = function()
    gl.Begin("QUADS")
    for i = 0, QUADS - 1 do
      local x, y = corner(i)
      gl.Color(colour(i))
      gl.Vertex(x, y) gl.Vertex(x + 16, y) gl.Vertex(x + 16, y + 16) gl.Vertex(x, y + 16)
    end
    gl.End()
  end,
  arrays = function()
    gl.EnableClientState("VERTEX_ARRAY")
    gl.EnableClientState("COLOR_ARRAY")
    gl.DrawArrays("QUADS", 0, 4 * QUADS)
    gl.DisableClientState("COLOR_ARRAY")
    gl.DisableClientState("VERTEX_ARRAY")
  end,
}

local work, passes_left, started, started_cpu, round_frames = nil, 0, 0, 0, 0

function render()
  local draw = draws[work]
  if draw then draw() end
end

function UI_Loop()
  if passes_left > 0 then
    if work == "screenshot" then assert(ScreenshotTo("shot.png"), "the screenshot was not written") end
    passes_left = passes_left - 1
    if passes_left == 0 then
      answer(string.format("%.6f %.6f\n", (ms(CLOCK_MONOTONIC) - started) / round_frames,
                           (ms(CLOCK_PROCESS_CPUTIME_ID) - started_cpu) / round_frames))
    end
    if passes_left > 0 then return end
  end
  local line = read_line()
  work, round_frames = line:match("^(%a+) (%d+)$")
  if not work then
    TriggerExit()
    return
  end
  round_frames = tonumber(round_frames)
  passes_left = round_frames
  -- The window drawn in is the one on top: X copies only what is not covered.
  C.SDL_RaiseWindow(C.SDL_GL_GetCurrentWindow())
  started, started_cpu = ms(CLOCK_MONOTONIC), ms(CLOCK_PROCESS_CPUTIME_ID)
end

function gcstep() end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
