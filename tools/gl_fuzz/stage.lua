-- A start script that calls random functions of `gl` with random arguments, a few
-- thousand each frame, to find calls that make the binding, the framework or OpenGL read
-- or write memory they do not own. It is started by run.py (next to this file), which
-- places it as data/stage.lua beside a list of the enumerant names (data/gl_fuzz_names.lua).
--
-- Arguments after the platform and the program path: seed, frames, calls per frame, then
-- words: "trace" writes every call before it is made as a line of Lua into
-- gl_fuzz_trace.txt, which run.py can turn back into a start script that replays them alone; "mesa" also makes the call
-- sequences known to crash inside the driver (see AVOID_MESA_FAULTS); "noarrays", see
-- AVOID_ARRAY_FAULTS; "profile" prints
-- the functions that took the most time.
--
-- The count of calls made is stored as each call starts (data/gl_fuzz_count.lua), so that
-- run.py tells after how many calls a run crashed. For the tool's own tests, the variable
-- GL_FUZZ_CRASH_AT=N in the environment makes the run's call N a write through a null
-- pointer in place of its gl call: a crash at a known count.
--
-- Everything random comes from the generator below, seeded from the command line, so a
-- seed makes the same calls every run (the engine's math.random is seeded from the clock).
local _, _, seed_arg, frames_arg, calls_arg = ...
local flags = {}
for i = 6, select("#", ...) do flags[select(i, ...)] = true end

-- Each log line leaves at once, so that a crash that kills the process keeps the frame it
-- happened in.
io.stdout:setvbuf("line")

local SEED = math.floor(tonumber(seed_arg) or 1)
local FRAMES = math.floor(tonumber(frames_arg) or 300)
local CALLS = math.floor(tonumber(calls_arg) or 2000)
local TRACE = flags.trace
local CRASH_AT = tonumber(os.getenv("GL_FUZZ_CRASH_AT"))
local PROFILE = flags.profile and {}  -- seconds spent in each function

-- Park and Miller's minimal standard generator: exact in doubles.
local state = SEED % 2147483646 + 1
local function next_raw()
  state = (state * 16807) % 2147483647
  return state
end
local function rnd(n) return math.floor((next_raw() - 1) / 2147483646 * n) + 1 end  -- 1 .. n
local function chance(p) return next_raw() / 2147483647 < p end
local function pick(list) return list[rnd(#list)] end
local function uniform(a, b) return a + (b - a) * (next_raw() / 2147483647) end

-- Enumerant names --------------------------------------------------------------------
local ok_names, NAMES = pcall(dofile, "data/gl_fuzz_names.lua")
if not ok_names or type(NAMES) ~= "table" or #NAMES == 0 then
  NAMES = {"TEXTURE_2D", "POINTS", "LINES", "TRIANGLES", "QUADS", "RGBA", "RGB", "ALPHA", "BLEND",
           "COMPILE", "COMPILE_AND_EXECUTE", "SELECT", "FEEDBACK", "RENDER", "VERTEX_ARRAY",
           "COLOR_BUFFER_BIT", "2D", "3D_COLOR", "UNPACK_SWAP_BYTES", "PACK_ROW_LENGTH"}
end
local BITS, PIXEL_STORE, PIXEL_TRANSFER = {}, {}, {}
for _, n in ipairs(NAMES) do
  if n:find("_BIT$") or n:find("_BITS$") then BITS[#BITS + 1] = n end
  if n:find("^PACK_") or n:find("^UNPACK_") then PIXEL_STORE[#PIXEL_STORE + 1] = n end
  if n:find("_SCALE$") or n:find("_BIAS$") or n == "MAP_COLOR" or n == "MAP_STENCIL" or
     n == "INDEX_SHIFT" or n == "INDEX_OFFSET" then PIXEL_TRANSFER[#PIXEL_TRANSFER + 1] = n end
end
local MODES = {"POINTS", "LINES", "LINE_LOOP", "LINE_STRIP", "TRIANGLES", "TRIANGLE_STRIP",
               "TRIANGLE_FAN", "QUADS", "QUAD_STRIP", "POLYGON"}
local ARRAYS = {"VERTEX_ARRAY", "NORMAL_ARRAY", "COLOR_ARRAY", "INDEX_ARRAY", "TEXTURE_COORD_ARRAY",
                "EDGE_FLAG_ARRAY"}
local FORMATS = {"RGBA", "RGB", "RED", "GREEN", "BLUE", "ALPHA", "LUMINANCE", "LUMINANCE_ALPHA",
                 "COLOR_INDEX", "STENCIL_INDEX", "DEPTH_COMPONENT", "BGR_EXT", "BGRA_EXT"}
local BAD_NAMES = {"", "NOT_A_NAME", "texture_2d", "GL_TEXTURE_2D", ",", ",,", "TEXTURE_2D,",
                   ",TEXTURE_2D", "TEXTURE_2D,,BLEND", " TEXTURE_2D", "ENUM_ERROR", "INFO_LOG_LENGTH",
                   "1", "0x0DE1", "-1", "\0", "TEXTURE_2D\0BLEND", string.rep("A", 300),
                   string.rep("TEXTURE_2D,", 60) .. "BLEND", "1111111111111111", "0101"}

-- Numbers ----------------------------------------------------------------------------
local ODD = {0 / 0, 1 / 0, -1 / 0, 2147483647, -2147483648, 2147483648, 4294967295, 4294967296,
             -4294967296, 2 ^ 53, -2 ^ 53, 1e300, -1e300, 1e-310, -0.0, 0.5, -0.5, 1.5, 0.999999,
             65535, 65536, 32767, -32768, 1e7, -1e7, 1e9, 255, 256, -1, 0, 1, 3.7, -2.5, "12",
             "0x10", " 7 ", "1e3"}
-- Functions whose work or memory grows with a number argument: given only moderate ones,
-- so that a run neither hangs nor exhausts the machine (a name or a list range of 2^31
-- makes OpenGL allocate one object per name).
local MODERATE = {GenLists = 4096, GenTextures = 4096, DeleteLists = 1e5, EvalMesh = 512,
                  MapGrid = 512, SelectBuffer = 1e5, FeedbackBuffer = 1e5, CopyPixels = 2048,
                  CopyTexImage = 2048, CopyTexSubImage = 2048, ReadPixels = 1024, DrawPixels = 1024,
                  GetPointer = 1e5, LineWidth = 64, PointSize = 64}
local moderate_limit = nil

-- A number, or a text that Lua reads as one (the binding accepts both), within the limit.
local function tame(x)
  local n = moderate_limit and tonumber(x)
  if n and not (math.abs(n) <= moderate_limit) then
    return moderate_limit * (n < 0 and -1 or 1) * (n ~= n and 0 or 1)
  end
  return x
end

local function number()
  local r = rnd(10)
  if r <= 3 then return tame(rnd(20) - 5) end
  if r <= 5 then return tame(uniform(-2, 2)) end
  if r <= 6 then return tame(rnd(1100) - 50) end
  if r <= 7 then return tame(uniform(-1000, 1000)) end
  return tame(pick(ODD))
end

-- Values of every kind ---------------------------------------------------------------
local value  -- forward

local function joined_names(list)
  local parts = {}
  for i = 1, rnd(4) do parts[i] = pick(list) end
  return table.concat(parts, ",")
end

local function name()
  local r = rnd(20)
  if r <= 12 then return pick(NAMES) end
  if r <= 14 then return joined_names(NAMES) end
  if r <= 15 then return joined_names(BITS) end
  if r <= 17 then return pick(BAD_NAMES) end
  if r <= 18 then return number() end
  return value(1)
end

local function mask()
  local r = rnd(6)
  if r == 1 then return number() end
  if r == 2 then return joined_names(BITS) end
  local bits = {}
  for i = 1, rnd(34) - 1 do bits[i] = chance(0.5) and "1" or "0" end
  return table.concat(bits)
end

-- A table of n values made by `each`; huge ones repeat one value or count up, so that a
-- trace writes them as one call of a helper (see serialize).
local function filled(n, each)
  local t = {}
  for i = 1, n do t[i] = each(i) end
  return t
end

-- Mostly short lengths; long ones rarely, as making them costs more than most calls.
local function length()
  local r = rnd(400)
  if r <= 240 then return rnd(20) - 1 end
  if r <= 340 then return pick({16, 32, 64, 128, 256, 4}) end
  if r <= 390 then return rnd(5000) end
  if r <= 399 then return rnd(70000) end
  return rnd(600000)
end

local function table_of(depth)
  local n = length()
  local r = rnd(12)
  if n > 5000 then
    local v = chance(0.5) and number() or 1
    if chance(0.5) then return filled(n, function() return v end) end
    return filled(n, function(i) return i end)
  end
  if r <= 5 then return filled(n, function() return number() end) end
  if r == 6 then return filled(n, function() return chance(0.5) end) end
  if r == 7 and depth < 4 then  -- rows, some ragged
    local width = rnd(6)
    return filled(math.min(n, 64), function()
      return filled(chance(0.8) and width or rnd(8) - 1, function() return number() end)
    end)
  end
  if r == 8 and depth < 4 then return filled(math.min(n, 12), function() return value(depth + 1) end) end
  if r == 9 then  -- holes
    local t = {}
    for _ = 1, math.min(n, 20) do t[rnd(40)] = number() end
    return t
  end
  if r == 10 then return {x = 1, y = 2, [0] = 3, [-1] = 4, [1.5] = 5} end
  if r == 11 then return filled(math.min(n, 32), function() return pick(NAMES) end) end
  return {}
end

value = function(depth)
  local r = rnd(20)
  if r <= 7 then return number() end
  if r <= 11 then return name() end
  if r <= 15 then return table_of(depth or 0) end
  if r <= 17 then return chance(0.5) end
  if r <= 18 then return nil end
  return mask()
end

-- Argument shapes of each function ---------------------------------------------------
-- n number, e enumerant, E a primitive mode, A an array name, F a pixel format,
-- P a pixel-store name, T a pixel-transfer name, m mask, t table, b boolean,
-- s shader source, v any value, * 0 to 6 numbers or one table (vertex-like calls).
local SHAPES = {
  Accum = "en", AlphaFunc = "en", AreTexturesResident = "t", ArrayElement = "n", AttachShader = "nn",
  Begin = "E", BindTexture = "en", Bitmap = "nnnnt", BlendFunc = "ee", CallList = "n",
  CallLists = "t", Clear = "m", ClearAccum = "nnnn", ClearColor = "nnnn", ClearDepth = "n",
  ClearIndex = "n", ClearStencil = "n", ClipPlane = "et", Color = "*", ColorMask = "bbbb",
  ColorMaterial = "ee", ColorPointer = "tn", CompileShader = "n", CopyPixels = "nnnne",
  CopyTexImage = "nennnnn", CopyTexSubImage = "nnnnnnn", CullFace = "e", DeleteLists = "nn",
  DeleteTextures = "t", DepthFunc = "e", DepthMask = "b", DepthRange = "nn", Disable = "e",
  DisableClientState = "A", DrawArrays = "Enn", DrawBuffer = "e", DrawElements = "Et",
  DrawPixels = "nnFt", EdgeFlag = "b", EdgeFlagPointer = "t", Enable = "e", EnableClientState = "A",
  End = "", EndList = "", EvalCoord = "*", EvalMesh = "ennnn", EvalPoint = "nn",
  FeedbackBuffer = "ne", Finish = "", Flush = "", Fog = "ev", FrontFace = "e",
  Frustum = "nnnnnn", GenLists = "n", GenTextures = "n", Get = "e", GetArray = "e",
  GetAttribLocation = "ns", GetClipPlane = "e", GetConst = "e", GetError = "", GetLight = "ee",
  GetMap = "ee", GetMaterial = "ee", GetPixelMap = "e", GetPointer = "en",
  GetPolygonStipple = "", GetProgram = "ne", GetProgramInfoLog = "n", GetShader = "ne",
  GetShaderInfoLog = "n", GetString = "e", GetTexEnv = "e", GetTexGen = "ee", GetTexImage = "enF",
  GetTexLevelParameter = "ene", GetTexParameter = "ee", GetUniformLocation = "ns", Hint = "ee",
  Index = "n", IndexMask = "m", IndexPointer = "t", InitNames = "", IsEnabled = "e", IsList = "n",
  IsTexture = "n", Light = "eev", LightModel = "ev", LineStipple = "nm", LineWidth = "n",
  LinkProgram = "n", ListBase = "n", LoadIdentity = "", LoadMatrix = "t", LoadName = "n",
  LogicOp = "e", Map = "ennnnnt", MapGrid = "nnnnnn", Material = "eev", MatrixMode = "e",
  MultMatrix = "t", NewList = "ne", Normal = "*", NormalPointer = "t", Ortho = "nnnnnn",
  PassThrough = "n", PixelMap = "et", PixelStore = "Pn", PixelTransfer = "Tn", PixelZoom = "nn",
  PointSize = "n", PolygonMode = "ee", PolygonOffset = "nn", PolygonStipple = "t", PopAttrib = "",
  PopClientAttrib = "", PopMatrix = "", PopName = "", PrioritizeTextures = "tt",
  PushAttrib = "m", PushClientAttrib = "m", PushMatrix = "", PushName = "n", RasterPos = "*",
  ReadBuffer = "e", ReadPixels = "nnnnFt", Rect = "nnnn", RenderMode = "e", Rotate = "nnnn",
  Scale = "nnn", Scissor = "nnnn", SelectBuffer = "n", ShadeModel = "e", ShaderSource = "ns",
  StencilFunc = "enm", StencilMask = "m", StencilOp = "eee", TexCoord = "*", TexCoordPointer = "tn",
  TexEnv = "ev", TexGen = "eev", TexParameter = "eev", Translate = "nnn", UniformF = "nnnnn",
  UniformI = "nnnnn", UseProgram = "n", Vertex = "*", VertexAttribF = "nnnnn", VertexPointer = "tn",
  Viewport = "nnnn",
}

local SOURCES = {"void main() { gl_Position = ftransform(); }",
                 "void main() { gl_FragColor = vec4(1.0); }",
                 "uniform vec4 c; void main() { gl_FragColor = c; }", "not a shader {", "", "\0\0"}

local GENERATE = {
  n = number, e = name, m = mask, v = value, b = function() return chance(0.5) end,
  t = function() return table_of(0) end, s = function() return pick(SOURCES) end,
  E = function() return chance(0.8) and pick(MODES) or name() end,
  A = function() return chance(0.8) and pick(ARRAYS) or name() end,
  F = function() return chance(0.8) and pick(FORMATS) or name() end,
  P = function() return chance(0.85) and pick(PIXEL_STORE) or name() end,
  T = function() return chance(0.85) and pick(PIXEL_TRANSFER) or name() end,
}

local function vertex_like_args(args)
  if chance(0.3) then
    args[1] = table_of(0)
    return 1
  end
  local n = rnd(7) - 1
  for i = 1, n do args[i] = number() end
  return n
end

-- The arguments of one call of `fn`, as an array and its length.
local function arguments(fn)
  local shape = SHAPES[fn] or ""
  moderate_limit = MODERATE[fn]
  local args, n = {}, 0
  local r = rnd(20)
  if r == 1 then  -- anything at all
    n = rnd(8) - 1
    for i = 1, n do args[i] = value(0) end
  elseif shape == "*" then
    n = vertex_like_args(args)
  else
    n = #shape
    if r == 2 and n > 0 then n = n - rnd(n) end  -- too few
    if r == 3 then n = n + rnd(3) end           -- too many
    for i = 1, n do
      local kind = shape:sub(i, i)
      if kind == "" or chance(0.08) then args[i] = value(0) else args[i] = GENERATE[kind]() end
    end
  end
  for i = 1, n do args[i] = tame(args[i]) end
  moderate_limit = nil
  return args, n
end

-- Traces -----------------------------------------------------------------------------
local serialize

local function same_value_run(t, n)
  for i = 2, n do if t[i] ~= t[1] then return false end end
  return true
end

local function counting_run(t, n)
  if type(t[1]) ~= "number" then return false end
  for i = 2, n do if t[i] ~= t[1] + i - 1 then return false end end
  return true
end

local function serialize_table(t, depth)
  local n = #t
  if n > 64 and same_value_run(t, n) then return "rep(" .. n .. "," .. serialize(t[1], depth) .. ")" end
  if n > 64 and counting_run(t, n) then
    return t[1] == 1 and "ramp(" .. n .. ")" or "ramp(" .. n .. "," .. serialize(t[1], depth) .. ")"
  end
  local parts, seen = {}, {}
  for i = 1, n do
    parts[#parts + 1] = serialize(t[i], depth + 1)
    seen[i] = true
  end
  for k, v in pairs(t) do
    if not seen[k] then parts[#parts + 1] = "[" .. serialize(k, depth + 1) .. "]=" .. serialize(v, depth + 1) end
  end
  return "{" .. table.concat(parts, ",") .. "}"
end

serialize = function(v, depth)
  local kind = type(v)
  if kind == "number" then
    if v ~= v then return "(0/0)" end
    if v == 1 / 0 then return "(1/0)" end
    if v == -1 / 0 then return "(-1/0)" end
    if v == 0 and 1 / v < 0 then return "(-0.0)" end
    return string.format("%.17g", v)
  end
  if kind == "string" then return string.format("%q", v) end
  if kind == "table" then return serialize_table(v, depth or 0) end
  return tostring(v)
end

-- Traced calls go to a file of their own, not the log: the engine keeps its last log lines
-- in memory, and a call's tables can make long lines. Each line is written out before the
-- call is made, so the last one names the call that crashed.
local trace_file = TRACE and assert(io.open("gl_fuzz_trace.txt", "w"))
if trace_file then trace_file:setvbuf("line") end

local function trace(where, index, fn, args, n)
  local parts = {}
  for i = 1, n do parts[i] = serialize(args[i]) end
  trace_file:write(string.format("gl_fuzz call %s %d gl.%s(%s)\n", where, index, fn, table.concat(parts, ",")))
end

-- Where calls are being made ("R" or "U" and the frame), for the trace.
local place = "R0"

-- Writes a statement other than a random call into the trace, so that a replay makes it too.
local function traced(statement)
  if TRACE then trace_file:write(string.format("gl_fuzz call %s 0 %s\n", place, statement)) end
end

-- A call that asks OpenGL how things stand, traced as the random calls are.
local function probe(fn, ...)
  if TRACE then
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = serialize((select(i, ...))) end
    traced("gl." .. fn .. "(" .. table.concat(parts, ",") .. ")")
  end
  return pcall(gl[fn], ...)
end

-- Calls ------------------------------------------------------------------------------
local FUNCTIONS = {}
for k, v in pairs(gl) do if type(v) == "function" then FUNCTIONS[#FUNCTIONS + 1] = k end end
table.sort(FUNCTIONS)

local frame, calls_made, errors_raised = 0, 0, 0
local ok_count, store_count = pcall(dofile, "data/gl_fuzz_count.lua")
if not ok_count or type(store_count) ~= "function" then store_count = function() end end

local function crash()
  local ffi = require("ffi")
  ffi.cast("volatile int*", 0)[0] = 1
end

-- Sequences that crash this Mesa inside the driver on valid calls are not made unless the
-- word "mesa" is given: a list called while another is compiled (then a primitive begun
-- in the list crashes glEndList, or the call crashes inside an open primitive). The
-- other faults then stay reachable in a run instead of the first of these ending it. The
-- same for a copy into a texture while the read buffer is NONE, and for a primitive put
-- into a list being compiled: Mesa writes 4 bytes past a block of the list whenever the
-- block holds exactly 253 nodes as the primitive's vertices are placed, a count nothing
-- outside Mesa can see (mesa_faults/README.md).
local AVOID_MESA_FAULTS = not flags.mesa
local LIST_CALLS = {CallList = true, CallLists = true}
local PRIMITIVE_CALLS = {Begin = true, Rect = true, DrawArrays = true, DrawElements = true}
local avoided = 0

local function compiling_or_unknown()
  local ok, index = probe("Get", "LIST_INDEX")
  local _, err = probe("GetError")
  return not ok or index ~= 0 or err ~= "NO_ERROR"
end

-- With the word "noarrays", also the two ways around the binding's record of the client
-- arrays (an array name given to Enable or Disable, which OpenGL takes as the client-state
-- call; a client-state call inside a primitive, where OpenGL answers only some queries),
-- so that runs meet the faults behind them no more while they are being mended.
local AVOID_ARRAY_FAULTS = flags.noarrays
local ARRAY_NAMES, CLIENT_CALLS = {}, {EnableClientState = true, DisableClientState = true,
                                        PopClientAttrib = true, PushClientAttrib = true}
for _, n in ipairs(NAMES) do if n:find("_ARRAY") then ARRAY_NAMES[n] = true end end
for _, fn in ipairs({"Vertex", "Normal", "Color", "Index", "TexCoord", "EdgeFlag"}) do
  CLIENT_CALLS[fn .. "Pointer"] = true
end

local function read_buffer_none()
  local ok, buffer = probe("GetConst", "READ_BUFFER")
  probe("GetError")
  return not ok or buffer == "FALSE"  -- NONE is 0, whose first name is FALSE
end

local function in_primitive_or_unknown()
  probe("GetError")
  probe("IsEnabled", "VERTEX_ARRAY")
  local _, err = probe("GetError")
  return err ~= "NO_ERROR"
end

local function known_fault(fn, args)
  if AVOID_MESA_FAULTS then
    if (LIST_CALLS[fn] or PRIMITIVE_CALLS[fn]) and compiling_or_unknown() then return true end
    if (fn == "CopyTexImage" or fn == "CopyTexSubImage") and read_buffer_none() then return true end
  end
  if AVOID_ARRAY_FAULTS then
    if (fn == "Enable" or fn == "Disable") and type(args[1]) == "string" then
      for part in args[1]:gmatch("[^,]+") do if ARRAY_NAMES[part] then return true end end
    end
    if CLIENT_CALLS[fn] and in_primitive_or_unknown() then return true end
  end
  return false
end

local function avoid(fn, args)
  if known_fault(fn, args) then
    avoided = avoided + 1
    return true
  end
  return false
end

-- The names that GenTextures and GenLists gave the calls: nothing else deletes them but the
-- odd random DeleteTextures or DeleteLists, and each holds memory in Mesa (and makes its
-- searches for free names longer). Once either kind holds more than MADE_BOUND names, the
-- next frame deletes all of that kind, with the call that deletes each batch.
local MADE_BOUND = 8192
local MAKERS = {"GenTextures", "GenLists"}
local made = {GenTextures = {count = 0}, GenLists = {count = 0}}

local function keep_made(fn, args, ok, result)
  local batch
  if not ok then return end
  if fn == "GenTextures" and type(result) == "table" and #result > 0 then
    batch = {#result, "DeleteTextures", result}
  elseif fn == "GenLists" and type(result) == "number" and result ~= 0 then  -- 0: none made
    local count = math.floor(tonumber(args[1]))  -- as the binding truncates it; at least 1 here
    batch = {count, "DeleteLists", result, count}
  else
    return
  end
  local batches = made[fn]
  batches[#batches + 1] = batch
  batches.count = batches.count + batch[1]
end

local function delete_made()
  if made.GenTextures.count <= MADE_BOUND and made.GenLists.count <= MADE_BOUND then return end
  if in_primitive_or_unknown() then return end  -- OpenGL deletes nothing inside a primitive
  for _, fn in ipairs(MAKERS) do
    if made[fn].count > MADE_BOUND then
      for _, batch in ipairs(made[fn]) do probe(batch[2], unpack(batch, 3)) end
      made[fn] = {count = 0}
    end
  end
end

local function call(where, fn, args, n)
  if avoid(fn, args) then return end
  calls_made = calls_made + 1
  store_count(calls_made)
  if TRACE then trace(where, calls_made, fn, args, n) end
  if calls_made == CRASH_AT then crash() end
  local started = PROFILE and os.clock()
  local ok, result = pcall(gl[fn], unpack(args, 1, n))
  if not ok then errors_raised = errors_raised + 1 end
  if PROFILE then PROFILE[fn] = (PROFILE[fn] or 0) + os.clock() - started end
  keep_made(fn, args, ok, result)
end

local function print_profile()
  local order = {}
  for fn, seconds in pairs(PROFILE) do order[#order + 1] = {fn, seconds} end
  table.sort(order, function(a, b) return a[2] > b[2] end)
  for i = 1, math.min(15, #order) do print(string.format("gl_fuzz time %s %.2fs", order[i][1], order[i][2])) end
end

local function random_call(where)
  local fn = pick(FUNCTIONS)
  call(where, fn, arguments(fn))
end

local function valid_call(where, fn, ...)
  call(where, fn, {...}, select("#", ...))
end

-- Short sequences that reach states random calls rarely reach alone.
local SCENES = {
  function(w)  -- arrays set, enabled and drawn
    local a = pick(ARRAYS)
    local setter = ({VERTEX_ARRAY = "VertexPointer", NORMAL_ARRAY = "NormalPointer",
                     COLOR_ARRAY = "ColorPointer", INDEX_ARRAY = "IndexPointer",
                     TEXTURE_COORD_ARRAY = "TexCoordPointer", EDGE_FLAG_ARRAY = "EdgeFlagPointer"})[a]
    call(w, setter, arguments(setter))
    valid_call(w, chance(0.7) and "EnableClientState" or "Enable", a)
    local fn = pick({"DrawArrays", "DrawElements", "ArrayElement"})
    call(w, fn, arguments(fn))
  end,
  function(w)  -- a display list, sometimes left open
    local list = rnd(40)
    valid_call(w, "NewList", list, chance(0.5) and "COMPILE" or "COMPILE_AND_EXECUTE")
    for _ = 1, rnd(12) do random_call(w) end
    if chance(0.85) then valid_call(w, "EndList") end
    if chance(0.7) then valid_call(w, "CallList", list) end
    if chance(0.3) then valid_call(w, "CallLists", filled(rnd(8), function() return rnd(40) end)) end
  end,
  function(w)  -- a primitive, sometimes left open
    valid_call(w, "Begin", pick(MODES))
    for _ = 1, rnd(10) do random_call(w) end
    if chance(0.8) then valid_call(w, "End") end
  end,
  function(w)  -- selection or feedback
    if chance(0.5) then
      valid_call(w, "SelectBuffer", rnd(64))
      valid_call(w, "RenderMode", "SELECT")
      valid_call(w, "InitNames")
      valid_call(w, "PushName", rnd(10))
    else
      valid_call(w, "FeedbackBuffer", rnd(256), pick({"2D", "3D", "3D_COLOR", "3D_COLOR_TEXTURE",
                                                      "4D_COLOR_TEXTURE"}))
      valid_call(w, "RenderMode", "FEEDBACK")
      valid_call(w, "PassThrough", number())
    end
    for _ = 1, rnd(10) do random_call(w) end
    if chance(0.7) then valid_call(w, "RenderMode", "RENDER") end
  end,
  function(w)  -- pixel store and transfer, then a pixel call
    for _ = 1, rnd(4) do
      valid_call(w, "PixelStore", pick(PIXEL_STORE), chance(0.3) and chance(0.5) or rnd(9) - 1)
    end
    if chance(0.4) then valid_call(w, "PixelTransfer", pick(PIXEL_TRANSFER), uniform(-2, 2)) end
    if chance(0.3) then valid_call(w, "PixelZoom", uniform(-3, 3), uniform(-3, 3)) end
    local fn = pick({"DrawPixels", "ReadPixels", "Bitmap", "PolygonStipple", "GetPolygonStipple",
                     "GetTexImage", "CopyPixels", "GetPixelMap", "PixelMap"})
    call(w, fn, arguments(fn))
  end,
  function(w)  -- a buffer and read state other than the window's
    valid_call(w, pick({"ReadBuffer", "DrawBuffer"}), pick({"FRONT", "BACK", "NONE", "FRONT_LEFT",
                                                           "BACK_LEFT", "LEFT", "FRONT_AND_BACK",
                                                           "AUX0", "FRONT_RIGHT", "RIGHT"}))
    for _ = 1, rnd(4) do random_call(w) end
  end,
}

local function run_calls(where, count)
  place = where
  for _ = 1, count do
    if chance(0.02) then pick(SCENES)(where) else random_call(where) end
  end
end

-- The framework draws text, a box and the performance bar in every frame, under
-- whatever state the calls leave.
local texts = {}
local function framework_frames()
  for i = 1, 3 do
    texts[i] = Text_Make("fuzz " .. i)
    texts[i]:Move(100 + 150 * i, 100 + 80 * i)
  end
  local fader = Fader_Make()
  fader:SetOpacity(0.3)
  Perfbar_Set(true)
  return fader
end
local fader = framework_frames()

local function touch_framework_frames()
  if chance(0.1) then
    -- New glyphs make the framework upload into its atlas.
    local i, text = rnd(#texts), string.char(32 + rnd(94), 32 + rnd(94), 32 + rnd(94))
    traced(string.format("texts[%d]:SetText(%q)", i, text))
    texts[i]:SetText(text)
  end
  if chance(0.05) then
    local opacity = uniform(0, 1)
    traced(string.format("fader:SetOpacity(%.17g)", opacity))
    fader:SetOpacity(opacity)
  end
end

print(string.format("gl_fuzz start seed=%d frames=%d calls=%d functions=%d names=%d", SEED, FRAMES, CALLS,
                    #FUNCTIONS, #NAMES))

local function resident_kb()
  local statm = io.open("/proc/self/statm")
  if not statm then return 0 end
  local _, pages = statm:read("*n", "*n")
  statm:close()
  return (pages or 0) * 4
end

function render()
  frame = frame + 1
  print(string.format("gl_fuzz frame %d seed=%d calls=%d lua=%dk rss=%dk", frame, SEED, calls_made,
                      collectgarbage("count"), resident_kb()))
  place = "R" .. frame
  delete_made()
  run_calls("R" .. frame, CALLS)
end

function UI_Loop()
  place = "U" .. frame
  touch_framework_frames()
  run_calls("U" .. frame, math.floor(CALLS / 8))
  if frame >= FRAMES then
    print(string.format("gl_fuzz done seed=%d frames=%d calls=%d errors=%d avoided=%d", SEED, frame,
                        calls_made, errors_raised, avoided))
    if PROFILE then print_profile() end
    TriggerExit()
  end
end

function gcstep() collectgarbage("step") end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
