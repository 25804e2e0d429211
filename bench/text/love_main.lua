-- The text workload in LÖVE: one Text object per line, drawn every frame, a quarter of
-- them given new text with Text:set.
local workload = dofile("workload.lua")
local texts, places = {}, {}
local frame, started = 0, nil
local font

function love.load()
  font = love.graphics.newFont("Corvine.ttf", 24)
  for i = 1, workload.count do
    texts[i] = love.graphics.newText(font, workload.line(i, 0))
    local x, y = workload.place(i)
    places[i] = { x * 1024 / 640, y * 768 / 480 }
  end
end

function love.update(dt)
  if frame == 1 then started = love.timer.getTime() end
  frame = frame + 1
  for _, i in ipairs(workload.changed(frame)) do texts[i]:set(workload.line(i, frame)) end
  if frame > workload.frames then
    workload.report("love", love.timer.getTime() - started)
    love.event.quit()
  end
end

function love.draw()
  for i = 1, workload.count do
    local t = texts[i]
    love.graphics.draw(t, places[i][1] - t:getWidth() / 2, places[i][2] - t:getHeight() / 2)
  end
end
