# Unity batches that stay put while files come and go.
#
# kavo_unity_batches(<target> MAX_BATCH <n> [ONE_IN <m>] [ALONE_IF <regex>] SOURCES <source>...) compiles the given
# sources of <target> a few files per translation unit: what they share (the standard library's templates,
# our own inline functions) is parsed, instantiated and compiled once per batch instead of once per file.
#
# A batch holds neighbours in path order, at most <n> of them. A file starts a new batch when a hash of its
# path says so (one file in <m>, default eight), or when it declares at namespace scope a name that a file already in
# the batch declares too: two files' `struct State` or `IsSpace()` in unnamed namespaces never meet, nor
# do overloads that would change which function a call picks. A batch is named after its first file. So a
# file added or removed changes the batch it lands in, never which other files meet elsewhere.
#
# The names are those a line starting in column 0 declares (types, aliases, functions, variables), which
# is where clang-format puts them. A file may keep its code in a namespace named after the file (its name
# without the extension, `namespace str_util_test {` or `namespace kavo::str_util_test {` up to the
# matching `}  // namespace ...`): nothing declared there is visible to the other files of its batch, so
# its names are not scanned, and a `using namespace` inside it reaches no other file. A file compiles on
# its own when it
#  - has a namespace-scope `using namespace` outside its own namespace, or a `#define` (either would reach
#    the files after it),
#  - has a line that matches ALONE_IF,
#  - holds the line `// kavo: own translation unit` (say why beside it), or
#  - is listed in KAVO_UNITY_ALONE (paths from the top folder).
# Inside a batch a file counts as a header, so -Wsubobject-linkage fires where its own classes or coroutine
# frames hold types of its unnamed namespace or types without linkage: a lambda or file-local type as a
# local of a coroutine with linkage, or given to a coroutine template. Such code uses named types instead;
# KAVO_UNITY_ALONE takes what is not worth mending and the clashes the scan misses.
# KAVO_UNITY=OFF builds every file on its own, to check that each still includes what it uses.
option(KAVO_UNITY "Compile a few source files per translation unit" ON)

# The names a source file declares at namespace scope outside its own namespace <own>, in <out>; <leaks> is
# ON when it has a `using namespace` outside that namespace.
function(kavo_unity_names src own out leaks)
  set(names)
  set(inside OFF)
  set(leaking OFF)
  file(STRINGS ${src} lines REGEX "^[A-Za-z}]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_]*::)*${own} {$")
      set(inside ON)
      continue()
    elseif(line MATCHES "^}  // namespace ([A-Za-z_][A-Za-z0-9_]*::)*${own}$")
      set(inside OFF)
      continue()
    elseif(inside)
      continue()
    endif()
    if(line MATCHES "^using namespace ")
      set(leaking ON)
      continue()
    endif()
    if(line MATCHES "^(namespace|template|extern|static_assert|return)[ <(]")
      continue()
    endif()
    if(line MATCHES "^(struct|class|union|enum) (class |struct )?([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_3})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[A-Za-z_][^()=]*[ *&]([A-Za-z_][A-Za-z0-9_]*) ?\\(")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[A-Za-z_][^()=]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(=|\\[|;|{|$)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
  set(${leaks} ${leaking} PARENT_SCOPE)
endfunction()

function(kavo_unity_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAX_BATCH;ONE_IN;ALONE_IF" "SOURCES")
  if(NOT arg_ONE_IN)
    set(arg_ONE_IN 8)
  endif()
  math(EXPR split_below "256 / ${arg_ONE_IN}")
  set(alone_regex "^(#define |// kavo: own translation unit)")
  if(arg_ALONE_IF)
    string(APPEND alone_regex "|${arg_ALONE_IF}")
  endif()
  if(NOT KAVO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(group "")
  set(group_size 0)
  set(group_names)
  set(sources ${arg_SOURCES})
  list(SORT sources)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    # Every edit of a source reruns this scan.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    file(STRINGS ${src} alone REGEX "${alone_regex}")
    if(alone OR rel IN_LIST KAVO_UNITY_ALONE)
      continue()
    endif()
    get_filename_component(own ${src} NAME_WLE)
    kavo_unity_names(${src} ${own} names leaks)
    if(leaks)
      continue()
    endif()
    string(MD5 hash ${rel})
    string(SUBSTRING ${hash} 0 2 byte)
    math(EXPR byte "0x${byte}")
    set(start OFF)
    if(group_size EQUAL 0 OR group_size GREATER_EQUAL arg_MAX_BATCH OR byte LESS split_below)
      set(start ON)
    else()
      foreach(name IN LISTS names)
        if(name IN_LIST group_names)
          set(start ON)
          break()
        endif()
      endforeach()
    endif()
    if(start)
      string(REGEX REPLACE "\\.cpp$" "" stem ${rel})
      string(MAKE_C_IDENTIFIER ${stem} group)
      set(group_size 0)
      set(group_names)
    endif()
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${group})
    math(EXPR group_size "${group_size} + 1")
    list(APPEND group_names ${names})
  endforeach()
endfunction()
