-- Run by ardour-loads-presets.sh in ardour7-lua: one session, a fresh ZEL PAD instance on a MIDI
-- track for each check. Prints "check NAME: ok" or "check NAME: FAIL (why)".

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(os.getenv("ZELPAD_SESSION_DIR"), "zelpad", 48000), "no session")

local zelpad = ARDOUR.LuaAPI.new_plugin_info("ZEL PAD", ARDOUR.PluginType.VST3)
assert(not zelpad:isnil(), "Ardour does not list ZEL PAD")

local function fresh_instance(track_name)
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, zelpad, nil, nil, 1, track_name,
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local insert = tracks:front():the_instrument():to_insert()
  return insert, insert:plugin(0)
end

-- The parameter's value as Ardour holds it, by the name the plug-in gives it. The values checked
-- are proportions, whose host values are their own.
local function value(insert, plugin, name)
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == name then
      return ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true)
    end
  end
  error("no parameter named " .. name)
end

local function check(name, insert, plugin, expected)
  local wrong = {}
  for parameter, want in pairs(expected) do
    local got = value(insert, plugin, parameter)
    if math.abs(got - want) > 1e-6 then
      wrong[#wrong + 1] = string.format("%s %.6f, not %.6f", parameter, got, want)
    end
  end
  if #wrong == 0 then
    print("check " .. name .. ": ok")
  else
    print("check " .. name .. ": FAIL (" .. table.concat(wrong, "; ") .. ")")
  end
  io.stdout:flush()
end

local function load(plugin, label)
  local preset = plugin:preset_by_label(label)
  assert(preset and preset.valid, "Ardour does not list the preset " .. label)
  print("loading " .. label)
  io.stdout:flush()
  assert(plugin:load_preset(preset), "Ardour could not load " .. label)
end

-- A user preset zelpad wrote into ~/.vst3/presets.
local insert, plugin = fresh_instance("User preset")
load(plugin, "Warm Drift")
check("user preset from zelpad", insert, plugin, { Brightness = 0.2, Motion = 0.9, Shimmer = 0.7 })

-- The first factory program, chosen on a fresh instance (which reports it as current).
insert, plugin = fresh_instance("Factory program")
load(plugin, "Living Pad")
-- Ardour learns a program's values from the plug-in's next processed blocks.
os.execute("sleep 1")
check("Living Pad on a fresh instance", insert, plugin, { Brightness = 0.5, Motion = 0.6, Shimmer = 0.4 })

-- A preset Ardour saves itself, loaded into another fresh instance.
load(plugin, "Dark Choir")
local saved = plugin:save_preset("Saved by Ardour")
assert(saved and saved.valid, "Ardour could not save a preset")
insert, plugin = fresh_instance("Ardour's preset")
load(plugin, "Saved by Ardour")
check("preset saved by Ardour", insert, plugin, { Brightness = 0.25, Motion = 0.4, Shimmer = 0.6, ["Odd/Even"] = 0.7 })

close_session()
