-- Proven score reports: the body of BENCH_REPORT (a real game's log and score) sent to
-- BENCH_PATH by players drawn from BENCH_TOKENS; the server replays every one.
local tokens = {}
local body
local path = os.getenv("BENCH_PATH") or "/v1/boards/falling/scores"

function init(args)
    for line in io.lines(os.getenv("BENCH_TOKENS")) do tokens[#tokens + 1] = line end
    local f = assert(io.open(os.getenv("BENCH_REPORT"), "rb"))
    body = f:read("*a")
    f:close()
    math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)") or "0", 16) % 100000)
end

function request()
    local t = tokens[math.random(#tokens)]
    return wrk.format("POST", path, { ["Authorization"] = "Bearer " .. t, ["Content-Type"] = "application/json" }, body)
end

function response(status, headers, body)
    if status ~= 200 then
        print("unexpected status " .. status .. ": " .. body)
        wrk.thread:stop()
    end
end
