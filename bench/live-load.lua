-- wrk script for live-capture.sh: every request asks for a media URL that no
-- earlier request of the run asked for, so strandle-scan must print each one
-- (it only holds back a URL it has just seen).
--   wrk ... -s live-load.lua URL -- TAG
-- URLs: /media/clip-TAG-THREAD-N.flv, N counting from 1 in every thread
-- (from 2 in the first one, see done()).
-- At the end one line "live-load: sent=... completed=... micros=... errors=..."
-- gives the requests written (sent), the responses read (completed; the
-- requests still in flight when time ran out are sent but not completed),
-- the run's length and the socket and HTTP-status errors.

local threads = {}
local next_thread = 1

-- Runs in wrk's main state, once per thread, before the threads start.
function setup(thread)
    thread:set("thread_number", next_thread)
    next_thread = next_thread + 1
    table.insert(threads, thread)
end

-- From here on each thread has its own Lua state and its own counter.
sent = 0

function init(args)
    tag = args[1] or "run"
end

function request()
    sent = sent + 1
    return wrk.format("GET", string.format("/media/clip-%s-%d-%d.flv", tag, thread_number, sent))
end

function done(summary, latency, requests)
    local total = 0
    for _, thread in ipairs(threads) do
        total = total + thread:get("sent")
    end
    -- Before the run wrk calls request() once in the first thread to check
    -- the script, and never writes that request (clip-TAG-1-1.flv).
    total = total - 1
    local e = summary.errors
    io.write(string.format("live-load: sent=%d completed=%d micros=%d errors=%d\n", total,
        summary.requests, summary.duration, e.connect + e.read + e.write + e.status + e.timeout))
end
