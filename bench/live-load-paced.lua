-- wrk script for live-capture.sh's forwarding cost: the requests of
-- live-load.lua (every URL new, the same result line at the end), but each
-- connection waits PAUSE milliseconds before each request, so the load is a
-- steady one well below what the machine can do.
--   wrk ... -s live-load-paced.lua URL -- TAG PAUSE
-- A connection then makes at most 1000 / PAUSE requests per second; wrk
-- counts the pause in whole milliseconds.

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
dofile(here .. "live-load.lua")

local unpaced_init = init
pause = 1

function init(args)
    unpaced_init(args)
    pause = tonumber(args[2]) or pause
end

function delay()
    return pause
end
