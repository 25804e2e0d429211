-- Every call from the engine into a script function goes through generic_wrap: it
-- calls the function with its arguments, hands back all of its results, and when the
-- call fails adds a traceback to the error so the log shows where it happened.
local function pack(...) return select("#", ...), {...} end

local function add_traceback(err)
  return tostring(err) .. "\n" .. debugstack_annotated()
end

function generic_wrap(func, ...)
  local nargs, args = pack(...)
  local n, results = pack(xpcall(function() return func(unpack(args, 1, nargs)) end, add_traceback))
  if not results[1] then error(results[2], 0) end
  return unpack(results, 2, n)
end
