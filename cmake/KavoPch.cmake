# Precompiled headers from outside the project.
#
# The standard library is most of what every translation unit parses; a target that calls
# kavo_precompile_external_headers(<target> [<header>...]) parses it once, as a precompiled header, plus the
# given extra headers. Only headers from outside the project, so that a file still has to include what it
# uses from our own code. The JSON library stays out: a unit pays for loading a precompiled header's every
# part (≈ 0.5 s for the JSON library alone), and only a few units use it. -Winvalid-pch: a header the
# compiler refuses to use fails the build instead of quietly costing the time again.
# KAVO_PCH=OFF (with KAVO_UNITY=OFF) checks that every file still includes the standard headers it uses.
option(KAVO_PCH "Precompile the standard library headers" ON)

set(KAVO_EXTERNAL_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <coroutine> <cstdint> <deque> <filesystem> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <type_traits> <typeindex>
  <unordered_map> <unordered_set> <utility> <variant> <vector>)

function(kavo_precompile_external_headers target)
  if(NOT KAVO_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${KAVO_EXTERNAL_PCH_HEADERS} ${ARGN})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
