# Precompiled headers from outside the project.
#
# The standard library and the JSON library are most of what every translation unit parses (about 145,000
# lines); a target that calls kavo_precompile_external_headers(<target> [<header>...]) parses them once, as
# a precompiled header, plus the given extra headers. Only headers from outside the project, so that a file
# still has to include what it uses from our own code. -Winvalid-pch: a header the compiler refuses to use
# fails the build instead of quietly costing the time again.
# KAVO_PCH=OFF (with KAVO_UNITY=OFF) checks that every file still includes the standard headers it uses.
option(KAVO_PCH "Precompile the standard and JSON library headers" ON)

set(KAVO_EXTERNAL_PCH_HEADERS <nlohmann/json.hpp>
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
