function love.conf(t)
  t.window.width, t.window.height = 1024, 768
  t.window.vsync = 0
  t.modules.audio, t.modules.sound, t.modules.joystick = false, false, false
end
