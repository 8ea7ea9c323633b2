-- Board reads as a signed-in player makes them: the top ten, the player's own entry with its
-- exact rank, and two players each side. BENCH_TOKENS names a file of tokens, one a line;
-- BENCH_PATH the board (default /v1/boards/best?around=2). Without tokens: the public board.
local tokens = {}
local path = os.getenv("BENCH_PATH") or "/v1/boards/best?around=2"

function init(args)
    local file = os.getenv("BENCH_TOKENS")
    if file then
        for line in io.lines(file) do tokens[#tokens + 1] = line end
    end
    math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)") or "0", 16) % 100000)
end

function request()
    if #tokens == 0 then return wrk.format("GET", path) end
    local t = tokens[math.random(#tokens)]
    return wrk.format("GET", path, { ["Authorization"] = "Bearer " .. t })
end

function response(status, headers, body)
    if status ~= 200 then
        print("unexpected status " .. status .. ": " .. body)
        wrk.thread:stop()
    end
end
