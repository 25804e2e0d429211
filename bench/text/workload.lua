-- The text workload both engines run: 200 lines of about 20 characters spread over the
-- screen, a quarter of them given new text every frame, for 600 frames.
local workload = {}

workload.count = tonumber(os.getenv("TEXT_COUNT") or "") or 200
workload.changed_per_frame = math.floor(workload.count / 4)
workload.frames = 600

-- The text of line i in frame f: about 20 characters.
function workload.line(i, frame)
  return string.format("line %03d frame %05d", i, frame)
end

-- Where line i goes in a 640 by 480 space.
function workload.place(i)
  local column, row = (i - 1) % 4, math.floor((i - 1) / 4)
  return 80 + column * 160, 8 + row * 9.4
end

-- The lines that get new text in a frame.
function workload.changed(frame)
  local first = (frame * workload.changed_per_frame) % workload.count
  local lines = {}
  for k = 0, workload.changed_per_frame - 1 do lines[#lines + 1] = (first + k) % workload.count + 1 end
  return lines
end

-- The process's peak resident memory in kilobytes.
function workload.peak_kb()
  local f = io.open("/proc/self/status")
  if not f then return -1 end
  for line in f:lines() do
    local kb = line:match("^VmHWM:%s*(%d+)")
    if kb then f:close() return tonumber(kb) end
  end
  f:close()
  return -1
end

function workload.report(name, seconds)
  print(string.format("RESULT %s %.3f ms/frame %d kB peak", name, seconds * 1000 / workload.frames,
                      workload.peak_kb()))
end

return workload
