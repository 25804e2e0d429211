-- The text workload in Lumen Drift: Text_Make objects in `world`, timed with the frame
-- loop's clock (milliseconds between UI_Loop calls).
local workload = dofile("workload.lua")
local texts = {}
for i = 1, workload.count do
  texts[i] = Text_Make(workload.line(i, 0))
  texts[i]:Move(workload.place(i))
end
local frame, elapsed = 0, 0

function UI_Loop(dt)
  if frame > 0 then elapsed = elapsed + dt end
  frame = frame + 1
  for _, i in ipairs(workload.changed(frame)) do texts[i]:SetText(workload.line(i, frame)) end
  if frame > workload.frames then
    workload.report("lumen_drift", elapsed / 1000)
    TriggerExit()
  end
end
function gcstep() collectgarbage("step") end
function render() end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
